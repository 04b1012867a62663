// A deleted user or group leaves the access lists of alarm categories and policy chains.
#include "ovcore-events-alarm-categories.h"
#include "ovcore-events-policy.h"
#include "ovcore-security-users.h"

static void DropDeletedUserAccess(uint32_t id)
{
   RemoveUserFromAlarmCategories(id);
   EventProcessingPolicy *policy = GetEventProcessingPolicy();
   if (policy != nullptr)
      policy->dropUserAccess(id);
}

static const bool s_alarmAndPolicyCleanupRegistered = (AddUserDeletionHook(DropDeletedUserAccess), true);
