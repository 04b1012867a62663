// The "reset-monitoring" command: throws away all monitoring state (alarms,
// threshold and DCI states, object and interface statuses) in one
// transaction, so the server rediscovers everything at its next start.
#include "dbmgr.h"
#include <ovdbmgr.h>
#include <ovterminal.h>

namespace
{
// A statement, or a table to be emptied.
struct ResetStep
{
   const wchar_t *text;
   bool clearsTable = false;
};

const ResetStep s_resetSteps[] = {
    {L"UPDATE alarms SET alarm_state=3"},
    {L"alarm_events", true},
    {L"alarm_state_changes", true},
    {L"UPDATE thresholds SET current_state=0, current_severity=0, match_count=0, clear_match_count=0, last_checked_value=NULL, "
     L"last_event_timestamp=0, last_event_message=NULL, state_before_maint='0'"},
    {L"dct_threshold_instances", true},
    {L"UPDATE object_properties SET status=5, state_before_maint=0 WHERE status<>6"},
    {L"UPDATE nodes SET down_since=0, fail_time_snmp=0, fail_time_agent=0, fail_time_ssh=0, last_agent_comm_time=0, syslog_msg_count=0, "
     L"snmp_trap_count=0, cip_status=0, cip_state=0, last_events=NULL"},
    {L"UPDATE interfaces SET admin_state=0, oper_state=0, dot1x_pae_state=0, dot1x_backend_state=0, last_known_oper_state=0, "
     L"last_known_admin_state=0, ospf_if_state=0, stp_port_state=0, state_before_maintenance=NULL"},
    {L"UPDATE items SET status=0, state_flags=0, grace_period_start=0 WHERE status=2"},
    {L"UPDATE dc_tables SET status=0, state_flags=0, grace_period_start=0 WHERE status=2"},
    {L"raw_dci_values", true},
    {L"icmp_statistics", true},
    {L"UPDATE access_points SET ap_state=0, down_since=0, grace_period_start=0"},
};

String ResetStatement(const ResetStep &step)
{
   return step.clearsTable ? ClearTableStatement(step.text) : String(step.text);
}

bool RunResetSteps()
{
   for (const ResetStep &step : s_resetSteps)
   {
      if (!RunUnderSavepoint(ResetStatement(step)))
         return false;
   }
   int64_t savepoint = CreateSavepoint();
   bool marked = CreateConfigParam(L"Internal.MonitoringStateReset", L"1", false, false, true);
   if (!marked)
      RollbackToSavepoint(savepoint);
   ReleaseSavepoint(savepoint);
   return marked || g_ignoreErrors;
}
} // namespace

String ClearTableStatement(const wchar_t *table)
{
   bool truncate = (g_dbSyntax == DB_SYNTAX_PGSQL) || (g_dbSyntax == DB_SYNTAX_ORACLE) || (g_dbSyntax == DB_SYNTAX_TSDB);
   return String::format(truncate ? L"TRUNCATE TABLE %ls" : L"DELETE FROM %ls", table);
}

bool ClearTable(const wchar_t *table)
{
   return SQLQuery(ClearTableStatement(table));
}

bool ResetMonitoringState()
{
   WriteToTerminal(L"\n\n\033[1mWARNING!!!\033[0m\n");
   if (!GetYesNo(
           L"This operation will reset all monitoring state in the database.\nAll alarms will be terminated, thresholds reset, object "
           L"statuses set to UNKNOWN,\nand DCI states cleared. The server will rediscover everything on next startup.\nAre you sure?") ||
       !ValidateDatabase(false))
      return false;
   if (!DBBegin(g_dbHandle))
   {
      WriteToTerminal(L"ERROR: cannot start transaction\n");
      return false;
   }
   if (!RunResetSteps())
   {
      DBRollback(g_dbHandle);
      return false;
   }
   if (!DBCommit(g_dbHandle))
   {
      WriteToTerminal(L"ERROR: cannot commit transaction\n");
      return false;
   }
   WriteToTerminal(L"Monitoring state successfully reset\n");
   return true;
}
