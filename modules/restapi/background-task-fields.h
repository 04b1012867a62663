// How the routes that report background tasks read a task's identifier
// from the path and name its state.
#pragma once

#include <ovbgtask.h>

#include <cstdint>

// 0, which no task has, for anything but a decimal number.
uint64_t ReadTaskId(const wchar_t *text);

// "pending", "running", "completed" or "failed".
const char *BackgroundTaskStateName(BackgroundTaskState state);
