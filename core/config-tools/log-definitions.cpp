// The logs the core shows to clients: which table, which columns, and the
// system rights a user needs to open each.
#include "ovcore-config-tools-logs.h"

#include <cwchar>

static const OVCORE_LOG s_logs[] = {
    {L"AuditLog",
     L"audit_log",
     L"record_id",
     L"object_id",
     UINT64_C(0x4000),
     "Audit log for security and compliance tracking. Records user actions, configuration changes, and system events with subsystem "
     "identification, user and session info, workstation address, detailed message, and change tracking (old/new values). Includes HMAC "
     "for tamper detection.",
     {{L"record_id", L"Record ID", 6, LC_RECORD_ID},
      {L"timestamp", L"Timestamp", 5, 0},
      {L"subsystem", L"Subsystem", 0, 0},
      {L"object_id", L"Object", 2, LC_ANY_OBJECT},
      {L"user_id", L"User", 3, 0},
      {L"session_id", L"Session", 6, 0},
      {L"workstation", L"Workstation", 0, 0},
      {L"message", L"Message", 0, 0},
      {L"old_value", L"Old value", LC_TYPE_TEXT_DETAILS, 0},
      {L"new_value", L"New value", LC_TYPE_TEXT_DETAILS, 0},
      {L"value_type", L"Value type", LC_TYPE_TEXT_DETAILS, 0},
      {L"hmac", L"HMAC", LC_TYPE_TEXT_DETAILS, 0},
      {nullptr, nullptr, 0, 0}}},
};

const OVCORE_LOG *FindLogDefinition(const wchar_t *name)
{
   for (const OVCORE_LOG &log : s_logs)
   {
      if (wcscasecmp(log.name, name) == 0)
         return &log;
   }
   return nullptr;
}
