// The scheduled report task, which does nothing yet.
#include "ovcore-config-tools.h"

void ExecuteReportTask(const std::shared_ptr<ScheduledTaskParameters> &) {}
