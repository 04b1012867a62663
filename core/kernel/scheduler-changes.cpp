// Changing and deleting tasks. A change is written to the row before the
// caller hears of success; when the database refuses it the task keeps its
// old values and the caller gets RCC_DB_FAILURE.
#include "scheduler-internal.h"

#include <ovcore-kernel-client-notifications.h>
#include <ovdb.h>
#include <ovlog.h>
#include <ovrcc.h>
#include <ovthreadpool.h>

#include <vector>

namespace
{
// The new values of one update; the transient data is taken over by the
// first task the update applies to, or dropped.
struct TaskUpdate
{
   // Null is accepted and stored as an empty string. The plain pointers here are borrowed from the
   // arguments of the update call, so a TaskUpdate must not outlive that call.
   const wchar_t *handlerId;
   const wchar_t *schedule; // null for a one-time task
   // Used for one-time tasks; the recurrent update passes 0 and UpdatedFields keeps the task's
   // present time instead.
   time_t executionTime;
   const wchar_t *persistentData;
   std::unique_ptr<ScheduledTaskTransientData> transientData;
   const wchar_t *comments;
   uint32_t userId;
   uint32_t objectId;
   uint64_t systemRights;
   bool disabled;
   // Skips checkUpdateAccess, but canAccess still applies.
   bool systemCall;
};

// A change of kind counts as a change of time. A one-time task due at 1000 is not retimed by an
// update to 1000 but is by one to 2000; a recurrent task that becomes one-time is retimed whatever
// the time given.
bool IsRetimed(const ScheduledTask::Fields &current, const TaskUpdate &u)
{
   if (u.schedule == nullptr)
      return current.recurrent || (current.scheduledExecutionTime != u.executionTime);
   return !current.recurrent || !current.schedule.equals(u.schedule);
}

// Builds a full replacement with a new parameters object instead of editing the old one, so the
// copy in current still holds the old parameters if ApplyUpdate has to put them back.
ScheduledTask::Fields UpdatedFields(const ScheduledTask::Fields &current, TaskUpdate &u)
{
   ScheduledTask::Fields fields;
   fields.handlerId = (u.handlerId != nullptr) ? u.handlerId : L"";
   fields.recurrent = (u.schedule != nullptr);
   fields.schedule = fields.recurrent ? u.schedule : L"";
   fields.scheduledExecutionTime = fields.recurrent ? current.scheduledExecutionTime : u.executionTime;
   fields.lastExecutionTime = current.lastExecutionTime;
   // Only the completed, running and system flags survive; the disabled flag follows the update
   // alone. Updating a disabled, running task with disabled=false therefore leaves it running and
   // enabled.
   fields.flags = (current.flags & (SCHEDULED_TASK_COMPLETED | SCHEDULED_TASK_RUNNING | SCHEDULED_TASK_SYSTEM)) |
                  (u.disabled ? SCHEDULED_TASK_DISABLED : 0);
   // The task key is carried over, as an update has no way to change it. After release() the
   // update holds no transient data, so the new parameters are its sole holder.
   fields.parameters = std::make_shared<ScheduledTaskParameters>(current.parameters->m_taskKey, u.userId, u.objectId, u.persistentData,
                                                                 u.transientData.release(), u.comments);
   return fields;
}

// The task's lock is held throughout so the execution state cannot change
// between the copy that a failed save restores and the save itself.
uint32_t ApplyUpdate(ScheduledTask *task, TaskUpdate &u)
{
   // A refusal here or below leaves the task untouched, and the transient data is freed together
   // with the update.
   if (!task->canAccess(u.userId, u.systemRights))
      return RCC_ACCESS_DENIED;
   LockGuardT<ScheduledTask> guard(*task);
   ScheduledTask::Fields current = task->getFields();
   if (!u.systemCall)
   {
      // IsRetimed compares with the values from before the update, so this check has to come
      // before setFields.
      uint32_t rcc = task->checkUpdateAccess(u.handlerId, u.objectId, IsRetimed(current, u), u.userId, u.systemRights);
      if (rcc != RCC_SUCCESS)
         return rcc;
   }
   // saveToDatabase takes no values and writes what the task holds, so the new fields must be in
   // place first. The argument false means that the row already exists; new tasks pass true.
   task->setFields(UpdatedFields(current, u));
   if (task->saveToDatabase(false))
      return RCC_SUCCESS;
   task->setFields(std::move(current));
   return RCC_DB_FAILURE;
}

// Returns null when the id is not in the list. The caller holds that list's lock, which also keeps
// the returned pointer valid.
ScheduledTask *FindById(const ObjectArray<ScheduledTask> &list, uint64_t taskId)
{
   return list.findElement([taskId](ScheduledTask *t) { return t->getId() == taskId; });
}

// Looks in each list in turn under its lock; on success a task found in a
// list of the other kind is unlinked and returned through *moved.
uint32_t UpdateInList(ObjectArray<ScheduledTask> &list, uint64_t taskId, TaskUpdate &u, bool moveOut, ScheduledTask **moved, bool *found)
{
   // *found is set as soon as the id is seen, even if the update is then refused. Callers use it
   // to stop searching, so that a refusal is not replaced by RCC_INVALID_OBJECT_ID from the next
   // list.
   ScheduledTask *task = FindById(list, taskId);
   if (task == nullptr)
      return RCC_INVALID_OBJECT_ID;
   *found = true;
   uint32_t rcc = ApplyUpdate(task, u);
   if ((rcc == RCC_SUCCESS) && moveOut)
   {
      // unlink gives up the task without destroying it, unlike remove. From here *moved is the
      // sole pointer to it, and the caller must add it to a list.
      list.unlink(task);
      *moved = task;
   }
   return rcc;
}
} // namespace

