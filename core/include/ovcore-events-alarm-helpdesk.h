// Helpdesk issues of alarms: an alarm is tied to at most one issue of the
// registered helpdesk link (ovcore-config-tools-helpdesk.h), opened from a
// client or a rule, set or closed from a script, and unlinked in any state.
// The helpdesk's own resolutions and comments come back through the
// link's callbacks.
//
// Thread-safety: any thread; each call takes the alarm list lock.
#pragma once

#include <cstddef>
#include <cstdint>

class GenericClientSession;

// Client result codes. referenceOut holds at least 64 characters.
uint32_t OpenHelpdeskIssue(uint32_t alarmId, GenericClientSession *session, wchar_t *referenceOut);
uint32_t GetHelpdeskIssueUrl(uint32_t alarmId, wchar_t *url, size_t size, GenericClientSession *session);
uint32_t SetHelpdeskReference(uint32_t alarmId, const wchar_t *reference);
// Marks the issue closed on the alarm's side only.
uint32_t CloseHelpdeskIssue(uint32_t alarmId);
// With a session the unlink is audited in its user's name.
uint32_t UnlinkHelpdeskIssueById(uint32_t alarmId, GenericClientSession *session);
uint32_t UnlinkHelpdeskIssueByHDRef(const wchar_t *reference, GenericClientSession *session);
