// Start-up and shutdown of users, authentication tokens and the audit log: the user database
// is loaded from and saved to its tables; until the audit log is built its records go to the
// debug log.
#include "ovcore-kernel-client-hints.h"
#include "ovcore-kernel-watchdog.h"
#include "ovcore-security-userdb-objects.h"
#include "ovcore-security.h"
#include "userdb-internal.h"

#include <ovdb.h>
#include <ovlog.h>
#include <ovsrvflags.h>

#include <cstdarg>
#include <cwchar>

void Load2FAMethods() {}

#define DEBUG_TAG L"userdb"

void InitUsers()
{
   SetCaseInsensitiveUserNames(IsServerFlagSet(AF_CASE_INSENSITIVE_LOGINS));
   SetUserAttributeEnumerator(EnumerateUserDbObjectAttributes);
}

namespace
{
template <typename T> bool LoadTable(db_handle_t *hdb, const wchar_t *query)
{
   return DBReadRows(DBSelect(hdb, query), [hdb](db_result_t *result, int row) { IndexUserDBObjectLocked(new T(hdb, result, row)); });
}

// Runs at activation, before anything else uses the user database.
bool LoadUsersAndGroups(db_handle_t *hdb)
{
   if (!LoadTable<User>(hdb, L"SELECT id,name,system_access,flags,description,guid,ldap_dn,ldap_unique_id,created,ui_access_rules,"
                             L"password,full_name,grace_logins,auth_method,cert_mapping_method,cert_mapping_data,auth_failures,"
                             L"last_passwd_change,min_passwd_length,disabled_until,last_login,email,phone_number,tfa_grace_logins "
                             L"FROM users"))
      return false;
   if (!IsUserDBObjectIndexedLocked(0))
   {
      IndexUserDBObjectLocked(new User());
      ovlog_write_tag(OVLOG_INFO, DEBUG_TAG, L"System account was created because it was not presented in database");
   }
   if (!LoadTable<Group>(hdb, L"SELECT id,name,system_access,flags,description,guid,ldap_dn,ldap_unique_id,created,ui_access_rules "
                              L"FROM user_groups"))
      return false;
   if (!IsUserDBObjectIndexedLocked(GROUP_EVERYONE))
   {
      Group *everyone = new Group();
      everyone->saveToDatabase(hdb);
      IndexUserDBObjectLocked(everyone);
      ovlog_write_tag(OVLOG_INFO, DEBUG_TAG, L"User group \"Everyone\" was created because it was not presented in database");
   }
   return true;
}
} // namespace

bool LoadUsers()
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   UserDatabaseLock().writeLock();
   bool success = LoadUsersAndGroups(hdb);
   UserDatabaseLock().unlock();
   DBConnectionPoolReleaseConnection(hdb);
   return success;
}

void LoadAuthenticationTokens() {}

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

// A deleted object leaves memory only once its rows are gone, and a modified
// one stays marked until its save commits, so a failed write is retried at
// the next cycle instead of being lost.
void SaveUsers(db_handle_t *hdb, int watchdogIndex)
{
   UserDatabaseLock().writeLock();
   for (UserDatabaseObject *object : AllUserDBObjectsLocked())
   {
      if (watchdogIndex >= 0)
         WatchdogNotify(static_cast<uint32_t>(watchdogIndex));
      if (object->isDeleted())
      {
         if (object->deleteFromDatabase(hdb))
            RemoveUserDBObjectLocked(object->getId());
      }
      else if (object->isModified())
      {
         object->saveToDatabase(hdb);
      }
   }
   UserDatabaseLock().unlock();
}

void ShutdownUsers()
{
   SetUserAttributeEnumerator(nullptr);
   UserDatabaseLock().writeLock();
   ClearUserDatabaseLocked();
   UserDatabaseLock().unlock();
}

void StartLDAPSynchronization() {}
