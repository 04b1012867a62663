// The user database's side of a directory synchronisation: users and groups created or updated
// from entries, LDAP group members matched to the directory, vanished entries disabled or
// deleted, and objects detached from the directory. Each call holds the write lock for its run.
#include "ovcore-kernel-configvars.h"
#include "ovcore-kernel-ids.h"
#include "ldap-text.h"
#include "ovcore-security-ldap.h"
#include "ovcore-security-userdb-objects.h"
#include "userdb-internal.h"

#include <ovlog.h>
#include <ovrcc.h>

#include <algorithm>
#include <cwchar>
#include <tuple>

#define DEBUG_TAG L"userdb"

namespace
{
const wchar_t DELETED_ENTRY_DESCRIPTION[] = L"LDAP entry was deleted.";

std::wstring TextOrEmpty(const std::optional<std::wstring> &text)
{
   return text.value_or(L"");
}

std::wstring GeneratedName(const std::wstring &wanted, uint32_t id)
{
   wchar_t name[256];
   swprintf(name, 256, L"%ls_LDAP%u", wanted.c_str(), id);
   return name;
}

void ReportConflict(const UserDatabaseObject *object, const wchar_t *operation, const wchar_t *message)
{
   ovlog_debug_tag(DEBUG_TAG, 4, L"%ls(): %ls", operation, message);
   PostLDAPSyncError(object->getId(), object->getGuid(), OptionalText(object->getLdapDn()), object->getName(), message);
}

void ReportTakenName(const UserDatabaseObject *object, const wchar_t *operation, const std::wstring &wanted, const std::wstring &used)
{
   wchar_t message[1024];
   swprintf(message, 1024,
            object->isGroup() ? L"Group with name \"%ls\" already exists. Unique group name have been generated: \"%ls\""
                              : L"User with name \"%ls\" already exists. Unique user name have been generated: \"%ls\"",
            wanted.c_str(), used.c_str());
   ReportConflict(object, operation, message);
}

void ReportKindConflict(const UserDatabaseObject *found, const wchar_t *operation, const wchar_t *dn)
{
   wchar_t message[1024];
   swprintf(message, 1024,
            found->isGroup() ? L"Got user with DN=%ls but found existing group %ls with same DN"
                             : L"Got group with DN=%ls but found existing user %ls with same DN",
            dn, found->getName());
   ReportConflict(found, operation, message);
}

// By unique id in the index of the entry's own kind last, so that an
// object of the other kind with that id is seen as a conflict; by DN when
// the entry has no unique id.
UserDatabaseObject *FindEntryObjectLocked(const wchar_t *dn, const LDAP_Object &entry, bool entryIsGroup)
{
   if (!entry.id.has_value())
      return FindObjectByLdapDnLocked(dn);
   UserDatabaseObject *object = FindObjectByLdapIdLocked(*entry.id, !entryIsGroup);
   return (object != nullptr) ? object : FindObjectByLdapIdLocked(*entry.id, entryIsGroup);
}

// The entry's name, or the generated one when another object of the kind
// holds it; the rename keeps the name index and reports a generated name
// that is new.
void RenameFromEntryLocked(UserDatabaseObject *object, const wchar_t *operation, const std::wstring &wanted)
{
   std::wstring oldName = object->getName();
   const UserDatabaseObject *holder = FindUserDBObjectByNameLocked(wanted.c_str(), object->isGroup());
   bool taken = (holder != nullptr) && (holder != object);
   std::wstring name = taken ? GeneratedName(wanted, object->getId()) : wanted;
   object->setName(name.c_str());
   if (oldName == object->getName())
      return;
   ReindexUserDBObjectNameLocked(object, oldName);
   if (taken)
      ReportTakenName(object, operation, wanted, object->getName());
}

void MoveDnLocked(UserDatabaseObject *object, const wchar_t *dn)
{
   if (object->getLdapDn() == std::wstring(dn))
      return;
   UnindexLdapIdentityLocked(object);
   object->setLdapIdentity(dn, object->getLdapId());
   IndexLdapIdentityLocked(object);
}

auto UserState(const User *user)
{
   return std::make_tuple(std::wstring(user->getName()), std::wstring(user->getFullName()), std::wstring(user->getDescription()),
                          user->getEmail(), user->getPhoneNumber(), user->getLdapDn(), user->getFlags() & ~UF_MODIFIED);
}

auto GroupState(const UserDatabaseObject *group)
{
   return std::make_tuple(std::wstring(group->getName()), std::wstring(group->getDescription()), group->getLdapDn(),
                          group->getFlags() & ~UF_MODIFIED);
}

void SetUserFieldsFromEntry(User *user, const LDAP_Object &entry)
{
   user->setFullName(TextOrEmpty(entry.fullName).c_str());
   user->setDescription(TextOrEmpty(entry.description).c_str());
   user->setEmail(TextOrEmpty(entry.email));
   user->setPhoneNumber(TextOrEmpty(entry.phoneNumber));
}

void UpdateUserFromEntryLocked(User *user, const wchar_t *dn, const LDAP_Object &entry)
{
   auto before = UserState(user);
   user->removeFlags(UF_SYNC_EXCEPTION);
   RenameFromEntryLocked(user, L"UpdateLDAPUser", TextOrEmpty(entry.loginName));
   SetUserFieldsFromEntry(user, entry);
   MoveDnLocked(user, dn);
   if (UserState(user) == before)
      return;
   ovlog_debug_tag(DEBUG_TAG, 4, L"UpdateLDAPUser(): User updated: ID: %ls DN: %ls, login name: %ls, full name: %ls, description: %ls",
                   TextOrNull(entry.id), dn, user->getName(), user->getFullName(), user->getDescription());
   AnnounceUserDBChange(USERDB_UPDATE_MODIFIED, user->getId(), user);
}

// A new ID of the group, or 0 when the group is exhausted or the ID is in
// use: the object would otherwise replace one the database holds.
uint32_t NewObjectIdLocked(bool group)
{
   uint32_t id = CreateUniqueId(group ? IDG_USER_GROUP : IDG_USER);
   if (id == 0 || IsUserDBObjectIndexedLocked(id))
   {
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"LDAP synchronization: no free %ls ID", group ? L"group" : L"user");
      return 0;
   }
   return id;
}

