// The user database in memory: users and groups by ID and by name under one writer-preferring
// lock, creation, rename, deletion marks, nested group membership and effective system rights.
#include "ovcore-kernel-ids.h"
#include "ovcore-kernel-scheduler.h"
#include "ovcore-objects.h"
#include "ovcore-security-ldap.h"
#include "ovcore-security-tokens.h"
#include "ovcore-security-userdb-objects.h"
#include "ovcore-security-users.h"
#include "userdb-internal.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovjson.h>
#include <ovlog.h>
#include <ovrcc.h>
#include <ovtext.h>
#include <ovunicode.h>

#include <algorithm>
#include <atomic>
#include <cwctype>
#include <functional>
#include <optional>
#include <set>
#include <unordered_map>

namespace
{
// Guards the maps below. Functions whose names end in Locked leave taking it to the caller. As
// waiting writers go first, a thread that holds it for reading must not ask for it again: it would
// wait for the writer, and the writer for it.
WritePreferringRWLock s_lock;
// Owns the objects; the name maps hold plain pointers into it, so an object's name entry must go
// before the object does.
std::map<uint32_t, std::unique_ptr<UserDatabaseObject>> s_objects;
std::unordered_map<std::wstring, UserDatabaseObject *> s_usersByName;
std::unordered_map<std::wstring, UserDatabaseObject *> s_groupsByName;
bool s_caseInsensitiveNames = false;
std::atomic<UserDBUpdateSender> s_updateSender{nullptr};

bool IsGroup(uint32_t id)
{
   return (id & GROUP_FLAG) != 0;
}

// Every access to a name map goes through this key. With case ignored, "Admin" and "ADMIN" both
// give "admin"; otherwise they are two names.
std::wstring NameKey(const wchar_t *name)
{
   std::wstring key = name;
   if (s_caseInsensitiveNames)
      std::transform(key.begin(), key.end(), key.begin(), [](wchar_t c) { return static_cast<wchar_t>(towlower(c)); });
   return key;
}

std::unordered_map<std::wstring, UserDatabaseObject *> &NameIndex(bool group)
{
   return group ? s_groupsByName : s_usersByName;
}

UserDatabaseObject *FindByName(const wchar_t *name, bool group)
{
   auto &index = NameIndex(group);
   auto entry = index.find(NameKey(name));
   return (entry != index.end()) ? entry->second : nullptr;
}

// Only the object's own entry goes: another object may hold the name now.
void UnindexNameLocked(const UserDatabaseObject *object)
{
   auto &index = NameIndex(object->isGroup());
   auto entry = index.find(NameKey(object->getName()));
   // For example, user 5 "bob" is marked deleted and user 9 is created as "bob". When user 5 is
   // finally removed, the entry points to user 9 and has to stay.
   if (entry != index.end() && entry->second == object)
      index.erase(entry);
}

bool SetMembership(Group *group, uint32_t memberId, bool member)
{
   return member ? group->addUser(memberId) : group->deleteUser(memberId);
}
} // namespace

UserDatabaseObject *FindUserDBObjectLocked(uint32_t id)
{
   auto entry = s_objects.find(id);
   return (entry != s_objects.end()) ? entry->second.get() : nullptr;
}

User *FindUserLocked(uint32_t id)
{
   // The test of the ID makes the cast valid: a group's ID gives null instead of a Group treated
   // as a User.
   UserDatabaseObject *object = IsGroup(id) ? nullptr : FindUserDBObjectLocked(id);
   return static_cast<User *>(object);
}

