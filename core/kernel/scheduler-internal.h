// What the scheduler's files share: the task lists and their locks, the
// handler registry, the clock, and the single passes of the scheduler
// threads (which the tests drive directly on a clock of their own).
//
// Lock order: a list lock, then a task's lock; the two list locks are never
// held together; no scheduler lock is held while a handler runs.
#pragma once

#include <ovcore-kernel-scheduler.h>
#include <ovarray.h>
#include <ovmutex.h>

class ThreadPool;

#define SCHEDULER_DEBUG_TAG L"scheduler"

// A task's row waits for the database as long as it takes while the server
// runs, but only this long once the stop has begun: a task that ends during
// the stop must not keep the pool "SCHEDULER", and with it the stop,
// waiting on a database that gives no connection.
constexpr uint32_t TASK_ROW_WAIT_AT_STOP_MS = 10000;

struct SchedulerTaskHandler
{
   ScheduledTaskHandler handler;
   uint64_t requiredRights; // 0: only the server itself may schedule it
};

// Recurrent tasks in order of addition.
extern ObjectArray<ScheduledTask> g_recurrentTasks;
extern Mutex g_recurrentTasksLock;
// One-time tasks not yet run, by execution time; and those that ran, until
// they expire. Both under g_oneTimeTasksLock.
extern ObjectArray<ScheduledTask> g_oneTimeTasks;
extern ObjectArray<ScheduledTask> g_completedOneTimeTasks;
extern Mutex g_oneTimeTasksLock;

extern Condition g_oneTimeSchedulerWakeup;
extern ThreadPool *g_schedulerThreadPool;

// A test's own clock for SchedulerNow (null restores the system clock).
void SetSchedulerClock(time_t (*clock)());

// Null when no handler has that id.
const SchedulerTaskHandler *FindSchedulerTaskHandler(const wchar_t *id);

uint64_t CreateScheduledTaskId();
// Puts a one-time task after every task due no later than it. Caller holds
// g_oneTimeTasksLock.
void InsertOneTimeTask(ScheduledTask *task);
void SortOneTimeTasks();
bool DeleteScheduledTaskRow(uint64_t taskId);

// Flags the objects that a pending, enabled "Maintenance.Enter" task names
// and clears the flag of those no task names any more. Called with no list
// lock held, after every change to the lists.
void UpdateMaintenanceScheduledFlags();

// Loads every row of scheduled_tasks into the lists and sets the id counter;
// false when the table cannot be read. Unloading drops the lists (and so
// every object's maintenance-scheduled flag) without touching the table.
bool LoadScheduledTasks();
void UnloadScheduledTasks();

// One pass of "Scheduler/A": starts the due one-time tasks and returns the
// seconds until the next one is due (at most 3600).
uint32_t RunOneTimeSchedulerPass();
// One pass of "Scheduler/R": starts the recurrent tasks whose schedule
// matches the current minute.
void RunRecurrentSchedulerPass();
// Schedules the deletion of completed one-time tasks that expire within the
// next hour.
void ScheduleExpiredTaskDeletion();
void DeleteScheduledTaskWhenIdle(uint64_t taskId);
