// Passwords set by web clients: a user's own change proves the old password
// and meets the password policy; an administrator's sets it outright.
#include "result-answers.h"
#include "users.h"

#include <ovcore-security-passwords.h>
#include <ovcore-security-users.h>

#include <ovrcc.h>

namespace
{
// A password over the length limit is the client's error, not the
// database's.
const ResultAnswer PASSWORD_ANSWERS[] = {
    {RCC_ACCESS_DENIED, ANY_OPERATION, 403, nullptr},
    {RCC_INVALID_USER_ID, ANY_OPERATION, 404, nullptr},
    {RCC_WEAK_PASSWORD, ANY_OPERATION, 400, "Password does not meet complexity requirements"},
    {RCC_REUSED_PASSWORD, ANY_OPERATION, 400, "Password was recently used"},
    {RCC_INVALID_ARGUMENT, ANY_OPERATION, 400, "Password is too long"},
    {RCC_DB_FAILURE, ANY_OPERATION, 503, "Database failure"},
};
} // namespace

int H_UserSetPassword(Context *context)
{
   uint32_t userId;
   int status;
   if (!GetOwnAccountFromRequest(context, &userId, &status))
      return status;
   json_t *request = RequireRequestDocument(context, "H_UserSetPassword");
   if (request == nullptr)
      return 400;
   json_t *newPassword = json_object_get(request, "newPassword");
   if (!json_is_string(newPassword))
   {
      context->setErrorResponse("Missing or invalid \"newPassword\" field");
      return 400;
   }
   bool ownChange = (userId == context->getUserId());
   json_t *oldPassword = json_object_get(request, "oldPassword");
   if (ownChange && !json_is_string(oldPassword))
   {
      context->setErrorResponse("Missing \"oldPassword\" field");
      return 400;
   }
   uint32_t rcc = StoreUserDatabaseChange(
       userId, [&] { return SetUserPassword(userId, json_string_value(newPassword), json_string_value(oldPassword), ownChange); });
   if (rcc != RCC_SUCCESS)
      return AnswerResult(context, PASSWORD_ANSWERS, ANY_OPERATION, rcc);
   context->writeAuditLog(L"SECURITY", true, 0, L"Password changed for user [%u]", userId);
   return 200;
}
