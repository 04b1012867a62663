// Which account a request of the user routes names, and whether the caller
// may act on it.
#include "users.h"

#include <ovcore-security-system-rights.h>
#include <ovcore-security-users.h>

uint32_t GetAccountIdPlaceholder(Context *context, const wchar_t *name)
{
   return context->getPlaceholderValueAsUInt32(name, UNREADABLE_ACCOUNT_ID);
}

bool GetOwnAccountFromRequest(Context *context, uint32_t *userId, int *status)
{
   *userId = GetAccountIdPlaceholder(context, L"user-id");
   if ((*userId & GROUP_FLAG) != 0)
   {
      context->setErrorResponse("Invalid user ID");
      *status = 400;
      return false;
   }
   if ((*userId != context->getUserId()) && !context->checkSystemAccessRights(SYSTEM_ACCESS_MANAGE_USERS))
   {
      *status = 403;
      return false;
   }
   return true;
}