UserAuthenticationMethod NewUserAuthMethod()
{
   int32_t method = ConfigReadInt(L"LDAP.NewUserAuthMethod", static_cast<int32_t>(UserAuthenticationMethod::LDAP));
   return (method < 0 || method > 5) ? UserAuthenticationMethod::LDAP : static_cast<UserAuthenticationMethod>(method);
}

// The unique name for a new object: the wanted one unless its kind has it.
std::wstring NewObjectName(const std::wstring &wanted, uint32_t id, bool group)
{
   return (FindUserDBObjectByNameLocked(wanted.c_str(), group) != nullptr) ? GeneratedName(wanted, id) : wanted;
}

void CreateUserFromEntryLocked(const wchar_t *dn, const LDAP_Object &entry)
{
   uint32_t id = NewObjectIdLocked(false);
   if (id == 0)
      return;
   std::wstring wanted = TextOrEmpty(entry.loginName);
   std::wstring name = NewObjectName(wanted, id, false);
   UserAuthenticationMethod method = NewUserAuthMethod();
   User *user = new User(id, name.c_str(), method);
   SetUserFieldsFromEntry(user, entry);
   user->addFlags(UF_LDAP_USER);
   // Its local password is empty, so a local login must set one first.
   if (method == UserAuthenticationMethod::LOCAL || method == UserAuthenticationMethod::CERTIFICATE_OR_LOCAL)
      user->addFlags(UF_CHANGE_PASSWORD);
   user->setLdapIdentity(dn, entry.id);
   IndexUserDBObjectLocked(user);
   AnnounceUserDBChange(USERDB_UPDATE_CREATED, id, user);
   if (name != wanted)
      ReportTakenName(user, L"UpdateLDAPUser", wanted, user->getName());
   ovlog_debug_tag(DEBUG_TAG, 4, L"UpdateLDAPUser(): User added: ID: %ls DN: %ls, login name: %ls, full name: %ls, description: %ls",
                   TextOrNull(entry.id), dn, user->getName(), user->getFullName(), user->getDescription());
}

void UpdateGroupFromEntryLocked(Group *group, const wchar_t *dn, const LDAP_Object &entry)
{
   auto before = GroupState(group);
   group->removeFlags(UF_SYNC_EXCEPTION);
   RenameFromEntryLocked(group, L"UpdateLDAPGroup", TextOrEmpty(entry.loginName));
   group->setDescription(TextOrEmpty(entry.description).c_str());
   MoveDnLocked(group, dn);
   if (GroupState(group) == before)
      return;
   ovlog_debug_tag(DEBUG_TAG, 4, L"UpdateLDAPGroup(): Group updated: ID: %ls DN: %ls, login name: %ls, description: %ls",
                   TextOrNull(entry.id), dn, group->getName(), group->getDescription());
   AnnounceUserDBChange(USERDB_UPDATE_MODIFIED, group->getId(), group);
}

