// The three task lists and the operations that add, find and count tasks;
// their rows are written while the list lock is held, so list and table
// change together or not at all.
#include "scheduler-internal.h"

#include <ovcore-kernel-ha.h>
#include <ovdb.h>
#include <ovlog.h>
#include <ovrcc.h>

#include <jansson.h>

#include <atomic>

// Holds the scheduled tasks in memory alongside their rows in scheduled_tasks. Adding a task
// checks rights, draws an id from a shared counter, writes the row and only then links the task
// into its list. LoadScheduledTasks first sets that counter from the table, so it has to succeed
// before new tasks are added. Searches and counts walk the lists under their locks. Successful
// additions, loading and unloading end by refreshing the maintenance flags, after the list locks
// are released.
ObjectArray<ScheduledTask> g_recurrentTasks(64, 64, Ownership::True);
Mutex g_recurrentTasksLock;
ObjectArray<ScheduledTask> g_oneTimeTasks(64, 64, Ownership::True);
ObjectArray<ScheduledTask> g_completedOneTimeTasks(64, 64, Ownership::True);
Mutex g_oneTimeTasksLock;

// Atomic because tasks draw their ids before the list lock is taken, so two threads may do so at
// once.
static std::atomic<uint64_t> s_lastScheduledTaskId{0};

static void SetScheduledTaskIdBase(uint64_t lastId)
{
   s_lastScheduledTaskId = lastId;
}

// Returns the raised value, so the first id after a base of 40 is 41. An id whose task then fails
// to save is not given out again.
uint64_t CreateScheduledTaskId()
{
   return ++s_lastScheduledTaskId;
}

static int CompareExecutionTime(const ScheduledTask *a, const ScheduledTask *b)
{
   time_t ta = a->getScheduledExecutionTime();
   time_t tb = b->getScheduledExecutionTime();
   // Compared rather than subtracted, since a difference of two time_t values may not fit into an
   // int.
   return (ta < tb) ? -1 : ((ta > tb) ? 1 : 0);
}

void InsertOneTimeTask(ScheduledTask *task)
{
   time_t t = task->getScheduledExecutionTime();
   // A task due last, or at the same time as the last one, is appended without a search. This also
   // covers the empty list, where last() must not be used.
   if (g_oneTimeTasks.isEmpty() || (t >= g_oneTimeTasks.last()->getScheduledExecutionTime()))
   {
      g_oneTimeTasks.add(task);
      return;
   }
   // The loop is sure to find a place, because the last task is due later than t. With tasks at
   // 100, 200 and 300, a task for 250 goes in at index 2.
   for (int i = 0; i < g_oneTimeTasks.size(); i++)
   {
      if (g_oneTimeTasks.get(i)->getScheduledExecutionTime() >= t)
      {
         g_oneTimeTasks.insert(i, task);
         return;
      }
   }
}

// Needed after loading and after a change of time in place; single additions keep the order
// through InsertOneTimeTask. The caller holds g_oneTimeTasksLock.
void SortOneTimeTasks()
{
   g_oneTimeTasks.sort(CompareExecutionTime);
}

static bool HasAnyTaskRight(uint64_t systemRights)
{
   // Any one of the three rights is enough.
   return (systemRights & (SYSTEM_ACCESS_OTHER_USERS_TASKS | SYSTEM_ACCESS_OWN_TASKS | SYSTEM_ACCESS_ALL_TASKS)) != 0;
}

// Takes over the transient data whatever the outcome.
static uint32_t CheckAddAccess(const wchar_t *handlerId, uint32_t userId, uint32_t objectId, uint64_t systemRights, bool systemTask,
                               ScheduledTaskTransientData *transientData)
{
   uint32_t rcc = RCC_ACCESS_DENIED;
   // System tasks skip the handler check but still need one of the task rights. Access is denied
   // unless this line says otherwise.
   if (HasAnyTaskRight(systemRights))
      rcc = systemTask ? RCC_SUCCESS : CheckScheduledTaskAccess(handlerId, userId, objectId, systemRights);
   if (rcc != RCC_SUCCESS)
      delete transientData;
   return rcc;
}

