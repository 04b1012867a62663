#include "ovcore-script-objects.h"

void ExecuteScriptTask(const std::shared_ptr<ScheduledTaskParameters> &) {}
