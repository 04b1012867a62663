// Which objects have maintenance scheduled: those named by a pending,
// enabled "Maintenance.Enter" task. Recomputed from the lists after every
// change to them; only objects whose flag changes are told.
#include "scheduler-internal.h"

#include <atomic>
#include <set>

static Mutex s_maintenanceScheduledLock;
static std::set<uint32_t> s_maintenanceScheduledObjects;

static void CollectMaintenanceEntries(const ObjectArray<ScheduledTask> &list, uint32_t inactiveFlags, std::set<uint32_t> *objectIds)
{
   for (const ScheduledTask *task : list)
      if (((task->getFlags() & inactiveFlags) == 0) && task->getTaskHandlerId().equals(L"Maintenance.Enter"))
         objectIds->insert(task->getObjectId());
}

static std::atomic<MaintenanceScheduledSetter> s_setter{nullptr};

void SetMaintenanceScheduledSetter(MaintenanceScheduledSetter setter)
{
   s_setter.store(setter);
}

static void SetFlag(uint32_t objectId, bool scheduled)
{
   MaintenanceScheduledSetter setter = s_setter.load();
   if (setter != nullptr)
      setter(objectId, scheduled);
}

// The set is collected under its own lock, so two updates running at once
// cannot apply an older collection after a newer one. Callers hold no list
// lock.
void UpdateMaintenanceScheduledFlags()
{
   LockGuardT<Mutex> guard(s_maintenanceScheduledLock);
   std::set<uint32_t> scheduled;
   {
      LockGuardT<Mutex> guard(g_oneTimeTasksLock);
      CollectMaintenanceEntries(g_oneTimeTasks, SCHEDULED_TASK_DISABLED | SCHEDULED_TASK_COMPLETED, &scheduled);
   }
   {
      LockGuardT<Mutex> guard(g_recurrentTasksLock);
      CollectMaintenanceEntries(g_recurrentTasks, SCHEDULED_TASK_DISABLED, &scheduled);
   }

   for (uint32_t objectId : scheduled)
      if (!s_maintenanceScheduledObjects.contains(objectId))
         SetFlag(objectId, true);
   for (uint32_t objectId : s_maintenanceScheduledObjects)
      if (!scheduled.contains(objectId))
         SetFlag(objectId, false);
   s_maintenanceScheduledObjects = std::move(scheduled);
}
