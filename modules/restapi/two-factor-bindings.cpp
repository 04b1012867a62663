// A user's bindings to two-factor methods. Users read and change their own
// without any system right; another user's need the right to manage users.
// Bindings are shown only as their methods' drivers show them, so a TOTP
// secret never leaves the server.
#include "two-factor-actions-tunnels.h"

#include "request-texts.h"
#include "result-answers.h"

#include <ovcore-security-system-rights.h>
#include <ovcore-security-users.h>

#include <ovjson.h>
#include <ovrcc.h>

#include <map>
#include <string>

namespace
{
constexpr size_t SETTING_NAME_LENGTH = 255;
constexpr size_t SETTING_VALUE_LENGTH = 1023;

const ResultAnswer BINDING_ANSWERS[] = {
    {RCC_NO_SUCH_2FA_METHOD, ANY_OPERATION, 404, "Unknown two-factor authentication method"},
    {RCC_INVALID_USER_ID, ANY_OPERATION, 404, nullptr},
    {RCC_NO_SUCH_2FA_BINDING, ANY_OPERATION, 404, nullptr},
    {RCC_DB_FAILURE, ANY_OPERATION, 503, "Database failure"},
};

// ":user-id" when the session may act on that user's bindings; 0 with the
// status in *status otherwise.
uint32_t BindingOwner(Context *context, int *status)
{
   uint32_t userId = context->getPlaceholderValueAsUInt32(L"user-id", 0);
   *status = 400;
   if (userId == 0)
      return 0;
   if ((userId != context->getUserId()) && !context->checkSystemAccessRights(SYSTEM_ACCESS_MANAGE_USERS))
   {
      *status = 403;
      return 0;
   }
   return userId;
}

// The user and method of a binding route when the session may change that
// binding; 0 with the status in *status otherwise.
uint32_t BindingToChange(Context *context, String *method, int *status)
{
   uint32_t userId = BindingOwner(context, status);
   if (userId == 0)
      return 0;
   *method = TwoFactorMethodName(context);
   if (method->isEmpty())
   {
      *status = 400;
      return 0;
   }
   return userId;
}

// The core's result of changing a binding: audited and answered with the
// status given when it succeeded.
int AnswerBindingChange(Context *context, uint32_t rcc, uint32_t userId, const String &method, const wchar_t *change, int status)
{
   if (rcc != RCC_SUCCESS)
      return AnswerResult(context, BINDING_ANSWERS, ANY_OPERATION, rcc, "Internal error");
   context->writeAuditLog(L"SECURITY", true, 0, L"Two-factor authentication binding \"%ls\" %ls for user %u", method.cstr(), change,
                          userId);
   return status;
}

// Every string member as one setting; other members are no settings.
std::map<std::wstring, std::wstring> BindingSettings(json_t *request)
{
   std::map<std::wstring, std::wstring> settings;
   const char *key;
   json_t *value;
   json_object_foreach(request, key, value)
   {
      if (!json_is_string(value))
         continue;
      String name = String(key).left(SETTING_NAME_LENGTH);
      String text = GetJsonText(request, key, String(), SETTING_VALUE_LENGTH);
      settings[name.cstr()] = text.cstr();
   }
   return settings;
}
} // namespace

int H_UserTwoFactorBindingList(Context *context)
{
   int status;
   uint32_t userId = BindingOwner(context, &status);
   if (userId == 0)
      return status;
   json_t *bindings = GetUser2FABindingsAsJson(userId);
   return (bindings != nullptr) ? AnswerWithDocument(context, bindings, 200) : 404;
}

int H_UserTwoFactorBindingUpdate(Context *context)
{
   int status;
   String method;
   uint32_t userId = BindingToChange(context, &method, &status);
   if (userId == 0)
      return status;
   json_t *request = context->getRequestDocument();
   if (request == nullptr)
      return 400;
   uint32_t rcc = StoreUserDatabaseChange(userId, [&] { return ModifyUser2FAMethodBinding(userId, method, BindingSettings(request)); });
   return AnswerBindingChange(context, rcc, userId, method, L"updated", 200);
}

int H_UserTwoFactorBindingDelete(Context *context)
{
   int status;
   String method;
   uint32_t userId = BindingToChange(context, &method, &status);
   if (userId == 0)
      return status;
   uint32_t rcc = StoreUserDatabaseChange(userId, [&] { return DeleteUser2FAMethodBinding(userId, method); });
   return AnswerBindingChange(context, rcc, userId, method, L"deleted", 204);
}