void CreateGroupFromEntryLocked(const wchar_t *dn, const LDAP_Object &entry)
{
   uint32_t id = NewObjectIdLocked(true);
   if (id == 0)
      return;
   std::wstring wanted = TextOrEmpty(entry.loginName);
   std::wstring name = NewObjectName(wanted, id, true);
   Group *group = new Group(id, name.c_str());
   group->setDescription(TextOrEmpty(entry.description).c_str());
   group->addFlags(UF_LDAP_USER);
   group->setLdapIdentity(dn, entry.id);
   if (name != wanted)
      ReportTakenName(group, L"UpdateLDAPGroup", wanted, group->getName());
   AnnounceUserDBChange(USERDB_UPDATE_CREATED, id, group);
   IndexUserDBObjectLocked(group);
   ovlog_debug_tag(DEBUG_TAG, 4, L"UpdateLDAPGroup(): Group added: ID: %ls DN: %ls, login name: %ls, description: %ls",
                   TextOrNull(entry.id), dn, group->getName(), group->getDescription());
}

// Members from a directory that the entry no longer lists leave; members
// added by hand stay. True when any left.
bool RemoveVanishedMembersLocked(Group *group, const LDAP_Object &entry, const wchar_t *groupDn)
{
   bool changed = false;
   std::vector<uint32_t> members = group->getMembers();
   for (uint32_t memberId : members)
   {
      const UserDatabaseObject *member = FindUserDBObjectLocked(memberId);
      if (member == nullptr || !member->hasFlag(UF_LDAP_USER))
         continue;
      if (member->getLdapDn().has_value() && entry.members.count(*member->getLdapDn()) != 0)
         continue;
      ovlog_debug_tag(DEBUG_TAG, 4, L"SyncGroupMembers: Remove LDAP user %ls from LDAP group %ls", TextOrNull(member->getLdapDn()),
                      groupDn);
      changed |= group->deleteUser(memberId);
   }
   return changed;
}

bool AddListedMembersLocked(Group *group, const LDAP_Object &entry, const wchar_t *groupDn)
{
   bool changed = false;
   for (const std::wstring &memberDn : entry.members)
   {
      const UserDatabaseObject *member = FindObjectByLdapDnLocked(memberDn);
      if (member == nullptr || member->getId() == group->getId())
         continue;
      const std::vector<uint32_t> &members = group->getMembers();
      if (std::binary_search(members.begin(), members.end(), member->getId()))
         continue;
      ovlog_debug_tag(DEBUG_TAG, 4, L"SyncGroupMembers: LDAP user %ls added to LDAP group %ls", memberDn.c_str(), groupDn);
      changed |= group->addUser(member->getId());
   }
   return changed;
}

bool IsFoundInRun(const UserDatabaseObject *object, const LDAPObjectsByDn &foundDns, const LDAPObjectsById &foundIds)
{
   if (object->getLdapId().has_value() && foundIds.count(*object->getLdapId()) != 0)
      return true;
   return object->getLdapDn().has_value() && foundDns.count(*object->getLdapDn()) != 0;
}

// A user the last runs disabled as gone is left as it is, so that it is not
// announced again at every run while its entry is missing; a group is left
// once it is disabled for any reason.
bool IsAlreadyDisabledAsGone(const UserDatabaseObject *object)
{
   if (!object->isDisabled())
      return false;
   return object->isGroup() || wcscmp(object->getDescription(), DELETED_ENTRY_DESCRIPTION) == 0;
}

void DisableVanishedLocked(UserDatabaseObject *object)
{
   if (IsAlreadyDisabledAsGone(object))
      return;
   ovlog_debug_tag(DEBUG_TAG, 4, L"RemoveDeletedLDAPEntry(): LDAP %ls object %ls was disabled", object->isGroup() ? L"group" : L"user",
                   TextOrNull(object->getLdapDn()));
   object->addFlags(UF_DISABLED);
   object->setDescription(DELETED_ENTRY_DESCRIPTION);
   AnnounceUserDBChange(USERDB_UPDATE_MODIFIED, object->getId(), object);
}
} // namespace