// Every enabled group holding the user directly or through nested groups,
// every enabled group holding Everyone, and Everyone itself when enabled. A
// group reached twice is walked once, so loops of groups end.
std::set<uint32_t> CollectUserGroupsLocked(uint32_t userId)
{
   // Maps each member to the groups that list it, so that the walk below needs one pass over all
   // objects. Disabled and deleted groups are left out here, which also cuts off the groups that
   // could be reached only through them.
   std::unordered_map<uint32_t, std::vector<uint32_t>> groupsOfMember;
   for (const auto &[id, object] : s_objects)
   {
      if (!object->isGroup() || object->hasFlag(UF_DELETED | UF_DISABLED))
         continue;
      for (uint32_t member : static_cast<const Group *>(object.get())->getMembers())
         groupsOfMember[member].push_back(id);
   }
   std::set<uint32_t> groups;
   const UserDatabaseObject *everyone = FindUserDBObjectLocked(GROUP_EVERYONE);
   if (everyone != nullptr && !everyone->hasFlag(UF_DELETED | UF_DISABLED))
      groups.insert(GROUP_EVERYONE);
   // Everyone is a starting point even when disabled, so groups that list it are still found. With
   // user 5 in A, A in B and B in A, the walk takes A from 5 and B from A; B then leads to A
   // again, whose insert fails, so nothing is pushed and the stack runs empty.
   std::vector<uint32_t> stack = {userId, GROUP_EVERYONE};
   while (!stack.empty())
   {
      uint32_t member = stack.back();
      stack.pop_back();
      auto entry = groupsOfMember.find(member);
      if (entry == groupsOfMember.end())
         continue;
      for (uint32_t group : entry->second)
         if (groups.insert(group).second)
            stack.push_back(group);
   }
   return groups;
}

WritePreferringRWLock &UserDatabaseLock()
{
   return s_lock;
}

void SetCaseInsensitiveUserNames(bool on)
{
   // Existing entries are not rekeyed, so this has to be set before objects are indexed; a name
   // stored as "Admin" would not be found under "admin".
   s_caseInsensitiveNames = on;
}

// Takes ownership of the object. The ID must be free: reset destroys an object already held under
// it, and calling this twice for one object would destroy that object and leave its pointers
// dangling.
void IndexUserDBObjectLocked(UserDatabaseObject *object)
{
   NameIndex(object->isGroup())[NameKey(object->getName())] = object;
   IndexLdapIdentityLocked(object);
   s_objects[object->getId()].reset(object);
}

bool IsUserDBObjectIndexedLocked(uint32_t id)
{
   return s_objects.count(id) != 0;
}

// The pointers are borrowed and good only while the lock is held. Objects marked deleted but not
// yet removed are among them.
std::vector<UserDatabaseObject *> AllUserDBObjectsLocked()
{
   std::vector<UserDatabaseObject *> objects;
   objects.reserve(s_objects.size());
   for (const auto &[id, object] : s_objects)
      objects.push_back(object.get());
   return objects;
}

void RemoveUserDBObjectLocked(uint32_t id)
{
   UserDatabaseObject *object = FindUserDBObjectLocked(id);
   if (object == nullptr)
      return;
   // Both index removals use the object, so they come before the erase that destroys it.
   UnindexNameLocked(object);
   UnindexLdapIdentityLocked(object);
   s_objects.erase(id);
}

void ClearUserDatabaseLocked()
{
   s_usersByName.clear();
   s_groupsByName.clear();
   ClearLdapIndexesLocked();
   s_objects.clear();
}

UserDatabaseObject *FindUserDBObjectByNameLocked(const wchar_t *name, bool group)
{
   return FindByName(name, group);
}

const Group *FindGroupLocked(uint32_t id)
{
   const UserDatabaseObject *object = IsGroup(id) ? FindUserDBObjectLocked(id) : nullptr;
   return static_cast<const Group *>(object);
}

std::vector<uint32_t> GetUserGroupsLocked(uint32_t userId)
{
   std::vector<uint32_t> groups;
   // Only Everyone is left out by ID; unlike CollectUserGroupsLocked, this loop does not test
   // whether a group is disabled or deleted.
   for (const auto &[id, object] : s_objects)
      if (object->isGroup() && id != GROUP_EVERYONE && static_cast<const Group *>(object.get())->isMember(userId))
         groups.push_back(id);
   return groups;
}

json_t *GetUserGroupsAsJson(uint32_t userId)
{
   // The caller receives a new reference and has to release it.
   json_t *groups = json_array();
   for (uint32_t id : GetUserGroupsLocked(userId))
      json_array_append_new(groups, json_integer(id));
   return groups;
}

