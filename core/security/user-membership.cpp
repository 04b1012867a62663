#include "ovcore-security-users.h"

#include <ovtext.h>

#include <cwchar>

bool CheckUserMembership(uint32_t, uint32_t groupId)
{
   return groupId == GROUP_EVERYONE;
}

uint64_t GetEffectiveSystemRights(uint32_t userId)
{
   return (userId == 0) ? UINT64_MAX : 0;
}

const wchar_t *ResolveUserId(uint32_t id, wchar_t *buffer, bool noFail)
{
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
