// Who may own an AI operator, and who may name that owner: an operator's
// conversations run with its owner's rights, so naming another user's
// account lends that user's rights and needs the right to manage users.
// The "ai-operator" account is such an account too: without that right a
// user may name it only while its rights lie within the user's own.
#include "ai-operator-instance.h"
#include "ovcore-ai-rights.h"
#include "ovcore-security-system-rights.h"
#include "ovcore-security-users.h"

#include <ovrcc.h>

uint32_t AIOperatorDefaultOwner()
{
   // Resolved again until the account is found.
   static std::mutex lock;
   static uint32_t cached = 0xFFFFFFFF;
   std::lock_guard<std::mutex> guard(lock);
   if (cached == 0xFFFFFFFF)
      cached = ResolveUserName(AI_OPERATOR_ACCOUNT_NAME);
   return cached;
}

uint32_t ValidateAIOperatorOwner(uint32_t owner)
{
   if ((owner == 0) || ((owner & GROUP_FLAG) != 0))
      return RCC_INVALID_USER_ID;
   wchar_t loginName[64];
   uint64_t rights = 0;
   uint32_t rcc = RCC_SUCCESS;
   if (!ValidateUserId(owner, loginName, &rights, &rcc))
      return rcc;
   return ((rights & SYSTEM_ACCESS_AI_ASSISTANT) != 0) ? RCC_SUCCESS : RCC_INVALID_USER_ID;
}

uint32_t CheckAIOperatorOwner(uint32_t owner, uint32_t userId)
{
   if ((owner != userId) && !AIUserHasSystemRight(userId, SYSTEM_ACCESS_MANAGE_USERS) &&
       ((owner != AIOperatorDefaultOwner()) || !AIUserHasSystemRight(userId, GetEffectiveSystemRights(owner))))
      return RCC_ACCESS_DENIED;
   return ValidateAIOperatorOwner(owner);
}
