/*
 * The scheduler's entry points keep no tasks and start no thread: adding a task returns 0,
 * deleting one returns false, and the remaining calls have no effect.
 */
#include "ovcore-scheduler.h"

void RegisterSchedulerTaskHandler(const wchar_t *, ScheduledTaskHandler, uint64_t) {}

uint32_t AddUniqueRecurrentScheduledTask(const wchar_t *, const wchar_t *, const wchar_t *, ScheduledTaskTransientData *transientData,
                                         uint32_t, uint32_t, uint64_t, const wchar_t *, const wchar_t *, bool)
{
   // Ownership passes in with the call, so the data is freed here.
   delete transientData;
   return 0;
}

bool DeleteScheduledTaskByHandlerId(const wchar_t *)
{
   return false;
}

void InitializeTaskScheduler() {}

void ShutdownTaskScheduler() {}
