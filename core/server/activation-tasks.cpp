// The scheduled task handlers the activation registers, with the system
// rights a user needs to schedule each, and the server's own recurrent tasks.
// Built-in tasks are added only when none of their handler is stored, so an
// operator's change of their schedule survives restarts.
#include "ovcore-ai.h"
#include "ovcore-business.h"
#include "ovcore-comm.h"
#include "ovcore-config-tools.h"
#include "ovcore-datacoll-anomaly.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-datacoll-target.h"
#include "ovcore-datacoll.h"
#include "ovcore-dc-services.h"
#include "ovcore-events-alarm-summary.h"
#include "ovcore-events.h"
#include "ovcore-nodes-agent-tasks.h"
#include "ovcore-nodes-file-upload.h"
#include "ovcore-nodes-unbound-tunnels.h"
#include "ovcore-objects.h"
#include "ovcore-kernel-scheduler.h"
#include "ovcore-script-objects.h"
#include "ovcore-security.h"
#include "ovcore-server.h"
#include "ovcore-sessions-reporting.h"
#include "server-internal.h"

#include <ovlog.h>
#include <ovrcc.h>

static void DummyTask(const std::shared_ptr<ScheduledTaskParameters> &)
{
   ovlog_debug_tag(L"scheduler", 5, L"Dummy scheduled task executed");
}

static void EnterMaintenanceTask(const std::shared_ptr<ScheduledTaskParameters> &parameters)
{
   ScheduledMaintenanceHandler(parameters, true);
}

static void LeaveMaintenanceTask(const std::shared_ptr<ScheduledTaskParameters> &parameters)
{
   ScheduledMaintenanceHandler(parameters, false);
}

void RegisterTaskHandlers()
{
   static const struct
   {
      const wchar_t *id;
      ScheduledTaskHandler handler;
      uint64_t requiredRights;
   } handlers[] = {
       {L"Agent.DeployPackage", DeployAgentPackageTask, UINT64_C(0x200)},
       {L"Agent.ExecuteCommand", ExecuteAgentCommandTask, UINT64_C(0x200000000)},
       {L"DataCollection.Aggregation.HourlyRollup", HourlyDataRollupTask, 0},
       {L"DataCollection.Aggregation.DailyRollup", DailyDataRollupTask, 0},
       {L"DataCollection.RemoveTemplate", DataCollectionTarget::removeTemplate, 0},
       {L"Dummy", DummyTask, UINT64_C(0x40000000)},
       {L"Execute.Action", ExecuteActionTask, UINT64_C(0x200000000)},
       {L"Execute.Script", ExecuteScheduledScript, UINT64_C(0x200000000)},
       {L"Execute.AIAgentTask", ExecuteAIAgentTask, UINT64_C(0x200000000)},
       {L"Maintenance.Enter", EnterMaintenanceTask, UINT64_C(0x800000000)},
       {L"Maintenance.Leave", LeaveMaintenanceTask, UINT64_C(0x800000000)},
       {L"Objects.ExpandCommentMacros", ExpandCommentMacrosTask, 0},
       {L"System.CheckUserAuthTokens", CheckUserAuthTokensTask, 0},
       {L"Upload.File", UploadFileTask, UINT64_C(0x400000000)},
       {L"Alarms.SendSummaryEmail", SendAlarmSummaryEmailTask, 0},
       {L"System.ResetPollTimers", ResetPollTimersTask, 0},
       {L"Report.Execute", ExecuteScheduledReport, UINT64_C(0x2000000)},
       {L"System.ReloadCRLs", ReloadCRLsTask, 0},
       {L"AgentTunnels.RenewCertificates", RenewAgentCertificatesTask, 0},
       {L"AgentTunnels.ProcessUnbound", ProcessUnboundTunnelsTask, 0},
       {L"Incident.CreateFromAlarm", CreateIncidentFromAlarmTask, 0},
       {L"Traffic.ConfigSync", TrafficConfigSyncTask, UINT64_C(0x40000000)},
   };
   for (const auto &h : handlers)
      RegisterSchedulerTaskHandler(h.id, h.handler, h.requiredRights);
}

static bool AddSystemTask(const wchar_t *handlerId, const wchar_t *schedule, const wchar_t *comments)
{
   uint32_t rcc = AddUniqueRecurrentScheduledTask(handlerId, schedule, L"", nullptr, 0, 0, SYSTEM_ACCESS_FULL, comments, nullptr, true);
   if (rcc != RCC_SUCCESS)
      ovlog_write_tag(OVLOG_ERROR, L"startup", L"Cannot add built-in scheduled task %ls (error %u)", handlerId, rcc);
   return rcc == RCC_SUCCESS;
}

bool AddBuiltInRecurrentTasks()
{
   bool added = AddSystemTask(L"AgentTunnels.ProcessUnbound", L"*/5 * * * *", L"Process unbound agent tunnels");
   added &= AddSystemTask(L"AgentTunnels.RenewCertificates", L"0 12 * * *", L"Renew agent certificates");
   RegisterSchedulerTaskHandler(L"System.RegenerateAnomalyProfiles", RegenerateAnomalyProfiles, 0);
   added &= AddSystemTask(L"System.RegenerateAnomalyProfiles", L"0 12 * * *", L"Regenerate DCI anomaly profiles");
   added &= AddSystemTask(L"DataCollection.Aggregation.HourlyRollup", L"5 * * * *", L"DCI hourly data aggregation rollup");
   added &= AddSystemTask(L"DataCollection.Aggregation.DailyRollup", L"30 0 * * *", L"DCI daily data aggregation rollup");

   UpdateTSDBAggregationPolicies();
   CheckAggregationBackfill();
   StartAlarmSummaryEmail();

   added &= AddSystemTask(L"System.ReloadCRLs", L"0 */4 * * *", L"Reload certificate revocation lists");
   added &= AddSystemTask(L"Objects.ExpandCommentMacros", L"0 */4 * * *", L"Expand macros in object comments");
   added &= AddSystemTask(L"System.ResetPollTimers", L"0 0 1 * *", L"");
   added &= AddSystemTask(L"System.CheckUserAuthTokens", L"0 * * * *", L"Check for expired user authentication tokens");
   if (IsComponentRegistered(L"TRAFFIC"))
      added &= AddSystemTask(L"Traffic.ConfigSync", L"* * * * *", L"Synchronize configuration to traffic analyzers");
   return added;
}
