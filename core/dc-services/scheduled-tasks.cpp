// The scheduled regeneration of the items' anomaly profiles, which does nothing yet.
#include "ovcore-dc-services.h"

void RegenerateAnomalyProfilesTask(const std::shared_ptr<ScheduledTaskParameters> &) {}
