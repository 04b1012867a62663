// The user database's own interfaces: its lock and indexes for the load and
// save, and what its objects ask of it while their caller holds the lock
// (nested groups, the groups a user is in, the announcement of changes).
#pragma once

#include <ovdb.h>
#include <ovjson.h>
#include <ovmutex.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

class UserDatabaseObject;
class Group;
class User;

WritePreferringRWLock &UserDatabaseLock();
// The "AccountUpdate" thread, from InitUsers to ShutdownUsers.
void StartAccountStatusUpdater();
void StopAccountStatusUpdater();
void SetCaseInsensitiveUserNames(bool on);
// Takes ownership; the object goes into the ID index and the name index of its kind.
void IndexUserDBObjectLocked(UserDatabaseObject *object);
bool IsUserDBObjectIndexedLocked(uint32_t id);
// In ID order; valid until the next change of the indexes.
std::vector<UserDatabaseObject *> AllUserDBObjectsLocked();
// Drops the object from every index and deletes it.
void RemoveUserDBObjectLocked(uint32_t id);
void ClearUserDatabaseLocked();

// The LDAP indexes: objects flagged as LDAP objects by DN and, per kind, by
// unique id. Indexing and removal keep them with the other indexes; a change
// of an object's DN or unique id is made between an unindex and an index.
void IndexLdapIdentityLocked(UserDatabaseObject *object);
void UnindexLdapIdentityLocked(const UserDatabaseObject *object);
void ClearLdapIndexesLocked();
UserDatabaseObject *FindObjectByLdapDnLocked(const std::wstring &dn);
UserDatabaseObject *FindObjectByLdapIdLocked(const std::wstring &id, bool group);
// The object of that kind with that name (the name index's letter case), or null.
UserDatabaseObject *FindUserDBObjectByNameLocked(const wchar_t *name, bool group);
// Moves the object's key in the name index of its kind from oldName to its current name.
void ReindexUserDBObjectNameLocked(UserDatabaseObject *object, const std::wstring &oldName);

UserDatabaseObject *FindUserDBObjectLocked(uint32_t id);
// The user (not a group) with that ID, or null.
User *FindUserLocked(uint32_t id);
// The user (not a group) with that login name, deleted or not, or null.
User *FindUserByNameLocked(const wchar_t *name);
// Every enabled group holding the user directly or through nested groups,
// every enabled group holding Everyone, and Everyone itself when enabled.
std::set<uint32_t> CollectUserGroupsLocked(uint32_t userId);
uint64_t GetEffectiveSystemRightsLocked(uint32_t userId);
bool IsCloseOtherSessionsRequestedLocked(uint32_t userId);
// The group with that ID, or null.
const Group *FindGroupLocked(uint32_t id);
// The IDs of the groups other than Everyone that list the user directly
// and are neither disabled nor deleted, ascending.
std::vector<uint32_t> GetUserGroupsLocked(uint32_t userId);
json_t *GetUserGroupsAsJson(uint32_t userId);
// Makes the user a direct member of exactly the listed groups (Everyone
// apart), announcing each group that changed.
void UpdateUserGroupMembershipLocked(uint32_t userId, const std::vector<uint32_t> &groupIds);
// Tells the client sessions that follow the user database of a change; a
// null object is looked up by ID.
void AnnounceUserDBChange(int code, uint32_t id, const UserDatabaseObject *object);

// Writes of the user database take turns: a copy taken earlier must never
// commit over one taken later, and a change stored at once runs whole in
// its turn, so that its undo puts back no other change.
std::mutex &UserDatabaseWriteTurn();
// Writes every object changed or deleted since the last write, in one
// transaction on hdb and, when that fails, each object in one of its own;
// false when any was refused, which is left for the next write. Takes the
// turn. A watchdog index of -1 notifies none.
bool WriteUserDatabaseChanges(db_handle_t *hdb, int watchdogIndex);
// Writes the objects of these IDs that are changed or deleted, in one
// transaction; false when it failed, and then they are left for the next
// write. The caller holds the turn.
bool WriteUserDatabaseObjectsInTurn(db_handle_t *hdb, const std::set<uint32_t> &ids);

// A deletion in its two halves: the clean-ups of other subsystems (the
// objects' access lists, the user's tokens, the deletion hooks), run
// without the lock, and the mark, which takes a user out of every group
// and is announced. Neither refreshes the sessions' rights.
void CleanUpForDeletedUserDBObject(uint32_t id);
void MarkUserDBObjectDeleted(uint32_t id);

// Deletes an object's rows (deleteQuery with the ID bound), then runs
// insertQuery count times with the ID bound first and bindNext binding the
// rest of the next row; false at the first failure.
bool ReplaceRows(db_handle_t *hdb, uint32_t id, const wchar_t *deleteQuery, const wchar_t *insertQuery, size_t count,
                 const std::function<void(db_statement_t *)> &bindNext);

// Nullable columns and members of the objects' rows and JSON forms.
inline std::optional<std::wstring> OptionalField(db_result_t *result, int row, int column)
{
   if (DBIsNull(result, row, column))
      return std::nullopt;
   return std::wstring(DBGetFieldAsString(result, row, column).cstr());
}

inline json_t *OptionalJson(const std::optional<std::wstring> &value)
{
   return value.has_value() ? json_string_w(value->c_str()) : json_null();
}

inline const wchar_t *OptionalText(const std::optional<std::wstring> &value)
{
   return value.has_value() ? value->c_str() : nullptr;
}