// The list is the complete wanted membership, not an addition. A user in groups A and B who is
// given B and C leaves A and joins C; an empty list takes the user out of every group but
// Everyone, which is skipped. IDs that match no group are ignored.
void UpdateUserGroupMembershipLocked(uint32_t userId, const std::vector<uint32_t> &groupIds)
{
   for (const auto &[id, object] : s_objects)
   {
      if (!object->isGroup() || id == GROUP_EVERYONE)
         continue;
      bool member = std::find(groupIds.begin(), groupIds.end(), id) != groupIds.end();
      if (SetMembership(static_cast<Group *>(object.get()), userId, member))
         AnnounceUserDBChange(USERDB_UPDATE_MODIFIED, id, object.get());
   }
}

void SetUserDBUpdateSender(UserDBUpdateSender sender)
{
   s_updateSender = sender;
}

void AnnounceUserDBChange(int code, uint32_t id, const UserDatabaseObject *object)
{
   // Loaded once, so that the pointer tested is also the one called even if SetUserDBUpdateSender
   // runs in between.
   UserDBUpdateSender sender = s_updateSender;
   if (sender == nullptr)
      return;
   // This lookup needs the user database lock. A deletion skips it, which is why
   // MarkUserDBObjectDeleted can announce after unlocking.
   if (object == nullptr && code != USERDB_UPDATE_DELETED)
      object = FindUserDBObjectLocked(id);
   if (object != nullptr || code == USERDB_UPDATE_DELETED)
      sender(code, id, object);
}

void IncreaseUserAuthFailures(uint32_t userId)
{
   s_lock.writeLock();
   User *user = FindUserLocked(userId);
   if (user != nullptr)
      user->increaseAuthFailures();
   s_lock.unlock();
}

// The ID group gives 0 when it is exhausted: that is refused rather than
// letting the new object replace the one that holds ID 0.
uint32_t CreateNewUser(const wchar_t *name, bool isGroup, uint32_t *id)
{
   s_lock.writeLock();
   uint32_t rcc = RCC_OBJECT_ALREADY_EXISTS;
   // The name is tested under the same write lock that covers the insertion, so two callers cannot
   // both find it free. A name already taken uses up no ID.
   if (FindByName(name, isGroup) == nullptr)
   {
      uint32_t newId = CreateUniqueId(isGroup ? IDG_USER_GROUP : IDG_USER);
      rcc = RCC_INTERNAL_ERROR;
      if (newId != 0 && FindUserDBObjectLocked(newId) == nullptr)
      {
         UserDatabaseObject *object =
             isGroup ? static_cast<UserDatabaseObject *>(new Group(newId, name)) : new User(newId, name, UserAuthenticationMethod::LOCAL);
         // From here the map owns the object. It is indexed before the announcement, and the
         // caller's ID is written only on success.
         IndexUserDBObjectLocked(object);
         AnnounceUserDBChange(USERDB_UPDATE_CREATED, newId, object);
         *id = newId;
         rcc = RCC_SUCCESS;
      }
   }
   s_lock.unlock();
   return rcc;
}

void UpdateUserGroupMembership(uint32_t userId, int count, const uint32_t *groupIds)
{
   // A negative count is treated as zero, which means an empty list and so removal from the
   // groups.
   std::vector<uint32_t> groups(groupIds, groupIds + std::max(count, 0));
   s_lock.writeLock();
   UpdateUserGroupMembershipLocked(userId, groups);
   s_lock.unlock();
   // Called after the unlock, so that it is free to take the lock itself, as
   // GetEffectiveSystemRights does.
   UpdateAccessRightsOfAllSessions();
}

bool CheckUserMembership(uint32_t userId, uint32_t groupId)
{
   if (!IsGroup(groupId))
      return false;
   // Everyone needs no lookup: any user ID counts as a member, even one that does not exist.
   if (groupId == GROUP_EVERYONE)
      return true;
   std::vector<uint32_t> path;
   s_lock.readLock();
   const Group *group = FindGroupLocked(groupId);
   bool member = (group != nullptr) && group->isMember(userId, &path);
   s_lock.unlock();
   return member;
}

