// Users and groups in memory: creation with unique names, group membership through nested
// groups, system rights, and the names of user IDs.
#include "ovcore-kernel-ids.h"
#include "ovcore-objects.h"
#include "ovcore-security-users.h"

#include <ovmutex.h>
#include <ovrcc.h>
#include <ovtext.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace
{
struct UserDatabaseEntry
{
   std::wstring name;
   std::vector<uint32_t> members; // direct members, ascending, so nested groups come last
};

RWLock s_lock;
std::unordered_map<uint32_t, UserDatabaseEntry> s_entries;

bool IsGroup(uint32_t id)
{
   return (id & GROUP_FLAG) != 0;
}

bool NameTaken(const wchar_t *name, bool isGroup)
{
   for (const auto &[id, entry] : s_entries)
      if (IsGroup(id) == isGroup && entry.name == name)
         return true;
   return false;
}

// The path of groups already asked ends loops between nested groups.
bool IsMember(uint32_t groupId, uint32_t userId, std::unordered_set<uint32_t> *path)
{
   if (groupId == GROUP_EVERYONE)
      return true;
   auto group = s_entries.find(groupId);
   if (group == s_entries.end())
      return false;
   const std::vector<uint32_t> &members = group->second.members;
   if (std::binary_search(members.begin(), members.end(), userId))
      return true;
   if (!path->insert(groupId).second)
      return false;
   for (auto member = members.rbegin(); member != members.rend() && IsGroup(*member); ++member)
      if (IsMember(*member, userId, path))
         return true;
   return false;
}

void SetMember(std::vector<uint32_t> &members, uint32_t id, bool member)
{
   auto position = std::lower_bound(members.begin(), members.end(), id);
   bool present = (position != members.end()) && (*position == id);
   if (member && !present)
      members.insert(position, id);
   else if (!member && present)
      members.erase(position);
}
} // namespace

uint32_t CreateNewUser(const wchar_t *name, bool isGroup, uint32_t *id)
{
   s_lock.writeLock();
   uint32_t rcc = RCC_OBJECT_ALREADY_EXISTS;
   if (!NameTaken(name, isGroup))
   {
      uint32_t newId = CreateUniqueId(isGroup ? IDG_USER_GROUP : IDG_USER);
      rcc = RCC_INTERNAL_ERROR;
      if (newId != 0 && s_entries.find(newId) == s_entries.end())
      {
         s_entries[newId].name = name;
         *id = newId;
         rcc = RCC_SUCCESS;
      }
   }
   s_lock.unlock();
   return rcc;
}

void UpdateUserGroupMembership(uint32_t userId, int count, const uint32_t *groupIds)
{
   const uint32_t *end = groupIds + std::max(count, 0);
   s_lock.writeLock();
   for (auto &[id, entry] : s_entries)
      if (IsGroup(id))
         SetMember(entry.members, userId, std::find(groupIds, end, id) != end);
   s_lock.unlock();
   ClearAllObjectsInheritedAccessCache();
}

bool CheckUserMembership(uint32_t userId, uint32_t groupId)
{
   if (!IsGroup(groupId))
      return false;
   if (groupId == GROUP_EVERYONE)
      return true;
   std::unordered_set<uint32_t> path;
   s_lock.readLock();
   bool member = IsMember(groupId, userId, &path);
   s_lock.unlock();
   return member;
}

uint64_t GetEffectiveSystemRights(uint32_t userId)
{
   return (userId == 0) ? UINT64_MAX : 0;
}

const wchar_t *ResolveUserId(uint32_t id, wchar_t *buffer, bool noFail)
{
   s_lock.readLock();
   auto entry = s_entries.find(id);
   bool known = (entry != s_entries.end());
   if (known)
      wcslcpy(buffer, entry->second.name.c_str(), 64);
   s_lock.unlock();
   if (known)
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

uuid GetUserGuidById(uint32_t)
{
   return uuid::NULL_UUID;
}

uint32_t ResolveUserName(const wchar_t *name)
{
   uint32_t found = 0xFFFFFFFF;
   s_lock.readLock();
   for (const auto &[id, entry] : s_entries)
      if (!IsGroup(id) && (entry.name == name))
         found = id;
   s_lock.unlock();
   return found;
}
