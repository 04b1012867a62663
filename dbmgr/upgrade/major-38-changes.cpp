// The changes of major 38 that major 40 repeats (major-38-changes.h): the
// scheduler, report and job history tables go; SSH keys, tunnel and policy
// validation events with their alarm rules, action snooze time, interface
// states and the rule description of each alarm come.
#include "../dbmgr.h"
#include "major-38-changes.h"
#include "step-helpers.h"
#include <ovdbmgr.h>

namespace
{
// A failed existence check counts as present, so that the drop shows the failure.
bool DropTableUnlessAbsent(const wchar_t *table)
{
   if (DBIsTableExist(g_dbHandle, table) == 0)
      return true;
   return RunUnderSavepoint([table] { return SQLQueryFormatted(L"DROP TABLE %ls", table); });
}

// This must equal the width of rule_description, which AddAlarmRuleDescriptions creates as
// varchar(255). A larger number here would let through text that the column cannot hold.
const int RULE_DESCRIPTION_LENGTH = 255;

// Each alarm gets the comment of its rule, control characters and double
// spaces made single spaces, cut to what its column holds: a comment is a
// long text, and a longer one would fail the step on engines that check.
bool CopyRuleDescriptionsToAlarms()
{
   // On SQL Server REPLACE does not take a long text column, so the comment is first converted to
   // varchar(255). There the cut happens before the replacements as well as after them.
   const wchar_t *comments = (g_dbSyntax == DB_SYNTAX_MSSQL) ? L"CONVERT(varchar(255), comments)" : L"comments";
   // The innermost REPLACE works first. A comment "a\r\nb" loses its line feed, then its carriage
   // return, which leaves two spaces between the letters, and the outermost REPLACE makes them
   // one: "a b". That one has to stay outermost, because the inner ones create the double spaces.
   String oneLine = String::format(L"REPLACE(REPLACE(REPLACE(REPLACE(%ls, ?, ' '), ?, ' '), ?, ' '), '  ', ' ')", comments);
   // There is no WHERE clause, so alarms in any state are filled. An alarm whose rule is no longer
   // in event_policy gets NULL from the empty subquery, which the column allows. The subquery must
   // yield at most one row, so it relies on rule_guid being unique in event_policy.
   String query = String::format(L"UPDATE alarms SET rule_description=(SELECT %ls FROM event_policy WHERE event_policy.rule_guid=alarms.rule_guid)",
                                 LeadingCharacters(oneLine, RULE_DESCRIPTION_LENGTH).cstr());
   return RunBoundStatement(query.cstr(),
                            [](db_statement_t *update)
                            {
                               // Positions follow the question marks from left to right, and the
                               // first one belongs to the innermost REPLACE. Binding the control
                               // characters avoids writing them into the SQL text, where engines
                               // differ in how they are escaped. The literals live as long as the
                               // program, as a static binding needs.
                               DBBind(update, 1, DB_SQLTYPE_VARCHAR, L"\n", DB_BIND_STATIC);
                               DBBind(update, 2, DB_SQLTYPE_VARCHAR, L"\r", DB_BIND_STATIC);
                               DBBind(update, 3, DB_SQLTYPE_VARCHAR, L"\t", DB_BIND_STATIC);
                            });
}
} // namespace

// Every drop is guarded on its own, so that under -X one failed drop does not stop the others.
bool DropSchedulerAndReportTables()
{
   // The order matters where foreign keys exist. In the usual Quartz schema the simple, cron,
   // simprop and blob trigger tables refer to qrtz_triggers, which refers to qrtz_job_details, and
   // engines refuse to drop a table that another still refers to.
   static const wchar_t *const reportingTables[] = {
       L"qrtz_fired_triggers", L"qrtz_paused_trigger_grps", L"qrtz_scheduler_state", L"qrtz_locks",    L"qrtz_simple_triggers",
       L"qrtz_cron_triggers",  L"qrtz_simprop_triggers",    L"qrtz_blob_triggers",   L"qrtz_triggers", L"qrtz_job_details",
       L"qrtz_calendars",      L"report_notification",      L"reporting_results",
   };
   for (const wchar_t *table : reportingTables)
   {
      // A table that is already gone counts as done, so a database holding just some of these
      // tables passes too.
      if (!DropTableUnlessAbsent(table))
         return false;
   }
   return true;
}