// A null schedule makes the task one-time, any other recurrent. Callers adding a recurrent task
// must therefore pass a non-null string.
static ScheduledTask::Fields NewTaskFields(const wchar_t *handlerId, const wchar_t *schedule, time_t executionTime,
                                           std::shared_ptr<ScheduledTaskParameters> parameters, bool systemTask)
{
   ScheduledTask::Fields fields;
   fields.handlerId = (handlerId != nullptr) ? handlerId : L"";
   fields.schedule = (schedule != nullptr) ? schedule : L"";
   fields.scheduledExecutionTime = executionTime;
   fields.recurrent = (schedule != nullptr);
   fields.flags = systemTask ? SCHEDULED_TASK_SYSTEM : 0;
   fields.parameters = std::move(parameters);
   return fields;
}

// Leaves the maintenance flags to the caller, who may hold the list lock.
static uint32_t AddRecurrentTask(const wchar_t *handlerId, const wchar_t *schedule, const wchar_t *persistentData,
                                 ScheduledTaskTransientData *transientData, uint32_t userId, uint32_t objectId, uint64_t systemRights,
                                 const wchar_t *comments, const wchar_t *taskKey, bool systemTask)
{
   uint32_t rcc = CheckAddAccess(handlerId, userId, objectId, systemRights, systemTask, transientData);
   if (rcc != RCC_SUCCESS)
      return rcc;
   ovlog_debug_tag(SCHEDULER_DEBUG_TAG, 7, L"AddSchedule: Add recurrent task %ls, %ls, %ls", handlerId, schedule,
                   (persistentData != nullptr) ? persistentData : L"");
   // From here the parameters hold the transient data, so the failure path below does not delete
   // it separately.
   auto parameters = std::make_shared<ScheduledTaskParameters>(taskKey, userId, objectId, persistentData, transientData, comments);
   // Execution time 0 is a placeholder, as a recurrent task runs by its schedule. The null
   // schedule is replaced so that NewTaskFields still sees a recurrent task.
   auto task = new ScheduledTask(CreateScheduledTaskId(),
                                 NewTaskFields(handlerId, (schedule != nullptr) ? schedule : L"", 0, std::move(parameters), systemTask));

   LockGuardT<Mutex> guard(g_recurrentTasksLock);
   // Saved before it is linked: when the insert fails, no other thread has seen the task and it
   // can simply be deleted.
   if (!task->saveToDatabase(true))
   {
      delete task;
      return RCC_DB_FAILURE;
   }
   g_recurrentTasks.add(task);
   return RCC_SUCCESS;
}

uint32_t AddRecurrentScheduledTask(const wchar_t *handlerId, const wchar_t *schedule, const wchar_t *persistentData,
                                   ScheduledTaskTransientData *transientData, uint32_t userId, uint32_t objectId, uint64_t systemRights,
                                   const wchar_t *comments, const wchar_t *taskKey, bool systemTask)
{
   uint32_t rcc =
       AddRecurrentTask(handlerId, schedule, persistentData, transientData, userId, objectId, systemRights, comments, taskKey, systemTask);
   // AddRecurrentTask has released the list lock by now, as the flag update requires.
   if (rcc == RCC_SUCCESS)
      UpdateMaintenanceScheduledFlags();
   return rcc;
}