// Searches the recurrent list first, then the pending and the completed one-time tasks. A task
// found among the latter two becomes recurrent and changes lists. The transient data is consumed
// whatever the result.
uint32_t UpdateRecurrentScheduledTask(uint64_t taskId, const wchar_t *handlerId, const wchar_t *schedule, const wchar_t *persistentData,
                                      ScheduledTaskTransientData *transientData, const wchar_t *comments, uint32_t userId,
                                      uint32_t objectId, uint64_t systemRights, bool disabled, bool systemCall)
{
   ovlog_debug_tag(SCHEDULER_DEBUG_TAG, 5, L"UpdateRecurrentScheduledTask: task [%llu]: handler=%ls, schedule=%ls, data=%ls",
                   static_cast<unsigned long long>(taskId), handlerId, schedule, (persistentData != nullptr) ? persistentData : L"");
   // A null schedule becomes an empty string because null in TaskUpdate would turn the task into a
   // one-time one.
   TaskUpdate u{handlerId,
                (schedule != nullptr) ? schedule : L"",
                0,
                persistentData,
                std::unique_ptr<ScheduledTaskTransientData>(transientData),
                comments,
                userId,
                objectId,
                systemRights,
                disabled,
                systemCall};
   bool found = false;
   ScheduledTask *moved = nullptr;
   uint32_t rcc;
   {
      // The block ends this lock before the one-time lock is taken, since the two must not be held
      // together.
      LockGuardT<Mutex> guard(g_recurrentTasksLock);
      rcc = UpdateInList(g_recurrentTasks, taskId, u, false, &moved, &found);
   }
   if (!found)
   {
      LockGuardT<Mutex> guard(g_oneTimeTasksLock);
      // Overwrites the "not found" result of the first search. An id that is in none of the lists
      // ends with RCC_INVALID_OBJECT_ID from the last one.
      rcc = UpdateInList(g_oneTimeTasks, taskId, u, true, &moved, &found);
      if (!found)
         rcc = UpdateInList(g_completedOneTimeTasks, taskId, u, true, &moved, &found);
   }
   if (moved != nullptr)
   {
      LockGuardT<Mutex> guard(g_recurrentTasksLock);
      // Appending is enough, as the recurrent list is not sorted by time.
      g_recurrentTasks.add(moved);
   }
   // Runs after the guards above have ended, because the flag update must be called with no list
   // lock held.
   if (rcc == RCC_SUCCESS)
      UpdateMaintenanceScheduledFlags();
   return rcc;
}

