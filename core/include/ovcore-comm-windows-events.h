// Windows event processing's hooks: the rule set "WindowsEventParser"
// (re)created, "WindowsEvents." settings changed at run time, and the event
// template's list of users. The records themselves come through
// QueueWindowsEvent (ovcore-comm-agent-relays.h).
//
// Thread-safety: any thread.
#pragma once

#include <cstdint>

class EventReference;
template <typename T> class ObjectArray;

// A rule set that does not load leaves the one in force.
void InitWindowsEventParser();
// "WindowsEvents.EnableStorage": non-zero stores the records that no rule
// keeps out of win_event_log; other names change nothing.
void OnWindowsEventStorageSettingChange(const wchar_t *name, const wchar_t *value);
void GetWindowsEventParserEventReferences(uint32_t eventCode, ObjectArray<EventReference> *references);