// Differs from the recurrent path in keeping the list ordered by time, waking the scheduler thread
// and returning the new id. On failure *taskId is left unchanged.
uint32_t AddOneTimeScheduledTask(const wchar_t *handlerId, time_t executionTime, const wchar_t *persistentData,
                                 ScheduledTaskTransientData *transientData, uint32_t userId, uint32_t objectId, uint64_t systemRights,
                                 const wchar_t *comments, const wchar_t *taskKey, bool systemTask, uint64_t *taskId)
{
   uint32_t rcc = CheckAddAccess(handlerId, userId, objectId, systemRights, systemTask, transientData);
   if (rcc != RCC_SUCCESS)
      return rcc;
   ovlog_debug_tag(SCHEDULER_DEBUG_TAG, 5, L"AddOneTimeAction: Add one time schedule %ls, %lld, %ls", handlerId,
                   static_cast<long long>(executionTime), (persistentData != nullptr) ? persistentData : L"");
   auto parameters = std::make_shared<ScheduledTaskParameters>(taskKey, userId, objectId, persistentData, transientData, comments);
   auto task =
       new ScheduledTask(CreateScheduledTaskId(), NewTaskFields(handlerId, nullptr, executionTime, std::move(parameters), systemTask));

   {
      LockGuardT<Mutex> guard(g_oneTimeTasksLock);
      if (!task->saveToDatabase(true))
      {
         delete task;
         return RCC_DB_FAILURE;
      }
      // Read while the lock is held: once it is released, another thread may run or delete the
      // task, and the pointer must not be used any more.
      if (taskId != nullptr)
         *taskId = task->getId();
      InsertOneTimeTask(task);
   }
   // The new task may be due before the one the thread is waiting for, so the thread has to
   // compute its wait again.
   g_oneTimeSchedulerWakeup.set();
   UpdateMaintenanceScheduledFlags();
   return RCC_SUCCESS;
}

// 1 when the table holds a recurrent task of the handler, 0 when it does
// not, -1 when it cannot be read.
static int StoredRecurrentTaskExists(const wchar_t *handlerId)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   // Stays -1 if either the prepare or the select fails, so that a database error is not taken for
   // "no such task".
   int exists = -1;
   db_statement_t *stmt = DBPrepare(hdb, L"SELECT count(*) FROM scheduled_tasks WHERE taskId=? AND schedule<>''");
   if (stmt != nullptr)
   {
      DBBind(stmt, 1, DB_SQLTYPE_VARCHAR, handlerId, DB_BIND_STATIC);
      db_result_t *result = DBSelectPrepared(stmt);
      if (result != nullptr)
      {
         exists = (DBGetFieldInt64(result, 0, 0) > 0) ? 1 : 0;
         DBFreeResult(result);
      }
      DBFreeStatement(stmt);
   }
   DBConnectionPoolReleaseConnection(hdb);
   return exists;
}

// The table decides, not the list: a list that a failed load left empty
// would otherwise have the task added a second time.
uint32_t AddUniqueRecurrentScheduledTask(const wchar_t *handlerId, const wchar_t *schedule, const wchar_t *persistentData,
                                         ScheduledTaskTransientData *transientData, uint32_t userId, uint32_t objectId,
                                         uint64_t systemRights, const wchar_t *comments, const wchar_t *taskKey, bool systemTask)
{
   uint32_t rcc;
   {
      // Held from the search to the insertion, so two callers cannot both find the task missing
      // and add it twice. The functions called below take the same lock again, so this relies on
      // Mutex letting its holder re-enter.
      LockGuardT<Mutex> guard(g_recurrentTasksLock);
      // Searching recurrent tasks only also keeps the call from taking the one-time lock while
      // this one is held.
      ScheduledTask *task = FindScheduledTaskByHandlerId(handlerId, true);
      if (task != nullptr)
      {
         // The existing task keeps its own parameters, so the data passed in is not needed; this
         // function has taken it over and must free it.
         delete transientData;
         if (!systemTask || task->isSystem())
            return RCC_SUCCESS;
         // An existing user task is turned into a system task when the caller asks for one; its
         // schedule and other values stay as they are.
         task->setFlag(SCHEDULED_TASK_SYSTEM);
         return task->saveToDatabase(false) ? RCC_SUCCESS : RCC_DB_FAILURE;
      }
      // Reached only when the list has no such task. A stored row (1) counts as success without
      // adding anything, while an unreadable table (-1) refuses the addition, as a duplicate could
      // not be ruled out.
      int stored = StoredRecurrentTaskExists(handlerId);
      if (stored != 0)
      {
         delete transientData;
         return (stored > 0) ? RCC_SUCCESS : RCC_DB_FAILURE;
      }
      // The inner function is used because AddRecurrentScheduledTask would refresh the maintenance
      // flags while the lock is still held.
      rcc = AddRecurrentTask(handlerId, schedule, persistentData, transientData, userId, objectId, systemRights, comments, taskKey,
                             systemTask);
   }
   if (rcc == RCC_SUCCESS)
      UpdateMaintenanceScheduledFlags();
   return rcc;
}

