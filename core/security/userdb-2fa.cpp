// Two-factor bindings and grace logins of users, as data: the two-factor methods that
// configure and check bindings are not part of the server yet.
#include "ovcore-kernel-configvars.h"
#include "ovcore-security-userdb-objects.h"
#include "userdb-internal.h"

#include <ovcp.h>
#include <ovjson.h>
#include <ovrcc.h>
#include <ovunicode.h>

uint32_t User::delete2FAMethodBinding(const wchar_t *method)
{
   if (method == nullptr || m_twoFABindings.erase(method) == 0)
      return RCC_NO_SUCH_2FA_BINDING;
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

json_t *User::get2FABindingsAsJson() const
{
   json_t *bindings = json_array();
   for (const auto &[method, configuration] : m_twoFABindings)
   {
      json_t *binding = json_object();
      json_object_set_new(binding, "methodName", json_string_w(method.c_str()));
      json_object_set_new(binding, "configuration", json_object());
      json_array_append_new(bindings, binding);
   }
   return bindings;
}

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

json_t *GetUser2FABindingsAsJson(uint32_t userId)
{
   json_t *bindings = nullptr;
   WithUser(userId, false, [&bindings](User *user) { bindings = user->get2FABindingsAsJson(); });
   return bindings;
}

std::optional<std::vector<std::wstring>> GetUserConfigured2FAMethods(uint32_t userId)
{
   std::optional<std::vector<std::wstring>> methods;
   WithUser(userId, false, [&methods](User *user) { methods = user->getConfigured2FAMethods(); });
   return methods;
}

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

uint32_t DeleteUser2FAMethodBinding(uint32_t userId, const wchar_t *method)
{
   uint32_t rcc = RCC_INVALID_USER_ID;
   WithUser(userId, true, [&rcc, method](User *user) { rcc = user->delete2FAMethodBinding(method); });
   return rcc;
}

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
