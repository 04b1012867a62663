// The scheduler threads: "Scheduler/A" starts one-time tasks when they are
// due, "Scheduler/R" starts recurrent tasks at each minute their schedule
// matches; handlers run on the pool "SCHEDULER", which also deletes
// completed one-time tasks once their retention time has passed.
#include "scheduler-internal.h"

#include <ovcore-kernel-client-notifications.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-kernel-ha.h>
#include <ovcore-kernel-startup-completion.h>
#include <ovcore-kernel-watchdog.h>
#include <ovlog.h>
#include <ovshutdown.h>
#include <ovsrvflags.h>
#include <ovthread.h>
#include <ovthreadpool.h>

#include <algorithm>
#include <atomic>

static constexpr uint32_t MAX_ONE_TIME_SLEEP = 3600;
static constexpr uint32_t EXPIRY_CHECK_INTERVAL_MS = 3600000;
static constexpr uint32_t RUNNING_TASK_RECHECK_SECONDS = 10;

Condition g_oneTimeSchedulerWakeup(false);
ThreadPool *g_schedulerThreadPool = nullptr;

static THREAD s_oneTimeScheduler = INVALID_THREAD_HANDLE;
static THREAD s_recurrentScheduler = INVALID_THREAD_HANDLE;

static std::atomic<time_t (*)()> s_clock{nullptr};

time_t SchedulerNow()
{
   time_t (*clock)() = s_clock.load();
   return (clock != nullptr) ? clock() : time(nullptr);
}

void SetSchedulerClock(time_t (*clock)())
{
   s_clock = clock;
}

static void ExecuteScheduledTask(ScheduledTask *task, ScheduledTaskHandler handler)
{
   if (!task->isRecurrent())
   {
      time_t now = SchedulerNow();
      time_t planned = task->getScheduledExecutionTime();
      if (now != planned)
         ovlog_debug_tag(SCHEDULER_DEBUG_TAG, 6, L"Scheduled task [%llu] execution delayed by %u seconds",
                         static_cast<unsigned long long>(task->getId()), static_cast<uint32_t>(now - planned));
   }
   NotifyClientSessions(29, 0);
   handler(task->getParameters());
   ovlog_debug_tag(SCHEDULER_DEBUG_TAG, 6, L"Scheduled task [%llu] execution completed", static_cast<unsigned long long>(task->getId()));

   bool recurrent;
   bool saved;
   {
      LockGuardT<ScheduledTask> guard(*task);
      ScheduledTask::Fields fields = task->getFields();
      fields.lastExecutionTime = SchedulerNow();
      fields.flags = (fields.flags & ~SCHEDULED_TASK_RUNNING) | SCHEDULED_TASK_COMPLETED;
      recurrent = fields.recurrent;
      task->setFields(std::move(fields));
      saved = task->saveToDatabase(false);
   }
   if (recurrent)
      return;

   // A system task whose row cannot be deleted now goes the way of other
   // completed tasks, so the expiry deletes it later; so does one whose row
   // the database just refused, rather than make a stop wait for it twice.
   {
      LockGuardT<Mutex> guard(g_oneTimeTasksLock);
      int index = g_oneTimeTasks.indexOf(task);
      if (index == -1)
         return;
      if (task->isSystem() && saved && DeleteScheduledTaskRow(task->getId()))
      {
         g_oneTimeTasks.remove(index);
      }
      else
      {
         g_oneTimeTasks.unlink(index);
         g_completedOneTimeTasks.add(task);
      }
   }
   UpdateMaintenanceScheduledFlags();
}

static void StartExecution(ScheduledTask *task, ScheduledTaskHandler handler)
{
   LockGuardT<ScheduledTask> guard(*task);
   if (task->isRunning() || (task->isCompleted() && !task->isRecurrent()))
   {
      ovlog_write_tag(OVLOG_WARNING, SCHEDULER_DEBUG_TAG,
                      L"Internal error - attempt to start execution of already running or completed scheduled task %ls [%llu]",
                      task->getTaskHandlerId().cstr(), static_cast<unsigned long long>(task->getId()));
      return;
   }
   task->setFlag(SCHEDULED_TASK_RUNNING);
   ThreadPoolExecute(g_schedulerThreadPool, ExecuteScheduledTask, task, handler);
}

