// The composition of the folders' hooks, read in one place: each folder
// installs what it offers those below it, in the order given here.
#include "ovcore-server-folder-connections.h"

#include "ovcore-classes-interface-utilization.h"
#include "ovcore-comm-file-followers.h"
#include "ovcore-comm-snmp.h"
#include "ovcore-datacoll-dci-script.h"
#include "ovcore-datacoll-event-connections.h"
#include "ovcore-dc-services-import-log.h"
#include "ovcore-events-alarm-script.h"
#include "ovcore-events-import.h"
#include "ovcore-events-script-errors.h"
#include "ovcore-events-watchdog.h"
#include "ovcore-nodes-discovery-pipeline.h"
#include "ovcore-nodes-event-correlation.h"
#include "ovcore-nodes-icmp-statistic-period.h"
#include "ovcore-nodes-remote-actions.h"
#include "ovcore-nodes-server-readers.h"
#include "ovcore-nodes-ssh-key-users.h"
#include "ovcore-nodes-syslog-binding.h"
#include "ovcore-nodes-tunnel-binding.h"
#include "ovcore-objects-maintenance-scheduled.h"
#include "ovcore-script-objects-snmp-varbind.h"
#include "ovcore-security-audit.h"
#include "ovcore-security-object-access.h"
#include "ovcore-server-internal-metrics.h"
#include "ovcore-server-object-classes.h"
#include "ovcore-server-saved-id-counters.h"
#include "ovcore-server-script-functions.h"
#include "ovcore-server-statcoll.h"
#include "ovcore-sessions-file-monitoring.h"
#include "ovcore-sessions.h"
#include "ovcore-topology-discovery.h"

// Wires the server's folders together by filling the hooks through which lower folders reach code
// they do not depend on. The calls run straight through, with no condition and no result to check.
// Most name an installer that knows what to register; a few setters receive the functions
// directly, so that the pairing can be read here. The audit log and the client broadcaster are
// connected first and the object classes registered last.
void ConnectServerFolders()
{
   ConnectAuditLog();
   ConnectClientSessionBroadcaster();
   RegisterAllSavedIdCounters();
   InstallMaintenanceScheduledSetter();
   InstallMaintenanceAccessCheck();
   RegisterIcmpStatisticPeriodHandler();
   // The braces fill one parameter object by position: the metric reader must come first and the
   // queue statistics second.
   SetManagementServerReaders({GetLocalManagementServerMetric, GetAllQueueStatistics});
   InstallNodeSshKeyUsers();
   InstallIssuedTunnelRecorder();
   InstallTunnelAttacher();
   InstallSyslogSenderBinder();
   InstallScriptErrorEventReporter();
   SetImportLogLineWriter(WriteImportContextLine);
   InstallWatchdogEventSink();
   InstallObjectAlarmScripting();
   ConnectEventsToDataCollection();
   InstallDCIScriptObjectMakers();
   InstallNodeEventCorrelation();
   InstallRemoteActionRunners();
   SetPotentialNodeAdmission(AdmitPotentialNode);
   InstallServerScriptFunctionSets();
   // Again filled by position, delivery before removal. removeByNode can be passed as a plain
   // function because it needs no FileMonitoringList instance.
   SetAgentFileFollowers({DeliverFileMonitoringData, FileMonitoringList::removeByNode});
   SetSnmpVarBindValueFormatter(FormatSNMPValue);
   InstallInterfaceUtilizationHooks();
   RegisterAllObjectClasses();
}