// The plural name is a different table from report_notification, which
// DropSchedulerAndReportTables drops.
bool DropReportNotifications()
{
   return DropTableUnlessAbsent(L"report_notifications");
}

// Likewise report_results is not the reporting_results of the list above.
bool DropReportResults()
{
   return DropTableUnlessAbsent(L"report_results");
}

// Nodes already stored get key reference 0. The granted right is the single bit 46 (2^46 =
// 70368744177664), so the access mask has to be handled as a 64-bit number.
bool AddSshKeys()
{
   return CreateStepTable(L"CREATE TABLE ssh_keys (id integer not null, name varchar(255) not null, public_key varchar(700) null, "
                          L"private_key varchar(1710) null, PRIMARY KEY(id))") &&
          AddStepColumnWithValue(L"nodes", L"ssh_key_id", L"integer", L"0") &&
          GrantSystemAccessBit(L"user_groups", L"id=1073741825", L"70368744177664");
}

bool AddTunnelHostMismatchEvent()
{
   return CreateStepEventTemplate(
       116, L"SYS_TUNNEL_HOST_DATA_MISMATCH", 1, L"874aa4f3-51b9-49ad-a8df-fb4bb89d0f81", L"Host data mismatch on tunnel reconnect",
       L"Generated when new tunnel is replacing existing one and host data mismatch is detected.\r\nParameters:\r\n"
       L"   1) Tunnel ID (tunnelId)\r\n   2) Old remote system IP address (oldIPAddress)\r\n"
       L"   3) New remote system IP address (newIPAddress)\r\n   4) Old remote system name (oldSystemName)\r\n"
       L"   5) New remote system name (newSystemName)\r\n   6) Old remote system FQDN (oldHostName)\r\n"
       L"   7) New remote system FQDN (newHostName)\r\n   8) Old hardware ID (oldHardwareId)\r\n"
       L"   9) New hardware ID (newHardwareId)");
}

bool AddActionSnoozeTime()
{
   return AddStepColumnWithValue(L"policy_action_list", L"snooze_time", L"integer", L"0");
}

// Unlike the drops above, this one makes no existence check, so it counts on job_history being
// there.
bool DropJobHistory()
{
   return RunStepQuery(L"DROP TABLE job_history");
}

// The column is added nullable, filled, and only then made NOT NULL, because rows already stored
// would break the constraint at once.
bool AddRawValueCacheTimestamp()
{
   return RunStepQuery(L"ALTER TABLE raw_dci_values ADD cache_timestamp integer") &&
          RunStepQuery(L"UPDATE raw_dci_values SET cache_timestamp=0") && SetStepNotNull(L"raw_dci_values", L"cache_timestamp");
}

// Where the setting is already gone the DELETE matches no row and still succeeds, so the change
// can be repeated.
bool DropJobHistoryRetentionSetting()
{
   return RunStepQuery(L"DELETE FROM config WHERE var_name='JobHistoryRetentionTime'");
}

// One UPDATE fills both columns, and it must come before either is made NOT NULL.
bool AddLastKnownInterfaceStates()
{
   return RunStepBatch(L"ALTER TABLE interfaces ADD last_known_oper_state integer\n"
                       L"ALTER TABLE interfaces ADD last_known_admin_state integer\n"
                       L"UPDATE interfaces SET last_known_oper_state=0,last_known_admin_state=0\n") &&
          SetStepNotNull(L"interfaces", L"last_known_oper_state") && SetStepNotNull(L"interfaces", L"last_known_admin_state");
}

