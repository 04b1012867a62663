// What a change of users and groups leaves of the accounts, in memory and
// in the database: the forms a later read answers for them, with a user's
// password hash and two-factor methods, and their rows as committed, read
// on a connection of the test's own ("<none>" for a row that is not
// there). A change the database refused leaves both as they were before it.
#pragma once

#include <core-db-environment.h>

#include <ovcore-security-userdb-objects.h>
#include <ovcore-security-users.h>
#include <ovcore-security.h>

#include <ovdb.h>

#include <jansson.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

inline std::string AccountsInMemory(const std::vector<uint32_t> &ids)
{
   std::string state;
   for (bool groups : {false, true})
   {
      json_t *accounts = GetUserDatabaseObjectsAsJson(groups);
      size_t index;
      json_t *account;
      json_array_foreach(accounts, index, account)
      {
         auto id = static_cast<uint32_t>(json_integer_value(json_object_get(account, "id")));
         if (std::find(ids.begin(), ids.end(), id) == ids.end())
            continue;
         char *text = json_dumps(account, JSON_SORT_KEYS);
         state += std::string(text) + "\n";
         free(text);
      }
      json_decref(accounts);
   }
   for (const auto &copy : FindUserDBObjects(ids))
   {
      if (copy->isGroup())
         continue;
      const User &user = static_cast<const User &>(*copy);
      std::wstring hash = user.getPasswordHash().toText();
      state += std::string(hash.begin(), hash.end());
      for (const auto &[method, binding] : user.get2FABindings())
         state += " " + std::string(method.begin(), method.end()) + "=" + *binding;
      state += "\n";
   }
   return state;
}

inline std::wstring AccountsInDatabase(const std::vector<uint32_t> &ids)
{
   std::wstring state;
   for (uint32_t id : ids)
   {
      std::wstring key = std::to_wstring(id);
      std::vector<std::wstring> queries;
      if (id & GROUP_FLAG)
         queries = {L"SELECT name||'/'||system_access||'/'||flags||'/'||description FROM user_groups WHERE id=" + key,
                    L"SELECT COUNT(*) FROM user_group_members WHERE group_id=" + key};
      else
         queries = {L"SELECT name||'/'||system_access||'/'||flags||'/'||description||'/'||password FROM users WHERE id=" + key,
                    L"SELECT COUNT(*) FROM user_group_members WHERE user_id=" + key,
                    L"SELECT COUNT(*) FROM two_factor_auth_bindings WHERE user_id=" + key};
      for (const std::wstring &query : queries)
         state += QueryCommittedValue(query.c_str()) + L"|";
      state += L"\n";
   }
   return state;
}

// The syncer's pass, which would store whatever a refused change left marked.
inline void SaveUsersNow()
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   SaveUsers(hdb, -1);
   DBConnectionPoolReleaseConnection(hdb);
}