bool AccessListEntryAdmits(uint32_t entry, uint32_t userId)
{
   // An entry may be a user or a group. Entry 7 against user 5 is not equal, and as 7 is no group
   // ID the membership check gives false.
   return (entry == userId) || CheckUserMembership(userId, entry);
}

uint64_t GetEffectiveSystemRightsLocked(uint32_t userId)
{
   // User 0 has full access whatever its stored rights are. A group's ID or an unknown one gets no
   // rights.
   if (userId == 0)
      return SYSTEM_ACCESS_FULL;
   const UserDatabaseObject *user = IsGroup(userId) ? nullptr : FindUserDBObjectLocked(userId);
   if (user == nullptr)
      return 0;
   uint64_t rights = user->getSystemRights();
   // Rights only add up: a user with 0x1 in groups with 0x4 and 0x5 gets 0x5. The lookup needs no
   // null test, because CollectUserGroupsLocked returns only IDs it found in the map under the
   // same lock.
   for (uint32_t group : CollectUserGroupsLocked(userId))
      rights |= FindUserDBObjectLocked(group)->getSystemRights();
   return rights;
}

uint64_t GetEffectiveSystemRights(uint32_t userId)
{
   s_lock.readLock();
   uint64_t rights = GetEffectiveSystemRightsLocked(userId);
   s_lock.unlock();
   return rights;
}

// The buffer must hold 64 characters; longer names are cut. An unknown ID other than 0 and
// Everyone gives "{42}" for 42 when noFail is set, and an empty string otherwise.
const wchar_t *ResolveUserId(uint32_t id, wchar_t *buffer, bool noFail)
{
   s_lock.readLock();
   const UserDatabaseObject *object = FindUserDBObjectLocked(id);
   if (object != nullptr)
      wcslcpy(buffer, object->getName(), 64);
   s_lock.unlock();
   // After the unlock the pointer is only compared with null, not followed, since the object may
   // be gone by now.
   if (object != nullptr)
      return buffer;

   if (id == 0)
      wcslcpy(buffer, L"system", 64);
   else if (id == GROUP_EVERYONE)
      wcslcpy(buffer, L"Everyone", 64);
   else if (noFail)
      swprintf(buffer, 64, L"{%u}", id);
   else
      buffer[0] = 0;
   return buffer;
}

User *FindUserByNameLocked(const wchar_t *name)
{
   return static_cast<User *>(FindByName(name, false));
}

uint32_t ResolveUserName(const wchar_t *name)
{
   s_lock.readLock();
   const UserDatabaseObject *user = FindByName(name, false);
   // "Not found" cannot be 0, which is a real user's ID.
   uint32_t id = (user != nullptr) ? user->getId() : 0xFFFFFFFF;
   s_lock.unlock();
   return id;
}

uuid GetUserGuidById(uint32_t id)
{
   s_lock.readLock();
   const UserDatabaseObject *object = FindUserDBObjectLocked(id);
   uuid guid = (object != nullptr) ? object->getGuid() : uuid::NULL_UUID;
   s_lock.unlock();
   return guid;
}

std::vector<std::unique_ptr<UserDatabaseObject>> FindUserDBObjects(const std::vector<uint32_t> &ids)
{
   // Clones stay usable after the unlock, whatever happens to the stored objects. Unknown IDs are
   // skipped, so the result can be shorter than the list and its positions need not match.
   std::vector<std::unique_ptr<UserDatabaseObject>> copies;
   s_lock.readLock();
   for (uint32_t id : ids)
   {
      const UserDatabaseObject *object = FindUserDBObjectLocked(id);
      if (object != nullptr)
         copies.emplace_back(object->clone());
   }
   s_lock.unlock();
   return copies;
}

namespace
{
// Built on first use: hooks register during static initialisation of other files.
std::vector<UserDeletionHook> &UserDeletionHooks()
{
   static std::vector<UserDeletionHook> hooks;
   return hooks;
}
} // namespace

void AddUserDeletionHook(UserDeletionHook hook)
{
   UserDeletionHooks().push_back(hook);
}