bool ClearAgentTimeOfNodesWithoutAgent()
{
   // With capabilities 5 the test for bit 2 gives 0 and the time is cleared; with 7 it gives 2 and
   // the time stays. The second condition spares rows that hold 0 already.
   String query = String(L"UPDATE nodes SET last_agent_comm_time=0 WHERE (") + BitAndTest(L"capabilities", L"2") +
                  L" = 0) AND (last_agent_comm_time > 0)";
   return RunStepQuery(query.cstr());
}

bool AddPolicyValidationEvent()
{
   return CreateStepEventTemplate(
       117, L"SYS_POLICY_VALIDATION_ERROR", 1, L"7a0c3a71-8125-4692-985a-a7e94fbee570",
       L"Failed validation of %4 policy %3 in template %1 (%6)",
       L"Generated when agent policy within template fails validation.\r\nParameters:\r\n   1) Template name\r\n"
       L"   2) Template ID\r\n   3) Policy name\r\n   4) Policy type\r\n   5) Policy ID\r\n   6) Additional info");
}

// The event with code 117 comes from AddPolicyValidationEvent, which has to run first. In the
// alarm key %2 is the template ID and %5 the policy ID, so each pair of template and policy has a
// key of its own.
bool AddPolicyValidationAlarmRule()
{
   return AddStepAlarmRule(L"b517ca11-cdf8-4813-87fa-9a2ace070564", L"Generate alarm on agent policy validation failure",
                           L"POLICY_ERROR_%2_%5", 117);
}

bool AddAgentRestartWaitTime()
{
   return CreateStepVariables({{L"Agent.RestartWaitTime", L"0", 'I', L"seconds", false,
                                L"Period of time after agent restart for which agent will not be considered unreachable"}});
}

// The variable already exists, so it is updated and keeps its value: a stored 0 now reads as Never
// and a 1 as Always. The interval is new and is therefore created.
bool AddDnsResolveChoices()
{
   return RunStepBatch(L"UPDATE config SET data_type='C',need_server_restart=0 WHERE var_name='Objects.Nodes.ResolveDNSToIPOnStatusPoll'\n"
                       L"INSERT INTO config_values (var_name,var_value,var_description) VALUES "
                       L"('Objects.Nodes.ResolveDNSToIPOnStatusPoll','0','Never')\n"
                       L"INSERT INTO config_values (var_name,var_value,var_description) VALUES "
                       L"('Objects.Nodes.ResolveDNSToIPOnStatusPoll','1','Always')\n"
                       L"INSERT INTO config_values (var_name,var_value,var_description) VALUES "
                       L"('Objects.Nodes.ResolveDNSToIPOnStatusPoll','2','On failure')\n") &&
          CreateStepVariables({{L"Objects.Nodes.ResolveDNSToIPOnStatusPoll.Interval", L"0", 'I', L"polls", false,
                                L"Number of status polls between resolving primary host name to IP, if "
                                L"Objects.Nodes.ResolveDNSToIPOnStatusPoll set to \"Always\"."}});
}

// The alarm key ends in %1, the source IP address, so repeated failures from one address share a
// key, whatever the error text says.
bool AddTunnelSetupErrorEvent()
{
   return CreateStepEventTemplate(118, L"SYS_TUNNEL_SETUP_ERROR", 3, L"50792874-0b2e-4eca-8c54-274b7d5e3aa2",
                                  L"Error setting up agent tunnel from %<ipAddress> (%<error>)",
                                  L"Generated on agent tunnel setup error.\r\nParameters:\r\n   1) Source IP address (ipAddress)\r\n"
                                  L"   2) Error message (error)") &&
          AddStepAlarmRule(L"bdd8f6b1-fe3a-4b20-bc0b-bb7507b264b2", L"Generate alarm on agent tunnel setup error", L"TUNNEL_SETUP_ERROR_%1",
                           118);
}

bool AddAlarmRuleDescriptions()
{
   // The column has to exist before the copy can fill it, and it stays nullable for alarms without
   // a matching rule.
   return RunStepQuery(L"ALTER TABLE alarms ADD rule_description varchar(255)") && CopyRuleDescriptionsToAlarms();
}
