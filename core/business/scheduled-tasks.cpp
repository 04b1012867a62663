#include "ovcore-business.h"

void TrafficConfigSyncTask(const std::shared_ptr<ScheduledTaskParameters> &) {}