// The counterpart of UpdateRecurrentScheduledTask: it starts with the one-time lists, and a
// recurrent task found last is moved out to the pending one-time list.
uint32_t UpdateOneTimeScheduledTask(uint64_t taskId, const wchar_t *handlerId, time_t executionTime, const wchar_t *persistentData,
                                    ScheduledTaskTransientData *transientData, const wchar_t *comments, uint32_t userId, uint32_t objectId,
                                    uint64_t systemRights, bool disabled, bool systemCall)
{
   ovlog_debug_tag(SCHEDULER_DEBUG_TAG, 5, L"UpdateOneTimeScheduledTask: task [%llu]: handler=%ls, time=%lld, data=%ls",
                   static_cast<unsigned long long>(taskId), handlerId, static_cast<long long>(executionTime),
                   (persistentData != nullptr) ? persistentData : L"");
   // The null in second place is the schedule and marks the update as one-time.
   TaskUpdate u{handlerId, nullptr, executionTime, persistentData, std::unique_ptr<ScheduledTaskTransientData>(transientData),
                comments,  userId,  objectId,      systemRights,   disabled,
                systemCall};
   bool found = false;
   ScheduledTask *moved = nullptr;
   uint32_t rcc;
   {
      LockGuardT<Mutex> guard(g_oneTimeTasksLock);
      rcc = UpdateInList(g_oneTimeTasks, taskId, u, false, &moved, &found);
      // The new time may break the list's order. After a failed update the old time is back, so no
      // sorting is needed then.
      if (found && (rcc == RCC_SUCCESS))
         SortOneTimeTasks();
      if (!found)
         rcc = UpdateInList(g_completedOneTimeTasks, taskId, u, false, &moved, &found);
   }
   if (!found)
   {
      LockGuardT<Mutex> guard(g_recurrentTasksLock);
      rcc = UpdateInList(g_recurrentTasks, taskId, u, true, &moved, &found);
   }
   if (moved != nullptr)
   {
      LockGuardT<Mutex> guard(g_oneTimeTasksLock);
      // InsertOneTimeTask, not add, so that the list stays ordered by execution time.
      InsertOneTimeTask(moved);
   }
   if (rcc == RCC_SUCCESS)
   {
      // The one-time thread may be waiting for up to 3600 seconds, as computed from the old list.
      // Without the wakeup, a task moved to one minute from now could start late.
      g_oneTimeSchedulerWakeup.set();
      UpdateMaintenanceScheduledFlags();
   }
   return rcc;
}

// No connection, a failed prepare and a failed execute all end in the same error line and false.
// Just the row is touched: removing the task from its list is the caller's part, to be done only
// on true.
bool DeleteScheduledTaskRow(uint64_t taskId)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnectionUnlessStopping(TASK_ROW_WAIT_AT_STOP_MS);
   db_statement_t *stmt = (hdb == nullptr) ? nullptr : DBPrepare(hdb, L"DELETE FROM scheduled_tasks WHERE id=?");
   bool success = false;
   if (stmt != nullptr)
   {
      DBBind(stmt, 1, DB_SQLTYPE_BIGINT, taskId);
      success = DBExecute(stmt);
      DBFreeStatement(stmt);
   }
   if (hdb != nullptr)
      DBConnectionPoolReleaseConnection(hdb);
   if (!success)
   {
      ovlog_write_tag(OVLOG_ERROR, SCHEDULER_DEBUG_TAG, L"Cannot delete scheduled task [%llu] from database",
                      static_cast<unsigned long long>(taskId));
      return false;
   }
   NotifyClientSessions(29, 0);
   return true;
}

// The row goes first, so a task whose row stays is kept in memory too.
static uint32_t DeleteFromList(ObjectArray<ScheduledTask> &list, uint64_t taskId, uint32_t userId, uint64_t systemRights, bool checkRunning,
                               SharedString *outHandlerId, uint32_t *outObjectId, bool *found)
{
   ScheduledTask *task = FindById(list, taskId);
   if (task == nullptr)
      return RCC_INVALID_OBJECT_ID;
   *found = true;
   // Both outputs are filled before the access checks, so the caller has them even when the
   // deletion is refused, and before the removal, which destroys the task.
   if (outHandlerId != nullptr)
      *outHandlerId = task->getTaskHandlerId();
   if (outObjectId != nullptr)
      *outObjectId = task->getObjectId();
   if (!task->canAccess(userId, systemRights))
      return RCC_ACCESS_DENIED;
   // Not checked for the completed list, for which DeleteScheduledTask passes false.
   if (checkRunning && task->isRunning())
      return RCC_TASK_RUNNING;
   if (!DeleteScheduledTaskRow(taskId))
      return RCC_DB_FAILURE;
   // The list owns its tasks, so this frees the task; nothing may use the pointer afterwards.
   list.remove(list.indexOf(task));
   return RCC_SUCCESS;
}

