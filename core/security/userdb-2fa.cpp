// Two-factor bindings and grace logins of users. A binding's text is shared
// with copies of the user and never changed: a change stores a new text, so a
// reader holding the old one outside the lock is never disturbed.
#include "ovcore-kernel-configvars.h"
#include "ovcore-security-2fa.h"
#include "ovcore-security-userdb-objects.h"
#include "userdb-internal.h"

#include <ovcp.h>
#include <ovjson.h>
#include <ovrcc.h>
#include <ovunicode.h>

// Keeps a map from method name to binding text for each user, along with a count of grace logins.
// The User methods change that state and mark the user modified but take no lock themselves; the
// free functions find the user and call them with the user database locked, for reading on queries
// and for writing on changes. What leaves the lock is a copy, a shared pointer to a text or newly
// built JSON. GetUser2FABinding and ReplaceUser2FABinding work as a pair: the pointer got from the
// first is given to the second, which stores a new text only if the binding is still that one.
uint32_t User::delete2FAMethodBinding(const wchar_t *method)
{
   if (method == nullptr || m_twoFABindings.erase(method) == 0)
      return RCC_NO_SUCH_2FA_BINDING;
   setModified();
   return RCC_SUCCESS;
}

// Update2FAMethodBinding builds the new text apart from the stored one and gets a null binding
// when the user doesn't have this method yet. If it refuses, nothing about the user has changed.
uint32_t User::modify2FAMethodBinding(const wchar_t *method, const TwoFactorBindingSettings &settings)
{
   auto existing = m_twoFABindings.find(method);
   const std::string *binding = (existing != m_twoFABindings.end()) ? existing->second.get() : nullptr;
   std::string updated;
   if (!Update2FAMethodBinding(method, binding, settings, &updated))
      return RCC_NO_SUCH_2FA_METHOD;
   // Must be tested before the store below, which makes the map non-empty. Only the first binding
   // sets the grace logins: a user with 2 left who adds a second method stays at 2.
   if (m_twoFABindings.empty())
      m_twoFAGraceLogins = ConfigReadULong(L"Server.Security.2FA.GraceLoginCount", 5);
   m_twoFABindings[method] = std::make_shared<const std::string>(updated);
   setModified();
   return RCC_SUCCESS;
}

std::vector<std::wstring> User::getConfigured2FAMethods() const
{
   std::vector<std::wstring> methods;
   for (const auto &[method, configuration] : m_twoFABindings)
      methods.push_back(method);
   return methods;
}

// Returns a new array that the caller must release, with a methodName and a configuration object
// for each binding. The _new calls take over the reference passed to them, so the inner objects
// need no release here.
json_t *User::get2FABindingsAsJson() const
{
   json_t *bindings = json_array();
   for (const auto &[method, configuration] : m_twoFABindings)
   {
      json_t *binding = json_object();
      json_object_set_new(binding, "methodName", json_string_w(method.c_str()));
      json_t *settings = json_object();
      // A binding whose details can't be obtained is still listed, with an empty configuration.
      // value_or returns its result by value, so the loop itself keeps the settings alive.
      for (const auto &[name, value] : Get2FAMethodBindingInfo(method.c_str(), *configuration).value_or(TwoFactorBindingSettings()))
      {
         // Jansson wants UTF-8 keys and copies them, so the converted name can be freed right
         // after the call.
         char *key = UTF8StringFromWideString(name.c_str());
         json_object_set_new(settings, key, json_string_w(value.c_str()));
         MemFree(key);
      }
      json_object_set_new(binding, "configuration", settings);
      json_array_append_new(bindings, binding);
   }
   return bindings;
}

// The count stops at 0. The user is marked modified in either case.
void User::decrease2FAGraceLogins()
{
   if (m_twoFAGraceLogins > 0)
      m_twoFAGraceLogins--;
   setModified();
}

void User::reset2FAGraceLogins()
{
   m_twoFAGraceLogins = ConfigReadULong(L"Server.Security.2FA.GraceLoginCount", 5);
   setModified();
}

namespace
{
// Runs the action on the user under the lock (read or write); nothing for unknown IDs and groups.
template <typename Action> void WithUser(uint32_t id, bool write, Action action)
{
   // The action runs with the lock held, so it must not call the functions below or others that
   // take the same lock. A return inside the action leaves just the action, and the unlock still
   // follows.
   if (write)
      UserDatabaseLock().writeLock();
   else
      UserDatabaseLock().readLock();
   User *user = FindUserLocked(id);
   if (user != nullptr)
      action(user);
   UserDatabaseLock().unlock();
}
} // namespace