void CleanUpForDeletedUserDBObject(uint32_t id)
{
   DeleteUserFromAllObjects(id);
   if (!IsGroup(id))
      RevokeAuthenticationTokensForUser(id);
   // Hooks run in the order of registration, and this function holds no user database lock while
   // they do.
   for (UserDeletionHook hook : UserDeletionHooks())
      hook(id);
}

// The object stays in the ID index, flagged deleted, until the save has
// removed its rows, so that a failed delete is retried rather than
// forgotten; its name is free at once, as the object is gone for clients.
void MarkUserDBObjectDeleted(uint32_t id)
{
   s_lock.writeLock();
   UserDatabaseObject *object = FindUserDBObjectLocked(id);
   if (object != nullptr)
   {
      object->markDeleted();
      UnindexNameLocked(object);
      // A deleted user is taken out of its groups at once. A deleted group stays listed in the
      // groups that hold it; CollectUserGroupsLocked passes over it because of its flag.
      if (!IsGroup(id))
      {
         for (const auto &[groupId, group] : s_objects)
            if (group->isGroup() && static_cast<Group *>(group.get())->deleteUser(id))
               AnnounceUserDBChange(USERDB_UPDATE_MODIFIED, groupId, group.get());
      }
   }
   s_lock.unlock();
   AnnounceUserDBChange(USERDB_UPDATE_DELETED, id, nullptr);
}

uint32_t DeleteUserDatabaseObject(uint32_t id)
{
   // The cleanup comes first, while the object can still be found by name and is not yet marked.
   // It must run without the lock, which the next call takes for writing.
   CleanUpForDeletedUserDBObject(id);
   MarkUserDBObjectDeleted(id);
   // Members may lose rights that came from the group, whereas deleting a user changes nobody
   // else's rights.
   if (IsGroup(id))
      UpdateAccessRightsOfAllSessions();
   return RCC_SUCCESS;
}

void ReindexUserDBObjectNameLocked(UserDatabaseObject *object, const std::wstring &oldName)
{
   auto &index = NameIndex(object->isGroup());
   // The object must already carry its new name. Erasing comes first because both names can share
   // a key: with case ignored, renaming "bob" to "Bob" in the other order would remove the entry
   // just written.
   index.erase(NameKey(oldName.c_str()));
   index[NameKey(object->getName())] = object;
   ovlog_debug_tag(L"userdb", 4, object->isGroup() ? L"Group rename: %ls -> %ls" : L"User rename: %ls -> %ls", oldName.c_str(),
                   object->getName());
}