static ScheduledTask *FindInList(const ObjectArray<ScheduledTask> &list, const wchar_t *handlerId)
{
   return list.findElement([handlerId](ScheduledTask *t) { return t->getTaskHandlerId().equals(handlerId); });
}

// Returns the first match, with recurrent tasks before pending ones and pending before completed.
// The lists keep ownership; AddUniqueRecurrentScheduledTask holds the recurrent lock around its
// call, so the task cannot be removed while it is in use.
ScheduledTask *FindScheduledTaskByHandlerId(const wchar_t *handlerId, bool recurrentOnly)
{
   {
      LockGuardT<Mutex> guard(g_recurrentTasksLock);
      ScheduledTask *task = FindInList(g_recurrentTasks, handlerId);
      // The inner block ends the recurrent lock before the one-time lock is taken.
      if ((task != nullptr) || recurrentOnly)
         return task;
   }
   LockGuardT<Mutex> guard(g_oneTimeTasksLock);
   ScheduledTask *task = FindInList(g_oneTimeTasks, handlerId);
   return (task != nullptr) ? task : FindInList(g_completedOneTimeTasks, handlerId);
}

static int CountByKey(const ObjectArray<ScheduledTask> &list, const String &taskKey)
{
   int count = 0;
   for (const ScheduledTask *task : list)
      if (task->getTaskKey().equals(taskKey))
         count++;
   return count;
}

// The lists are counted under two locks taken one after the other, so the sum is not a snapshot of
// a single moment if tasks change in between.
int CountScheduledTasksByKey(const wchar_t *taskKey)
{
   String key((taskKey != nullptr) ? taskKey : L"");
   int count;
   {
      LockGuardT<Mutex> guard(g_oneTimeTasksLock);
      count = CountByKey(g_oneTimeTasks, key) + CountByKey(g_completedOneTimeTasks, key);
   }
   LockGuardT<Mutex> guard(g_recurrentTasksLock);
   return count + CountByKey(g_recurrentTasks, key);
}

// An unknown id gives false. The completed list is not searched, so a task found there also gives
// false.
bool IsScheduledTaskRunning(uint64_t taskId)
{
   auto byId = [taskId](ScheduledTask *t) { return t->getId() == taskId; };
   {
      LockGuardT<Mutex> guard(g_oneTimeTasksLock);
      ScheduledTask *task = g_oneTimeTasks.findElement(byId);
      if (task != nullptr)
         return task->isRunning();
   }
   LockGuardT<Mutex> guard(g_recurrentTasksLock);
   ScheduledTask *task = g_recurrentTasks.findElement(byId);
   return (task != nullptr) && task->isRunning();
}

static void AppendVisibleTasks(json_t *array, const ObjectArray<ScheduledTask> &list, uint32_t userId, uint64_t systemRights,
                               ScheduledTaskFilter filter, void *context)
{
   // The access test comes first, so the filter is not shown tasks that the user may not see. A
   // null filter accepts every visible task.
   for (const ScheduledTask *task : list)
      if (task->canAccess(userId, systemRights) && ((filter == nullptr) || filter(task, context)))
         json_array_append_new(array, task->toJson());
}