static void DoNothing(const std::shared_ptr<ScheduledTaskParameters> &) {}

// A one-time task without a registered handler waits for its handler (a
// module that registers it may be loaded later) rather than being marked as
// run when nothing ran.
uint32_t RunOneTimeSchedulerPass()
{
   LockGuardT<Mutex> guard(g_oneTimeTasksLock);
   time_t now = SchedulerNow();
   for (ScheduledTask *task : g_oneTimeTasks)
   {
      if (task->getFlags() & (SCHEDULED_TASK_DISABLED | SCHEDULED_TASK_RUNNING | SCHEDULED_TASK_COMPLETED))
         continue;
      time_t executionTime = task->getScheduledExecutionTime();
      if (executionTime > now)
         return static_cast<uint32_t>(std::min<time_t>(executionTime - now, MAX_ONE_TIME_SLEEP));
      ovlog_debug_tag(SCHEDULER_DEBUG_TAG, 6, L"AdHocScheduler: run scheduled task with id = %llu, execution time = %lld",
                      static_cast<unsigned long long>(task->getId()), static_cast<long long>(executionTime));
      const SchedulerTaskHandler *handler = FindSchedulerTaskHandler(task->getTaskHandlerId());
      if (handler == nullptr)
      {
         ovlog_debug_tag(SCHEDULER_DEBUG_TAG, 3, L"AdHocScheduler: task handler \"%ls\" not registered, task [%llu] stays pending",
                         task->getTaskHandlerId().cstr(), static_cast<unsigned long long>(task->getId()));
         continue;
      }
      StartExecution(task, handler->handler);
   }
   return MAX_ONE_TIME_SLEEP;
}

void RunRecurrentSchedulerPass()
{
   time_t now = SchedulerNow();
   struct tm localTime;
   localtime_r(&now, &localTime);

   LockGuardT<Mutex> guard(g_recurrentTasksLock);
   for (ScheduledTask *task : g_recurrentTasks)
   {
      if (task->getFlags() & (SCHEDULED_TASK_DISABLED | SCHEDULED_TASK_RUNNING))
         continue;
      SharedString schedule = task->getSchedule();
      if (!MatchSchedule(schedule, localTime))
         continue;
      SharedString handlerId = task->getTaskHandlerId();
      ovlog_debug_tag(SCHEDULER_DEBUG_TAG, 5, L"RecurrentScheduler: starting scheduled task [%llu] with handler \"%ls\" (schedule \"%ls\")",
                      static_cast<unsigned long long>(task->getId()), handlerId.cstr(), schedule.cstr());
      const SchedulerTaskHandler *handler = FindSchedulerTaskHandler(handlerId);
      if (handler == nullptr)
         ovlog_debug_tag(SCHEDULER_DEBUG_TAG, 3, L"RecurrentScheduler: task handler \"%ls\" not registered", handlerId.cstr());
      StartExecution(task, (handler != nullptr) ? handler->handler : DoNothing);
   }
}

static bool MustStop()
{
   return IsServerFlagSet(AF_SHUTDOWN) || HACheckFence();
}

static void OneTimeScheduler()
{
   ThreadSetName("Scheduler/A");
   uint32_t watchdogId = WatchdogAddThread(L"Ad hoc scheduler", 5);
   ovlog_debug_tag(SCHEDULER_DEBUG_TAG, 3, L"Ad hoc scheduler started");
   WaitForServerStartupCompletion();

   uint32_t sleepTime = 1;
   while (true)
   {
      WatchdogStartSleep(watchdogId);
      g_oneTimeSchedulerWakeup.wait(sleepTime * 1000);
      WatchdogNotify(watchdogId);
      if (MustStop())
         break;
      sleepTime = RunOneTimeSchedulerPass();
      ovlog_debug_tag(SCHEDULER_DEBUG_TAG, 6, L"AdHocScheduler: sleeping for %u seconds", sleepTime);
   }
   ovlog_debug_tag(SCHEDULER_DEBUG_TAG, 3, L"Ad hoc scheduler stopped");
}

