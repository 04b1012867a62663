#include "ovcore-security.h"

void Load2FAMethods() {}

void InitUsers() {}

bool LoadUsers()
{
   return true;
}

void LoadAuthenticationTokens() {}

void InitAuditLog() {}

void WriteAuditLog(const wchar_t *, bool, uint32_t, const wchar_t *, uint32_t, uint32_t, const wchar_t *, ...) {}

void WriteAuditLogWithJsonValues(const wchar_t *, bool, uint32_t, const wchar_t *, uint32_t, uint32_t, json_t *, json_t *, const wchar_t *,
                                 ...)
{
}

void SaveUsers(db_handle_t *, int) {}

void ShutdownUsers() {}

void StartLDAPSynchronization() {}