// Tries the lists one after another until the id is found; a refusal in one list ends the search.
// The outputs may be null, and stay unset when no list has the task.
uint32_t DeleteScheduledTask(uint64_t taskId, uint32_t userId, uint64_t systemRights, SharedString *outHandlerId, uint32_t *outObjectId)
{
   bool found = false;
   uint32_t rcc;
   {
      LockGuardT<Mutex> guard(g_recurrentTasksLock);
      rcc = DeleteFromList(g_recurrentTasks, taskId, userId, systemRights, true, outHandlerId, outObjectId, &found);
   }
   if (!found)
   {
      LockGuardT<Mutex> guard(g_oneTimeTasksLock);
      rcc = DeleteFromList(g_oneTimeTasks, taskId, userId, systemRights, true, outHandlerId, outObjectId, &found);
      // The thread may be waiting for the very task that has just gone, so it has to work out its
      // next due time again.
      if (found && (rcc == RCC_SUCCESS))
         g_oneTimeSchedulerWakeup.set();
      if (!found)
         rcc = DeleteFromList(g_completedOneTimeTasks, taskId, userId, systemRights, false, outHandlerId, outObjectId, &found);
   }
   if (rcc == RCC_SUCCESS)
   {
      UpdateMaintenanceScheduledFlags();
      ovlog_debug_tag(SCHEDULER_DEBUG_TAG, 5, L"DeleteScheduledTask: task [%llu] removed", static_cast<unsigned long long>(taskId));
   }
   else
      ovlog_debug_tag(SCHEDULER_DEBUG_TAG, 5, L"DeleteScheduledTask: task [%llu] cannot be removed (RCC=%u)",
                      static_cast<unsigned long long>(taskId), rcc);
   return rcc;
}

// A running task is disabled and deleted once its handler returns.
template <typename Match> static int RemoveMatching(ObjectArray<ScheduledTask> &list, Match match)
{
   int removed = 0;
   // The index advances only past tasks that stay. With A, B and C where A and B match, removing A
   // brings B to index 0, which is then looked at next.
   for (int i = 0; i < list.size();)
   {
      ScheduledTask *task = list.get(i);
      if (!match(task))
      {
         i++;
         continue;
      }
      if (task->isRunning())
      {
         ovlog_debug_tag(SCHEDULER_DEBUG_TAG, 4, L"Delete of scheduled task [%llu] delayed because task is still running",
                         static_cast<unsigned long long>(task->getId()));
         task->setFlag(SCHEDULED_TASK_DISABLED);
         // The task's id is passed rather than its pointer, since the task may be gone when the
         // job runs. Without a pool the task is just disabled. Either way it is not counted as
         // removed.
         if (g_schedulerThreadPool != nullptr)
            ThreadPoolExecuteSerialized(g_schedulerThreadPool, L"DeleteTask", DeleteScheduledTaskWhenIdle, task->getId());
         i++;
      }
      else if (DeleteScheduledTaskRow(task->getId()))
      {
         list.remove(i);
         removed++;
      }
      else
      {
         // The row could not be deleted, so the task stays listed and the loop goes on with the
         // next one.
         i++;
      }
   }
   return removed;
}

// Runs the match under each list's lock in turn, so the match must not take a list lock itself.
// Returns how many tasks were removed at once, leaving out running ones whose deletion is delayed.
template <typename Match> static int RemoveFromAllLists(Match match)
{
   int removed;
   {
      LockGuardT<Mutex> guard(g_oneTimeTasksLock);
      removed = RemoveMatching(g_oneTimeTasks, match) + RemoveMatching(g_completedOneTimeTasks, match);
   }
   {
      LockGuardT<Mutex> guard(g_recurrentTasksLock);
      removed += RemoveMatching(g_recurrentTasks, match);
   }
   if (removed > 0)
      UpdateMaintenanceScheduledFlags();
   return removed;
}

// False does not mean that nothing matched: if the matching tasks are all running, their deletion
// is delayed and the count stays 0.
bool DeleteScheduledTaskByHandlerId(const wchar_t *handlerId)
{
   return RemoveFromAllLists([handlerId](const ScheduledTask *t) { return t->getTaskHandlerId().equals(handlerId); }) > 0;
}

int DeleteScheduledTasksByKey(const wchar_t *taskKey)
{
   // Built once before the locks are taken; capturing it by reference is fine because the match is
   // not kept beyond the call.
   String key((taskKey != nullptr) ? taskKey : L"");
   return RemoveFromAllLists([&key](const ScheduledTask *t) { return t->getTaskKey().equals(key); });
}

// With all=false just the system tasks of the object go. For an object with one user task and one
// idle system task, false removes one and true removes both.
int DeleteScheduledTasksByObjectId(uint32_t objectId, bool all)
{
   return RemoveFromAllLists([objectId, all](const ScheduledTask *t) { return (t->getObjectId() == objectId) && (all || t->isSystem()); });
}
