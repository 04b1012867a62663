// The scheduled task that runs a script, which does nothing yet.
#include "ovcore-script-objects.h"

void ExecuteScriptTask(const std::shared_ptr<ScheduledTaskParameters> &) {}
