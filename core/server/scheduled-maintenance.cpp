// Scheduled entry into and exit from maintenance mode ("Maintenance.Enter",
// "Maintenance.Leave"). The task's user needs the maintenance right on the
// object when the task runs, not only when it was scheduled. An entry task
// may carry a duration in minutes as its data: the exit is then scheduled
// as a one-time system task.
#include "../kernel/scheduler-internal.h"
#include "server-internal.h"

#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-netobj.h>
#include <ovcore-objects-lookup.h>
#include <ovcore-kernel-scheduler.h>
#include <ovcore-security.h>
#include <ovlog.h>

#include <cwctype>

static const wchar_t DEBUG_TAG[] = L"obj.maint";

// Minutes above 0 written as a decimal number and nothing else; 0 for
// anything else.
static uint32_t ParseDuration(const wchar_t *text)
{
   if (!iswdigit(text[0]))
      return 0;
   wchar_t *end;
   unsigned long minutes = wcstoul(text, &end, 10);
   return ((*end == 0) && (minutes <= UINT32_MAX)) ? static_cast<uint32_t>(minutes) : 0;
}

static void ScheduleExit(const ScheduledTaskParameters &parameters, const NetObj &object)
{
   const wchar_t *data = parameters.m_persistentData;
   if ((data == nullptr) || (data[0] == 0))
      return;
   uint32_t minutes = ParseDuration(data);
   if (minutes == 0)
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"ScheduledMaintenance: invalid maintenance duration \"%ls\" for object %ls [%u]", data,
                      object.getName(), object.getId());
      return;
   }
   AddOneTimeScheduledTask(L"Maintenance.Leave", SchedulerNow() + static_cast<time_t>(minutes) * 60, nullptr, nullptr, parameters.m_userId,
                           object.getId(), SYSTEM_ACCESS_FULL, parameters.m_comments, nullptr, true);
   ovlog_debug_tag(DEBUG_TAG, 5, L"ScheduledMaintenance: scheduled automatic maintenance exit for object %ls [%u] in %u minutes",
                   object.getName(), object.getId(), minutes);
}

static void EnterMaintenance(const ScheduledTaskParameters &parameters, NetObj &object)
{
   if (object.isDataCollectionTarget() && object.isInMaintenanceMode())
   {
      ovlog_debug_tag(DEBUG_TAG, 4,
                      L"ScheduledMaintenance: object %ls [%u] is already in maintenance mode, scheduled maintenance entry ignored",
                      object.getName(), object.getId());
      return;
   }
   object.enterMaintenanceMode(parameters.m_userId, parameters.m_comments);
   WriteAuditLog(L"OBJECTS", true, parameters.m_userId, nullptr, 0, object.getId(), L"Scheduled maintenance mode enter for object %ls [%u]",
                 object.getName(), object.getId());
   ScheduleExit(parameters, object);
}

static void LeaveMaintenance(const ScheduledTaskParameters &parameters, NetObj &object)
{
   if (object.isDataCollectionTarget() && !object.isInMaintenanceMode())
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"ScheduledMaintenance: object %ls [%u] is not in maintenance mode, scheduled maintenance exit ignored",
                      object.getName(), object.getId());
      return;
   }
   object.leaveMaintenanceMode(parameters.m_userId);
   WriteAuditLog(L"OBJECTS", true, parameters.m_userId, nullptr, 0, object.getId(), L"Scheduled maintenance mode exit for object %ls [%u]",
                 object.getName(), object.getId());
}

void ScheduledMaintenanceHandler(const std::shared_ptr<ScheduledTaskParameters> &parameters, bool enter)
{
   std::shared_ptr<NetObj> object = FindObjectById(parameters->m_objectId);
   if (object == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"ScheduledMaintenance: object [%u] not found", parameters->m_objectId);
      return;
   }
   if (!object->checkAccessRights(parameters->m_userId, OBJECT_ACCESS_MAINTENANCE))
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"ScheduledMaintenance: Access to object %ls [%u] denied", object->getName(), object->getId());
      WriteAuditLog(L"OBJECTS", false, parameters->m_userId, nullptr, 0, object->getId(),
                    L"Access denied on scheduled maintenance mode %ls for object %ls [%u]", enter ? L"enter" : L"exit", object->getName(),
                    object->getId());
      return;
   }
   if (enter)
      EnterMaintenance(*parameters, *object);
   else
      LeaveMaintenance(*parameters, *object);
}
