// The setter the task scheduler, below the object model, tells an object
// through whether a pending "Maintenance.Enter" task names it.
#include "ovcore-objects-maintenance-scheduled.h"

#include "ovcore-kernel-scheduler.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-netobj.h"

static void SetObjectMaintenanceScheduled(uint32_t objectId, bool scheduled)
{
   std::shared_ptr<NetObj> object = FindObjectById(objectId);
   if (object != nullptr)
      object->setMaintenanceScheduled(scheduled);
}

void InstallMaintenanceScheduledSetter()
{
   SetMaintenanceScheduledSetter(SetObjectMaintenanceScheduled);
}
