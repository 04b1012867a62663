// The scheduled synchronisation of traffic configuration, which has nothing to sync yet.
#include "ovcore-business.h"

void TrafficConfigSyncTask(const std::shared_ptr<ScheduledTaskParameters> &) {}
