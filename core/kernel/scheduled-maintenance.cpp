// Scheduled entry into and exit from maintenance mode ("Maintenance.Enter",
// "Maintenance.Leave"). A task names an object; until the object model is
// built there is no object to find, so there is nothing to put into or take
// out of maintenance.
#include "server-internal.h"

#include <ovcore-scheduler.h>

void ScheduledMaintenanceHandler(const std::shared_ptr<ScheduledTaskParameters> &, bool) {}
