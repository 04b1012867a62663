// A group: its sorted member list, the membership test through nested groups, and its rows
// in user_groups and user_group_members.
#include "ovcore-security-userdb-objects.h"
#include "userdb-internal.h"

#include <ovdb.h>
#include <ovjson.h>
#include <ovrcc.h>

#include <algorithm>
#include <cwchar>

// Holds a group's members as a sorted list of IDs without duplicates, in which users and nested
// groups stand side by side. Loading, adding, removing and replacing all keep that order, because
// the membership test and the edits find their place by binary search. The test goes down into
// nested groups through FindGroupLocked, so the user database must be locked around it. Changes
// mark the group modified; a save writes the group, its members and its attributes in one
// transaction and clears the mark only after the commit.
Group::Group() : UserDatabaseObject(GROUP_EVERYONE, L"Everyone")
{
   m_description = L"Built-in everyone group";
   m_systemRights = UINT64_C(0x4000000010);
}

Group::Group(uint32_t id, const wchar_t *name) : UserDatabaseObject(id, name) {}

// The base class reads the group's own columns first, since the two loads below query by m_id.
Group::Group(db_handle_t *hdb, db_result_t *result, int row) : UserDatabaseObject(hdb, result, row)
{
   loadMembers(hdb);
   loadCustomAttributes(hdb);
}

bool Group::loadMembers(db_handle_t *hdb)
{
   wchar_t query[128];
   // The fixed text is 54 characters and a 32-bit ID adds at most 10, so the query fits the
   // buffer.
   swprintf(query, 128, L"SELECT user_id FROM user_group_members WHERE group_id=%u", m_id);
   bool success =
       DBReadRows(DBSelect(hdb, query), [this](db_result_t *result, int row) { m_members.push_back(DBGetFieldUInt32(result, row, 0)); });
   // The query asks for no order, and the binary searches elsewhere give wrong answers on an
   // unsorted list.
   std::sort(m_members.begin(), m_members.end());
   m_members.erase(std::unique(m_members.begin(), m_members.end()), m_members.end());
   return success;
}

// With a null path only direct members count. Otherwise path collects the groups whose nested
// groups were searched, and a group already in it isn't searched again, which ends cycles such as
// A in B in A. Groups that led nowhere stay in path, so it is a list of visited groups and not the
// exact chain to the member. A group that holds the ID directly isn't added.
bool Group::isMember(uint32_t id, std::vector<uint32_t> *path) const
{
   // Comes before the flags and the list: everyone belongs to this group whatever they contain.
   if (m_id == GROUP_EVERYONE)
      return true;
   if (hasFlag(UF_DISABLED | UF_DELETED))
      return false;
   if (std::binary_search(m_members.begin(), m_members.end(), id))
      return true;
   if (path == nullptr || std::find(path->begin(), path->end(), m_id) != path->end())
      return false;
   path->push_back(m_id);
   // Walks from the back and stops at the first ID without GROUP_FLAG. This relies on group IDs
   // sorting after all user IDs: for two users followed by one group, it looks at the group, meets
   // a user and ends.
   for (auto member = m_members.rbegin(); member != m_members.rend() && (*member & GROUP_FLAG) != 0; ++member)
   {
      const Group *nested = FindGroupLocked(*member);
      if (nested != nullptr && nested->isMember(id, path))
         return true;
   }
   return false;
}

// Inserts at the place lower_bound finds, which keeps the list sorted. An ID already present gives
// false and doesn't mark the group modified.
bool Group::addUser(uint32_t id)
{
   auto position = std::lower_bound(m_members.begin(), m_members.end(), id);
   if (position != m_members.end() && *position == id)
      return false;
   m_members.insert(position, id);
   setModified();
   return true;
}

bool Group::deleteUser(uint32_t id)
{
   auto position = std::lower_bound(m_members.begin(), m_members.end(), id);
   if (position == m_members.end() || *position != id)
      return false;
   m_members.erase(position);
   setModified();
   return true;
}

// Takes the new list in any order, duplicates included, and returns the IDs that were added or
// removed. Going from {1,2,5} to {5,3,2,2} stores {2,3,5} and returns {1,3}.
std::vector<uint32_t> Group::setMembers(std::vector<uint32_t> members)
{
   std::sort(members.begin(), members.end());
   members.erase(std::unique(members.begin(), members.end()), members.end());
   m_members.swap(members);
   setModified();
   std::vector<uint32_t> changed;
   // After the swap, members holds the old list. Both lists must be sorted for this algorithm, and
   // they are.
   std::set_symmetric_difference(members.begin(), members.end(), m_members.begin(), m_members.end(), std::back_inserter(changed));
   return changed;
}

