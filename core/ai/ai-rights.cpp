// System rights of the user an AI service acts for, read from the user
// database at the time of the request so a changed right counts at once.
#include "ovcore-ai-rights.h"
#include "ovcore-security-users.h"

bool AIUserHasSystemRight(uint32_t userId, uint64_t right)
{
   return (userId == 0) || ((GetEffectiveSystemRights(userId) & right) == right);
}
