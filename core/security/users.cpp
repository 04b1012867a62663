// Start-up and shutdown of users, authentication tokens and the audit log; until they are
// built, audit records go to the debug log.
#include "ovcore-security.h"

#include <ovlog.h>

#include <cstdarg>
#include <cwchar>

void Load2FAMethods() {}

void InitUsers() {}

bool LoadUsers()
{
   return true;
}

void InitAuditLog() {}

// Until the audit log exists its records are debug lines, so that what
// would be audited can be followed.
void WriteAuditLog(const wchar_t *subsystem, bool success, uint32_t userId, const wchar_t *, uint32_t, uint32_t objectId,
                   const wchar_t *format, ...)
{
   if (!ovlog_is_object_debug_enabled(L"audit", objectId, 4))
      return;
   wchar_t text[1024];
   va_list args;
   va_start(args, format);
   vswprintf(text, 1024, format, args);
   va_end(args);
   ovlog_debug_tag(L"audit", 4, L"[%ls] %ls user %u: %ls", subsystem, success ? L"success" : L"failure", userId, text);
}

void WriteAuditLogWithJsonValues(const wchar_t *, bool, uint32_t, const wchar_t *, uint32_t, uint32_t, json_t *, json_t *, const wchar_t *,
                                 ...)
{
}

void SaveUsers(db_handle_t *, int) {}

void ShutdownUsers() {}

void StartLDAPSynchronization() {}
