// What the server asks the user database about one user: full name, login validity, interface
// access rules, session and two-factor rules from the user's groups, and custom attributes.
#include "ovcore-kernel-configvars.h"
#include "ovcore-security-userdb-objects.h"
#include "userdb-internal.h"

#include <ovrcc.h>
#include <ovtext.h>

#include <cwchar>

namespace
{
// Runs the reader under the user database's read lock.
template <typename Reader> auto ReadLocked(Reader reader)
{
   // The result is held by value before the lock is released, so a reader has to return a copy,
   // not a pointer into a user or group that may change or go once the lock is free. Readers call
   // the Locked functions, since the lock is already held.
   UserDatabaseLock().readLock();
   auto result = reader();
   UserDatabaseLock().unlock();
   return result;
}
} // namespace

std::wstring GetUserFullName(uint32_t id)
{
   return ReadLocked(
       [id]()
       {
          const User *user = FindUserLocked(id);
          return std::wstring((user != nullptr) ? user->getFullName() : L"");
       });
}

// On success loginName and systemRights are filled and rcc is left as it was; on failure only rcc
// is written. loginName needs room for 64 characters: the 63 a name may have and the terminating
// null.
bool ValidateUserId(uint32_t id, wchar_t *loginName, uint64_t *systemRights, uint32_t *rcc)
{
   return ReadLocked(
       [=]()
       {
          // A deleted user stays in the table until its row is gone, and is no user meanwhile.
          const User *user = FindUserLocked(id);
          if (user == nullptr || user->isDeleted() || user->isDisabled())
          {
             *rcc = ((user == nullptr) || user->isDeleted()) ? RCC_INVALID_USER_ID : RCC_ACCOUNT_DISABLED;
             return false;
          }
          wcslcpy(loginName, user->getName(), 64);
          *systemRights = GetEffectiveSystemRightsLocked(id);
          return true;
       });
}

// Joins the user's own rules and those of its groups with semicolons, own rules first, then by
// ascending group ID. User rules "A" and groups holding "", "B" and no rules give "A;B", since
// empty or absent rules add no separator. ID 0 gets "*" without a lookup.
std::wstring GetEffectiveUIAccessRules(uint32_t id)
{
   if (id == 0)
      return L"*";
   return ReadLocked(
       [id]()
       {
          const User *user = FindUserLocked(id);
          std::wstring rules = (user != nullptr) ? user->getUIAccessRules().value_or(L"") : L"";
          if (user == nullptr)
             return rules;
          for (uint32_t groupId : CollectUserGroupsLocked(id))
          {
             const std::optional<std::wstring> &groupRules = FindUserDBObjectLocked(groupId)->getUIAccessRules();
             if (!groupRules.has_value() || groupRules->empty())
                continue;
             if (!rules.empty())
                rules += L";";
             rules += *groupRules;
          }
          return rules;
       });
}

bool IsCloseOtherSessionsRequestedLocked(uint32_t id)
{
   const User *user = FindUserLocked(id);
   if (user == nullptr)
      return false;
   if (user->hasFlag(UF_CLOSE_OTHER_SESSIONS))
      return true;
   for (uint32_t groupId : CollectUserGroupsLocked(id))
      if (FindUserDBObjectLocked(groupId)->hasFlag(UF_CLOSE_OTHER_SESSIONS))
         return true;
   return false;
}

bool IsCloseOtherSessionsRequested(uint32_t id)
{
   return ReadLocked([id]() { return IsCloseOtherSessionsRequestedLocked(id); });
}

// The order decides the answer: the user's exemption is tested before the server setting and the
// groups, so it overrides both. ID 0 and unknown IDs get false.
bool Is2FAEnforcedForUser(uint32_t id)
{
   if (id == 0)
      return false;
   return ReadLocked(
       [id]()
       {
          const User *user = FindUserLocked(id);
          if (user == nullptr || user->hasFlag(UF_2FA_EXEMPT))
             return false;
          if (ConfigReadBoolean(L"Server.Security.2FA.EnforceForAll", false))
             return true;
          for (const UserDatabaseObject *object : AllUserDBObjectsLocked())
             if (object->isGroup() && object->hasFlag(UF_2FA_ENFORCE) && static_cast<const Group *>(object)->isMember(id))
                return true;
          return false;
       });
}

// Users and groups alike. An unknown ID and a missing attribute both give no value, while an
// attribute that is set but empty gives an empty string.
std::optional<std::wstring> GetUserDbObjectAttr(uint32_t id, const wchar_t *name)
{
   return ReadLocked(
       [id, name]()
       {
          const UserDatabaseObject *object = FindUserDBObjectLocked(id);
          const wchar_t *value = (object != nullptr) ? object->getCustomAttribute(name) : nullptr;
          return (value != nullptr) ? std::optional<std::wstring>(value) : std::nullopt;
       });
}

// An unknown ID, a missing attribute and a stored 0 all give 0, so a caller that must tell them
// apart needs GetUserDbObjectAttr.
uint32_t GetUserDbObjectAttrAsULong(uint32_t id, const wchar_t *name)
{
   return ReadLocked(
       [id, name]()
       {
          const UserDatabaseObject *object = FindUserDBObjectLocked(id);
          return (object != nullptr) ? object->getAttributeAsUInt32(name) : 0u;
       });
}
