// Start-up and shutdown of users: the user database is loaded from and saved to its tables.
#include "ovcore-kernel-client-hints.h"
#include "ovcore-security-ldap.h"
#include "ovcore-security-userdb-objects.h"
#include "ovcore-security.h"
#include "userdb-internal.h"

#include <ovdb.h>
#include <ovlog.h>
#include <ovsrvflags.h>

#define DEBUG_TAG L"userdb"

void InitUsers()
{
   SetCaseInsensitiveUserNames(IsServerFlagSet(AF_CASE_INSENSITIVE_LOGINS));
   SetUserAttributeEnumerator(EnumerateUserDbObjectAttributes);
   StartAccountStatusUpdater();
}

namespace
{
// Rows are read from hdb; the objects read their attributes, members and
// bindings from detailsDb (the start-up cache or hdb itself).
template <typename T> bool LoadTable(db_handle_t *hdb, db_handle_t *detailsDb, const wchar_t *query)
{
   return DBReadRows(DBSelect(hdb, query),
                     [detailsDb](db_result_t *result, int row) { IndexUserDBObjectLocked(new T(detailsDb, result, row)); });
}

// A copy of the per-object tables in memory, so that each object's reads
// are local; null when caching is off or a copy fails.
db_handle_t *CacheDetailTables(db_handle_t *hdb)
{
   if (!IsServerFlagSet(AF_CACHE_DB_ON_STARTUP))
      return nullptr;
   db_handle_t *cache = DBOpenInMemoryDatabase();
   if (cache == nullptr)
      return nullptr;
   ovlog_debug_tag(DEBUG_TAG, 2, L"Caching user configuration tables");
   if (DBCacheTable(cache, hdb, L"userdb_custom_attributes", L"object_id,attr_name", L"*", nullptr) &&
       DBCacheTable(cache, hdb, L"user_group_members", L"group_id,user_id", L"*", nullptr) &&
       DBCacheTable(cache, hdb, L"two_factor_auth_bindings", L"user_id,name", L"*", nullptr))
      return cache;
   DBCloseInMemoryDatabase(cache);
   return nullptr;
}

// Runs at activation, before anything else uses the user database.
bool LoadUsersAndGroups(db_handle_t *hdb, db_handle_t *detailsDb)
{
   if (!LoadTable<User>(hdb, detailsDb,
                        L"SELECT id,name,system_access,flags,description,guid,ldap_dn,ldap_unique_id,created,ui_access_rules,"
                        L"password,full_name,grace_logins,auth_method,cert_mapping_method,cert_mapping_data,auth_failures,"
                        L"last_passwd_change,min_passwd_length,disabled_until,last_login,email,phone_number,tfa_grace_logins "
                        L"FROM users"))
      return false;
   if (!IsUserDBObjectIndexedLocked(0))
   {
      IndexUserDBObjectLocked(new User());
      ovlog_write_tag(OVLOG_INFO, DEBUG_TAG, L"System account was created because it was not presented in database");
   }
   if (!LoadTable<Group>(hdb, detailsDb,
                         L"SELECT id,name,system_access,flags,description,guid,ldap_dn,ldap_unique_id,created,ui_access_rules "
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
   db_handle_t *cache = CacheDetailTables(hdb);
   UserDatabaseLock().writeLock();
   bool success = LoadUsersAndGroups(hdb, (cache != nullptr) ? cache : hdb);
   UserDatabaseLock().unlock();
   if (cache != nullptr)
      DBCloseInMemoryDatabase(cache);
   DBConnectionPoolReleaseConnection(hdb);
   return success;
}

void SaveUsers(db_handle_t *hdb, int watchdogIndex)
{
   WriteUserDatabaseChanges(hdb, watchdogIndex);
}

void ShutdownUsers()
{
   StopAccountStatusUpdater();
   SetUserAttributeEnumerator(nullptr);
   UserDatabaseLock().writeLock();
   ClearUserDatabaseLocked();
   UserDatabaseLock().unlock();
}

void StartLDAPSynchronization()
{
   StartLDAPSyncThread();
}
