// The scheduled alarm summary e-mail and report tasks, which do nothing yet.
#include "ovcore-config-tools.h"

void SendAlarmSummaryEmailTask(const std::shared_ptr<ScheduledTaskParameters> &) {}

void ExecuteReportTask(const std::shared_ptr<ScheduledTaskParameters> &) {}