namespace
{
bool SaveMembers(db_handle_t *hdb, uint32_t groupId, const std::vector<uint32_t> &members)
{
   auto member = members.begin();
   // The callback binds just the member ID and moves on by one at each call, so it must run no
   // more often than the row count passed beside it.
   return ReplaceRows(hdb, groupId, L"DELETE FROM user_group_members WHERE group_id=?",
                      L"INSERT INTO user_group_members (group_id,user_id) VALUES (?,?)", members.size(),
                      [&member](db_statement_t *insert) { DBBind(insert, 2, DB_SQLTYPE_INTEGER, *member++); });
}
} // namespace

bool Group::saveToDatabase(db_handle_t *hdb)
{
   bool exists = IsDatabaseRecordExist(hdb, L"user_groups", L"id", m_id);
   // Both statements name the columns in the same order with the ID last, so the same ten binds
   // serve either one.
   db_statement_t *statement =
       DBPrepare(hdb, exists ? L"UPDATE user_groups SET name=?,system_access=?,flags=?,description=?,guid=?,ldap_dn=?,ldap_unique_id=?,"
                               L"created=?,ui_access_rules=? WHERE id=?"
                             : L"INSERT INTO user_groups (name,system_access,flags,description,guid,ldap_dn,ldap_unique_id,created,"
                               L"ui_access_rules,id) VALUES (?,?,?,?,?,?,?,?,?,?)");
   if (statement == nullptr)
      return false;
   DBBind(statement, 1, DB_SQLTYPE_VARCHAR, m_name.c_str(), DB_BIND_STATIC);
   DBBind(statement, 2, DB_SQLTYPE_BIGINT, m_systemRights);
   // These two flags describe the object in memory and are kept out of the table.
   DBBind(statement, 3, DB_SQLTYPE_INTEGER, m_flags & ~(UF_MODIFIED | UF_DELETED));
   DBBind(statement, 4, DB_SQLTYPE_VARCHAR, m_description.c_str(), DB_BIND_STATIC);
   DBBind(statement, 5, DB_SQLTYPE_VARCHAR, m_guid);
   DBBind(statement, 6, DB_SQLTYPE_TEXT, OptionalText(m_ldapDn), DB_BIND_STATIC);
   DBBind(statement, 7, DB_SQLTYPE_VARCHAR, OptionalText(m_ldapId), DB_BIND_STATIC);
   DBBind(statement, 8, DB_SQLTYPE_INTEGER, static_cast<uint32_t>(m_created));
   DBBind(statement, 9, DB_SQLTYPE_VARCHAR, OptionalText(m_uiAccessRules), DB_BIND_STATIC);
   DBBind(statement, 10, DB_SQLTYPE_INTEGER, m_id);

   bool success = DBBegin(hdb);
   success = success && DBExecute(statement) && SaveMembers(hdb, m_id, m_members) && saveCustomAttributes(hdb);
   DBFreeStatement(statement);
   if (success && DBCommit(hdb))
   {
      // Cleared only once the commit has succeeded, so a group whose save failed still counts as
      // modified.
      clearModified();
      return true;
   }
   DBRollback(hdb);
   return false;
}

bool Group::deleteFromDatabase(db_handle_t *hdb)
{
   // Names, for each table, the column that holds the group's ID. The access lists call it user_id
   // although groups appear there too.
   static const OwnedRows rows[] = {
       {L"user_groups", L"id", true},
       {L"user_group_members", L"group_id", true},
       {L"userdb_custom_attributes", L"object_id", true},
       {L"dci_access", L"user_id", false},
       {L"two_factor_auth_bindings", L"user_id", true},
       {L"graph_acl", L"user_id", false},
       {L"object_tools_acl", L"user_id", false},
       {L"dci_summary_table_acl", L"user_id", false},
   };
   return deleteRows(hdb, rows, countof(rows));
}

json_t *Group::toJson() const
{
   json_t *root = UserDatabaseObject::toJson();
   json_t *members = json_array();
   for (uint32_t member : m_members)
      json_array_append_new(members, json_integer(member));
   json_object_set_new(root, "members", members);
   return root;
}

// A missing "members", or one that isn't an array, leaves the list alone, while an empty array
// removes every member. The returned code is that of the base class.
uint32_t Group::modifyFromJson(const json_t *constJson)
{
   json_t *json = const_cast<json_t *>(constJson);
   uint32_t rcc = UserDatabaseObject::modifyFromJson(json);
   json_t *members = json_object_get(json, "members");
   if (json_is_array(members))
   {
      std::vector<uint32_t> ids;
      size_t index;
      json_t *member;
      json_array_foreach(members, index, member) ids.push_back(static_cast<uint32_t>(json_integer_or(member, 0)));
      // Announces each user or group that joined or left, but not those who stayed.
      for (uint32_t changed : setMembers(std::move(ids)))
         AnnounceUserDBChange(USERDB_UPDATE_MODIFIED, changed, nullptr);
   }
   return rcc;
}
