// The task scheduler: one-time and recurring tasks run by the scheduler
// threads. Until the scheduler is built it starts and stops nothing and
// holds no tasks.
//
// Thread-safety: start and stop run on the start-up and shutdown threads.
#pragma once

void InitializeTaskScheduler();
void ShutdownTaskScheduler();
// True when at least one task was deleted at once.
bool DeleteScheduledTaskByHandlerId(const wchar_t *handlerId);
