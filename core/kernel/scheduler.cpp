#include "ovcore-scheduler.h"

void InitializeTaskScheduler() {}

void ShutdownTaskScheduler() {}