// Returns a new array that the caller must release: pending tasks first, then completed, then
// recurrent ones. The filter runs under a list lock, so it must not call anything that takes the
// other one.
json_t *GetScheduledTasks(uint32_t userId, uint64_t systemRights, ScheduledTaskFilter filter, void *context)
{
   json_t *array = json_array();
   {
      LockGuardT<Mutex> guard(g_oneTimeTasksLock);
      AppendVisibleTasks(array, g_oneTimeTasks, userId, systemRights, filter, context);
      AppendVisibleTasks(array, g_completedOneTimeTasks, userId, systemRights, filter, context);
   }
   LockGuardT<Mutex> guard(g_recurrentTasksLock);
   AppendVisibleTasks(array, g_recurrentTasks, userId, systemRights, filter, context);
   return array;
}

static bool ReadLastTaskId(db_handle_t *hdb)
{
   db_result_t *result = DBSelect(hdb, L"SELECT max(id) FROM scheduled_tasks");
   if (result == nullptr)
      return false;
   uint64_t maxId = (DBGetNumRows(result) > 0) ? DBGetFieldUInt64(result, 0, 0) : 0;
   DBFreeResult(result);
   // New ids start above both the stored ones and the gap: with a highest id of 40 and a gap of
   // 100, the next task gets 141.
   SetScheduledTaskIdBase(maxId + HAGetRecordIdGap());
   return true;
}

// Hands the task over to the list that fits its flags. Pending tasks are simply appended in row
// order, so the caller must sort once all rows are placed.
static void PlaceLoadedTask(ScheduledTask *task)
{
   if (task->isRecurrent())
   {
      ovlog_debug_tag(SCHEDULER_DEBUG_TAG, 7, L"InitializeTaskScheduler: added recurrent task %llu at %ls",
                      static_cast<unsigned long long>(task->getId()), task->getSchedule().cstr());
      g_recurrentTasks.add(task);
      return;
   }
   ovlog_debug_tag(SCHEDULER_DEBUG_TAG, 7, L"InitializeTaskScheduler: added one time task [%llu] at %lld",
                   static_cast<unsigned long long>(task->getId()), static_cast<long long>(task->getScheduledExecutionTime()));
   if (task->isCompleted())
      g_completedOneTimeTasks.add(task);
   else
      g_oneTimeTasks.add(task);
}

// Tasks are added to whatever the lists already hold, so loading again has to follow
// UnloadScheduledTasks. If either query fails, the lists are left as they were.
bool LoadScheduledTasks()
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   // The second query is skipped when the highest id cannot be read, because tasks created later
   // could then reuse stored ids.
   db_result_t *result = ReadLastTaskId(hdb)
                             ? DBSelect(hdb, L"SELECT id,taskId,schedule,params,execution_time,last_execution_time,flags,owner,object_id,"
                                             L"comments,task_key FROM scheduled_tasks")
                             : nullptr;
   if (result == nullptr)
   {
      DBConnectionPoolReleaseConnection(hdb);
      ovlog_write_tag(OVLOG_ERROR, SCHEDULER_DEBUG_TAG, L"Cannot load scheduled tasks from database");
      return false;
   }
   {
      LockGuardT<Mutex> oneTimeGuard(g_oneTimeTasksLock);
      LockGuardT<Mutex> recurrentGuard(g_recurrentTasksLock);
      int count = DBGetNumRows(result);
      for (int row = 0; row < count; row++)
         PlaceLoadedTask(ScheduledTask::createFromRow(result, row));
      // The query asks for no order, while the pending list must run from the earliest task to the
      // latest.
      SortOneTimeTasks();
   }
   DBFreeResult(result);
   DBConnectionPoolReleaseConnection(hdb);
   UpdateMaintenanceScheduledFlags();
   return true;
}

// Clearing the owning lists destroys the tasks, so no pointer to one may be in use. The id counter
// keeps its value.
void UnloadScheduledTasks()
{
   {
      LockGuardT<Mutex> guard(g_oneTimeTasksLock);
      g_oneTimeTasks.clear();
      g_completedOneTimeTasks.clear();
   }
   {
      LockGuardT<Mutex> guard(g_recurrentTasksLock);
      g_recurrentTasks.clear();
   }
   // With the lists empty, no task names an object any more, so this clears the remaining flags.
   UpdateMaintenanceScheduledFlags();
}
