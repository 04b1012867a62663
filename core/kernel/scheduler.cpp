#include "ovcore-scheduler.h"

void InitializeTaskScheduler() {}

void ShutdownTaskScheduler() {}

bool DeleteScheduledTaskByHandlerId(const wchar_t *)
{
   return false;
}
