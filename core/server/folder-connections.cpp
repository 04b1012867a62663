// The composition of the folders' hooks, read in one place: each folder
// installs what it offers those below it, in the order given here.
#include "ovcore-server-folder-connections.h"

#include "ovcore-datacoll-event-connections.h"
#include "ovcore-events-script-errors.h"
#include "ovcore-nodes-event-correlation.h"
#include "ovcore-nodes-icmp-statistic-period.h"
#include "ovcore-nodes-remote-actions.h"
#include "ovcore-objects-maintenance-scheduled.h"
#include "ovcore-security-audit.h"
#include "ovcore-security-object-access.h"
#include "ovcore-server-object-classes.h"
#include "ovcore-server-saved-id-counters.h"
#include "ovcore-sessions.h"

void ConnectServerFolders()
{
   ConnectAuditLog();
   ConnectClientSessionBroadcaster();
   RegisterAllSavedIdCounters();
   InstallMaintenanceScheduledSetter();
   InstallMaintenanceAccessCheck();
   RegisterIcmpStatisticPeriodHandler();
   InstallScriptErrorEventReporter();
   ConnectEventsToDataCollection();
   InstallNodeEventCorrelation();
   InstallRemoteActionRunners();
   RegisterAllObjectClasses();
}