void GetUser2FABindings(uint32_t userId, OVCPMessage *message)
{
   WithUser(userId, false, [message](User *user) { user->fill2FAMethodBindingInfo(message); });
}

// Null means there is no such user; a user without bindings gives an empty array.
json_t *GetUser2FABindingsAsJson(uint32_t userId)
{
   json_t *bindings = nullptr;
   WithUser(userId, false, [&bindings](User *user) { bindings = user->get2FABindingsAsJson(); });
   return bindings;
}

// No value means there is no such user, while an empty list means a user with no method set up.
std::optional<std::vector<std::wstring>> GetUserConfigured2FAMethods(uint32_t userId)
{
   std::optional<std::vector<std::wstring>> methods;
   WithUser(userId, false, [&methods](User *user) { methods = user->getConfigured2FAMethods(); });
   return methods;
}

// Null if either the user or the binding is missing. The pointer keeps its text alive after the
// unlock, even if the binding is replaced or deleted meanwhile.
std::shared_ptr<const std::string> GetUser2FABinding(uint32_t userId, const wchar_t *method)
{
   std::shared_ptr<const std::string> binding;
   WithUser(userId, false,
            [&binding, method](User *user)
            {
               auto entry = user->get2FABindings().find(method);
               if (entry != user->get2FABindings().end())
                  binding = entry->second;
            });
   return binding;
}

bool ReplaceUser2FABinding(uint32_t userId, const wchar_t *method, const std::shared_ptr<const std::string> &expected,
                           const std::string &replacement)
{
   bool replaced = false;
   WithUser(userId, true,
            [&](User *user)
            {
               auto entry = user->get2FABindings().find(method);
               // Compares pointers, not texts: any store since the caller's read made a new text
               // and so a new pointer, even for equal contents. The caller's own reference keeps
               // the old address from being reused, so a match does mean the same binding.
               if ((entry == user->get2FABindings().end()) || (entry->second != expected))
                  return;
               user->set2FABinding(method, replacement);
               AnnounceUserDBChange(USERDB_UPDATE_MODIFIED, userId, user);
               replaced = true;
            });
   return replaced;
}

uint32_t ModifyUser2FAMethodBinding(uint32_t userId, const wchar_t *method, const TwoFactorBindingSettings &settings)
{
   // Remains the answer if the action doesn't run, that is, if no user has this ID.
   uint32_t rcc = RCC_INVALID_USER_ID;
   WithUser(userId, true,
            [&](User *user)
            {
               rcc = user->modify2FAMethodBinding(method, settings);
               if (rcc == RCC_SUCCESS)
                  AnnounceUserDBChange(USERDB_UPDATE_MODIFIED, userId, user);
            });
   return rcc;
}

// Goes through all users under one write lock, so no reader can find some users under the old name
// and others under the new one.
void RenameUser2FABindings(const wchar_t *oldName, const wchar_t *newName)
{
   UserDatabaseLock().writeLock();
   for (UserDatabaseObject *object : AllUserDBObjectsLocked())
   {
      if (object->isGroup())
         continue;
      User *user = static_cast<User *>(object);
      auto entry = user->get2FABindings().find(oldName);
      if (entry == user->get2FABindings().end())
         continue;
      // Copied first, because deleting the binding drops the map's reference to the text and makes
      // the iterator invalid.
      std::string configuration = *entry->second;
      user->delete2FAMethodBinding(oldName);
      user->set2FABinding(newName, configuration);
   }
   UserDatabaseLock().unlock();
}

uint32_t DeleteUser2FAMethodBinding(uint32_t userId, const wchar_t *method)
{
   uint32_t rcc = RCC_INVALID_USER_ID;
   WithUser(userId, true, [&rcc, method](User *user) { rcc = user->delete2FAMethodBinding(method); });
   return rcc;
}

// Gives 0 for an unknown user as well as for one who has used up the grace logins.
uint32_t Get2FAGraceLogins(uint32_t userId)
{
   uint32_t count = 0;
   WithUser(userId, false, [&count](User *user) { count = user->get2FAGraceLogins(); });
   return count;
}

void Decrease2FAGraceLogins(uint32_t userId)
{
   WithUser(userId, true, [](User *user) { user->decrease2FAGraceLogins(); });
}

void Reset2FAGraceLogins(uint32_t userId)
{
   WithUser(userId, true, [](User *user) { user->reset2FAGraceLogins(); });
}
