// Where the audit records of client sessions go: the kernel knows no audit
// log, so the security subsystem connects its writers at start-up. Until it
// does, records written through a session are dropped.
//
// Thread-safety: connected once, early in the start-up, before any session
// writes; read by any thread afterwards.
#pragma once

#include <cstdarg>
#include <cstdint>

typedef struct json_t json_t;

// Each writer takes the record's fields and its text as a format with a
// started argument list; workstation may be null, sessionId and objectId 0
// mean none.
struct AuditLogWriters
{
   void (*write)(const wchar_t *subsystem, bool success, uint32_t userId, const wchar_t *workstation, uint32_t sessionId,
                 uint32_t objectId, const wchar_t *format, va_list args);
   // Text values before and after the change; valueType is one character.
   void (*writeWithValues)(const wchar_t *subsystem, bool success, uint32_t userId, const wchar_t *workstation, uint32_t sessionId,
                           uint32_t objectId, const wchar_t *oldValue, const wchar_t *newValue, char valueType, const wchar_t *format,
                           va_list args);
   // JSON documents before and after the change, which stay the caller's.
   void (*writeWithJsonValues)(const wchar_t *subsystem, bool success, uint32_t userId, const wchar_t *workstation,
                               uint32_t sessionId, uint32_t objectId, json_t *oldValue, json_t *newValue, const wchar_t *format,
                               va_list args);
};

void ConnectAuditLogWriters(const AuditLogWriters &writers);
// The connected writers; each pointer null before the connection.
const AuditLogWriters &GetAuditLogWriters();