void UpdateLDAPUser(const wchar_t *dn, const LDAP_Object &entry)
{
   UserDatabaseLock().writeLock();
   UserDatabaseObject *object = FindEntryObjectLocked(dn, entry, false);
   if (object == nullptr)
      CreateUserFromEntryLocked(dn, entry);
   else if (object->isGroup())
      ReportKindConflict(object, L"UpdateLDAPUser", dn);
   else if (!object->isDeleted())
      UpdateUserFromEntryLocked(static_cast<User *>(object), dn, entry);
   UserDatabaseLock().unlock();
}

// A group entry that matches a user creates no group: one would be created
// again at every run for the same entry.
void UpdateLDAPGroup(const wchar_t *dn, const LDAP_Object &entry)
{
   UserDatabaseLock().writeLock();
   UserDatabaseObject *object = FindEntryObjectLocked(dn, entry, true);
   if (object == nullptr)
      CreateGroupFromEntryLocked(dn, entry);
   else if (!object->isGroup())
      ReportKindConflict(object, L"UpdateLDAPGroup", dn);
   else if (!object->isDeleted())
      UpdateGroupFromEntryLocked(static_cast<Group *>(object), dn, entry);
   UserDatabaseLock().unlock();
}

void SyncGroupMembers(const wchar_t *dn, const LDAP_Object &entry)
{
   UserDatabaseLock().writeLock();
   UserDatabaseObject *object = entry.id.has_value() ? FindObjectByLdapIdLocked(*entry.id, true) : FindObjectByLdapDnLocked(dn);
   if (object == nullptr)
      ovlog_debug_tag(DEBUG_TAG, 4, L"SyncGroupMembers(): Unable to find LDAP object %ls", dn);
   else if (!object->isGroup())
      ovlog_debug_tag(DEBUG_TAG, 4, L"SyncGroupMembers(): Ignore LDAP object %ls", dn);
   else
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"SyncGroupMembers(): Sync LDAP group %ls", dn);
      auto group = static_cast<Group *>(object);
      bool removed = RemoveVanishedMembersLocked(group, entry, dn);
      bool added = AddListedMembersLocked(group, entry, dn);
      if (removed || added)
         AnnounceUserDBChange(USERDB_UPDATE_MODIFIED, group->getId(), group);
   }
   UserDatabaseLock().unlock();
}

// Deletions run after the lock is released: the deletion calls the
// clean-ups of other subsystems, which must not run under it. The sessions'
// rights are refreshed once, when the synchronisation's changes are done.
void RemoveDeletedLDAPEntry(const LDAPObjectsByDn &foundDns, const LDAPObjectsById &foundIds, int32_t action, bool users)
{
   if (action != 0 && action != 1)
      return;
   std::vector<uint32_t> vanished;
   UserDatabaseLock().writeLock();
   for (UserDatabaseObject *object : AllUserDBObjectsLocked())
   {
      if (object->isGroup() == users || !object->hasFlag(UF_LDAP_USER) || object->isDeleted() || IsFoundInRun(object, foundDns, foundIds))
         continue;
      if (action == 1)
      {
         DisableVanishedLocked(object);
         continue;
      }
      ovlog_debug_tag(DEBUG_TAG, 4, L"RemoveDeletedLDAPEntry(): LDAP %ls object %ls was removed from user database",
                      users ? L"user" : L"group", TextOrNull(object->getLdapDn()));
      vanished.push_back(object->getId());
   }
   UserDatabaseLock().unlock();
   for (uint32_t id : vanished)
   {
      CleanUpForDeletedUserDBObject(id);
      MarkUserDBObjectDeleted(id);
   }
}

uint32_t DetachLDAPUser(uint32_t id)
{
   UserDatabaseLock().writeLock();
   UserDatabaseObject *object = FindUserDBObjectLocked(id);
   if (object != nullptr)
   {
      UnindexLdapIdentityLocked(object);
      object->removeFlags(UF_LDAP_USER);
      object->setModified();
      AnnounceUserDBChange(USERDB_UPDATE_MODIFIED, id, object);
   }
   UserDatabaseLock().unlock();
   return (object != nullptr) ? RCC_SUCCESS : RCC_INVALID_USER_ID;
}

int CountLDAPUsers()
{
   UserDatabaseLock().readLock();
   std::vector<UserDatabaseObject *> objects = AllUserDBObjectsLocked();
   int count = static_cast<int>(std::count_if(objects.begin(), objects.end(),
                                              [](const UserDatabaseObject *object)
                                              { return !object->isGroup() && object->hasFlag(UF_LDAP_USER) && !object->isDeleted(); }));
   UserDatabaseLock().unlock();
   return count;
}