static void RecurrentScheduler()
{
   ThreadSetName("Scheduler/R");
   uint32_t watchdogId = WatchdogAddThread(L"Recurrent scheduler", 5);
   ovlog_debug_tag(SCHEDULER_DEBUG_TAG, 3, L"Recurrent scheduler started");
   WaitForServerStartupCompletion();

   while (true)
   {
      WatchdogNotify(watchdogId);
      if (HACheckFence())
         break;
      RunRecurrentSchedulerPass();
      WatchdogStartSleep(watchdogId);
      if (SleepAndCheckForShutdown(static_cast<uint32_t>(60 - time(nullptr) % 60)))
         break;
   }
   ovlog_debug_tag(SCHEDULER_DEBUG_TAG, 3, L"Recurrent scheduler stopped");
}

void DeleteScheduledTaskWhenIdle(uint64_t taskId)
{
   while (IsScheduledTaskRunning(taskId))
   {
      if (SleepAndCheckForShutdown(RUNNING_TASK_RECHECK_SECONDS))
         return;
   }
   DeleteScheduledTask(taskId, 0, SYSTEM_ACCESS_FULL, nullptr, nullptr);
}

void ScheduleExpiredTaskDeletion()
{
   time_t retention = static_cast<time_t>(ConfigReadULong(L"Scheduler.TaskRetentionTime", 86400));
   LockGuardT<Mutex> guard(g_oneTimeTasksLock);
   time_t now = SchedulerNow();
   for (ScheduledTask *task : g_completedOneTimeTasks)
   {
      if (!task->isCompleted())
         continue;
      time_t expiry = task->getLastExecutionTime() + retention;
      if (expiry >= now + 3600)
         continue;
      ovlog_debug_tag(SCHEDULER_DEBUG_TAG, 6, L"DeleteExpiredTasks: scheduling delete for task [%llu]",
                      static_cast<unsigned long long>(task->getId()));
      uint32_t delayMs = static_cast<uint32_t>((std::max(expiry, now) - now) * 1000);
      ThreadPoolScheduleRelative(g_schedulerThreadPool, delayMs, DeleteScheduledTaskWhenIdle, task->getId());
   }
}

static void DeleteExpiredTasks()
{
   ScheduleExpiredTaskDeletion();
   ThreadPoolScheduleRelative(g_schedulerThreadPool, EXPIRY_CHECK_INTERVAL_MS, DeleteExpiredTasks);
}

bool InitializeTaskScheduler()
{
   // Schedulers running on lists a failed load left empty would run none of
   // the stored tasks, and the built-in ones would be added again.
   if (!LoadScheduledTasks())
      return false;
   g_schedulerThreadPool = ThreadPoolCreate(L"SCHEDULER", ConfigReadInt(L"ThreadPool.Scheduler.BaseSize", 1),
                                            ConfigReadInt(L"ThreadPool.Scheduler.MaxSize", 64));
   s_oneTimeScheduler = ThreadCreateEx(OneTimeScheduler);
   s_recurrentScheduler = ThreadCreateEx(RecurrentScheduler);
   ThreadPoolExecute(g_schedulerThreadPool, DeleteExpiredTasks);
   return true;
}

void ShutdownTaskScheduler()
{
   if (g_schedulerThreadPool == nullptr)
      return;
   g_oneTimeSchedulerWakeup.set();
   ThreadJoin(s_oneTimeScheduler);
   ThreadJoin(s_recurrentScheduler);
   s_oneTimeScheduler = INVALID_THREAD_HANDLE;
   s_recurrentScheduler = INVALID_THREAD_HANDLE;
   ThreadPoolDestroy(g_schedulerThreadPool);
   g_schedulerThreadPool = nullptr;
}