namespace
{
// A new name must be valid and held by no other user or group: two objects
// under one name would make logins and name lookups ambiguous.
uint32_t CheckNewName(const UserDatabaseObject *object, const wchar_t *name)
{
   if (!IsValidObjectName(name, false))
      return RCC_INVALID_OBJECT_NAME;
   for (bool group : {false, true})
   {
      const UserDatabaseObject *holder = FindByName(name, group);
      // The object itself may be the holder, which allows a rename that changes only the case when
      // case is ignored.
      if (holder != nullptr && holder != object)
         return RCC_OBJECT_ALREADY_EXISTS;
   }
   return RCC_SUCCESS;
}

// What both forms of a change request give: the new name when the request
// names one, the change itself, and whether it touches rights or members.
struct ChangeRequest
{
   // No value means the request leaves the name alone; an empty string is a requested name and
   // goes through CheckNewName.
   std::optional<std::wstring> newName;
   // Runs while ModifyObject holds the write lock, so it must not take that lock itself.
   std::function<uint32_t(UserDatabaseObject *)> apply;
   bool changesAccessRights;
};

// Both JSON values are set only on success, and the caller then owns a reference to each. On
// failure they are left untouched.
uint32_t ModifyObject(uint32_t id, const ChangeRequest &change, json_t **oldValue, json_t **newValue)
{
   s_lock.writeLock();
   UserDatabaseObject *object = FindUserDBObjectLocked(id);
   if (object == nullptr || object->isDeleted())
   {
      s_lock.unlock();
      return RCC_INVALID_USER_ID;
   }
   // Copied now because applying the change replaces the name, and the old one is still needed to
   // find the index entry.
   std::wstring oldName = object->getName();
   bool renamed = change.newName.has_value() && *change.newName != oldName;
   uint32_t rcc = renamed ? CheckNewName(object, change.newName->c_str()) : RCC_SUCCESS;
   json_t *before = (rcc == RCC_SUCCESS) ? object->toJson() : nullptr;
   bool wasDisabled = object->isDisabled();
   if (rcc == RCC_SUCCESS)
      rcc = change.apply(object);
   if (rcc != RCC_SUCCESS)
   {
      // Accepts null, which is what a refused name leaves here.
      json_decref(before);
      s_lock.unlock();
      return rcc;
   }
   *oldValue = before;
   *newValue = object->toJson();
   AnnounceUserDBChange(USERDB_UPDATE_MODIFIED, id, object);
   if (renamed)
      ReindexUserDBObjectNameLocked(object, oldName);
   // Disabled groups give no rights, so switching a group on or off affects its members even if
   // the request touched neither rights nor members.
   bool refreshRights = change.changesAccessRights || (object->isGroup() && wasDisabled != object->isDisabled());
   s_lock.unlock();
   if (refreshRights)
      UpdateAccessRightsOfAllSessions();
   return RCC_SUCCESS;
}

std::wstring CutName(const wchar_t *name)
{
   std::wstring value = (name != nullptr) ? name : L"";
   // With the terminator, 63 characters fill the 64 that ResolveUserId copies.
   if (value.size() > 63)
      value.resize(63);
   return value;
}
} // namespace

uint32_t ModifyUserDatabaseObject(const OVCPMessage &request, json_t **oldValue, json_t **newValue)
{
   uint32_t fields = request.getFieldAsUInt32(VID_NUM_MEMBERS);
   ChangeRequest change;
   if (fields & 0x0001)
   {
      wchar_t *name = request.getFieldAsString(VID_USER_NAME);
      change.newName = CutName(name);
      MemFree(name);
   }
   // The request is captured by reference, which holds because ModifyObject calls this before it
   // returns.
   change.apply = [&request](UserDatabaseObject *object) { return object->modifyFromMessage(request); };
   change.changesAccessRights = (fields & (0x0010 | 0x0020 | 0x1000)) != 0;
   return ModifyObject(request.getFieldAsUInt32(VID_USER_ID), change, oldValue, newValue);
}

uint32_t ModifyUserDatabaseObjectFromJson(uint32_t id, const json_t *json, json_t **oldValue, json_t **newValue)
{
   json_t *document = const_cast<json_t *>(json);
   ChangeRequest change;
   json_t *name = json_object_get(document, "name");
   if (json_is_string(name))
      change.newName = CutName(json_text_or_empty(name).cstr());
   change.apply = [json](UserDatabaseObject *object) { return object->modifyFromJson(json); };
   // The presence of a key decides, not a changed value: a document that repeats the current
   // rights, or gives null for them, still refreshes the sessions.
   change.changesAccessRights = json_object_get(document, "systemRights") != nullptr ||
                                json_object_get(document, "groupMembership") != nullptr || json_object_get(document, "members") != nullptr;
   return ModifyObject(id, change, oldValue, newValue);
}

void EnumerateUserDbObjectAttributes(uint32_t id, void (*callback)(const wchar_t *name, const wchar_t *value, void *context), void *context)
{
   s_lock.readLock();
   const UserDatabaseObject *object = FindUserDBObjectLocked(id);
   if (object != nullptr)
      for (const auto &[name, value] : object->getCustomAttributes())
         callback(name.c_str(), value.c_str(), context);
   s_lock.unlock();
}

void SetUserDbObjectAttr(uint32_t id, const wchar_t *name, const wchar_t *value)
{
   s_lock.writeLock();
   UserDatabaseObject *object = FindUserDBObjectLocked(id);
   if (object != nullptr)
      object->setCustomAttribute(name, value);
   s_lock.unlock();
}
