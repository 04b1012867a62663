#include "ovcore-datacoll.h"

void HourlyDataRollupTask(const std::shared_ptr<ScheduledTaskParameters> &) {}

void DailyDataRollupTask(const std::shared_ptr<ScheduledTaskParameters> &) {}
