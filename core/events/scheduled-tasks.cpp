#include "ovcore-events.h"

void ExecuteActionTask(const std::shared_ptr<ScheduledTaskParameters> &) {}
