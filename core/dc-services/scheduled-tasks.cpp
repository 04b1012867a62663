#include "ovcore-dc-services.h"

void RegenerateAnomalyProfilesTask(const std::shared_ptr<ScheduledTaskParameters> &) {}
