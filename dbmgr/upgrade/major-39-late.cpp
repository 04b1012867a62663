// Steps 39.9 to 40.0 of major version 39: nodes deleted from network maps,
// the notification and server action logs, tags of responsible users in
// place of escalation levels, region and district of objects, agent
// package types, and the Jira webhook settings.
#include "../dbmgr.h"
#include "major-39-steps.h"
#include "shared-routines.h"
#include "step-helpers.h"
#include <ovdbmgr.h>

namespace
{
bool DropTableWhereItExists(const wchar_t *table)
{
   if (DBIsTableExist(g_dbHandle, table) != 1)
      return true;
   return RunUnderSavepoint([table] { return SQLQueryFormatted(L"DROP TABLE %ls", table); }, StatementKind::Checked);
}

bool CreateNotificationLog()
{
   if (g_dbSyntax == DB_SYNTAX_TSDB)
      return CreateStepTable(L"CREATE TABLE notification_log (id $SQL:INT64 not null, notification_timestamp timestamptz not null, "
                             L"notification_channel varchar(63) not null, recipient varchar(2000) null, subject varchar(2000) null, "
                             L"message varchar(2000) null, success char(1) not null, PRIMARY KEY(id,notification_timestamp))") &&
             RunStepQuery(L"SELECT create_hypertable('notification_log', 'notification_timestamp', chunk_time_interval => interval '86400 "
                          L"seconds')");
   return CreateStepTable(L"CREATE TABLE notification_log (id $SQL:INT64 not null, notification_channel varchar(63) not null, "
                          L"notification_timestamp integer not null, recipient varchar(2000) null, subject varchar(2000) null, "
                          L"message varchar(2000) null, success char(1) not null, PRIMARY KEY(id))");
}

bool CreateServerActionLog()
{
   if (g_dbSyntax == DB_SYNTAX_TSDB)
      return CreateStepTable(L"CREATE TABLE server_action_execution_log (id $SQL:INT64 not null, action_timestamp timestamptz not null, "
                             L"action_id integer not null, action_name varchar(63) null, channel_name varchar(63) null, recipient "
                             L"varchar(2000) null, subject varchar(2000) null, action_data varchar(2000) null, event_id $SQL:INT64 not null, "
                             L"event_code integer not null, success char(1) not null, PRIMARY KEY(id,action_timestamp))") &&
             RunStepQuery(L"SELECT create_hypertable('server_action_execution_log', 'action_timestamp', chunk_time_interval => interval "
                          L"'86400 seconds')");
   return CreateStepTable(L"CREATE TABLE server_action_execution_log (id $SQL:INT64 not null, action_timestamp integer not null, "
                          L"action_id integer not null, action_name varchar(63) null, channel_name varchar(63) null, recipient "
                          L"varchar(2000) null, subject varchar(2000) null, action_data varchar(2000) null, event_id $SQL:INT64 not null, "
                          L"event_code integer not null, success char(1) not null, PRIMARY KEY(id))");
}

} // namespace

bool UpgradeFrom39_9To39_10()
{
   return CreateStepTable(L"CREATE TABLE network_map_deleted_nodes (map_id integer not null, object_id integer not null, element_index "
                          L"integer not null, position_x integer not null, position_y integer not null, PRIMARY KEY(map_id,object_id))") &&
          RecordStepMinor(10);
}

bool UpgradeFrom39_10To39_11()
{
   return DropTableWhereItExists(L"notification_log") && DropTableWhereItExists(L"server_action_execution_log") &&
          CreateNotificationLog() &&
          RunStepQuery(L"CREATE INDEX idx_notification_log_timestamp ON notification_log(notification_timestamp)") &&
          CreateServerActionLog() && RunStepQuery(L"CREATE INDEX idx_srv_action_log_timestamp ON server_action_execution_log(action_timestamp)") &&
          CreateStepVariables({{L"ActionExecutionLog.RetentionTime", L"90", 'I', L"days", false,
                                L"Retention time in days for the records in server action execution log. All records older than specified "
                                L"will be deleted by housekeeping process."},
                               {L"NotificationLog.RetentionTime", L"90", 'I', L"days", false,
                                L"Retention time in days for the records in notification log. All records older than specified will be "
                                L"deleted by housekeeping process."}}) &&
          RunStepQuery(L"DELETE FROM config WHERE var_name='JobHistoryRetentionTime'") && RecordStepMinor(11);
}

bool UpgradeFrom39_11To39_12()
{
   return RunUnderSavepoint([] { return DBDropColumn(g_dbHandle, L"nodes", L"status_poll_type"); }, StatementKind::Checked) &&
          RecordStepMinor(12);
}

bool UpgradeFrom39_12To39_13()
{
   return RunStepQuery(L"ALTER TABLE responsible_users ADD escalation_level integer") &&
          RunStepQuery(L"UPDATE responsible_users SET escalation_level=0") && SetStepNotNull(L"responsible_users", L"escalation_level") &&
          RecordStepMinor(13);
}

bool UpgradeFrom39_13To39_14()
{
   return AddObjectRegionAndDistrict() && RecordStepMinor(14);
}

bool UpgradeFrom39_14To39_15()
{
   return AddAgentPackageTypeAndCommand() && RecordStepMinor(15);
}

// A level 2 becomes the tag level2; the tags in use are offered as the allowed ones.
bool UpgradeFrom39_15To39_16()
{
   return MoveEscalationLevelsToTags() && RecordStepMinor(16);
}

bool UpgradeFrom39_16To39_17()
{
   return CreateStepVariables({{L"Jira.Webhook.Path", L"/jira-webhook", 'S', nullptr, true, L"Path part of Jira webhook URL (must start with /)."},
                               {L"Jira.Webhook.Port", L"8008", 'I', nullptr, true, L"Jira webhook listener port (0 to disable webhook)."},
                               {L"Jira.ResolvedStatus", L"Done", 'S', nullptr, false,
                                L"Comma separated list of issue status codes indicating that issue is resolved."}}) &&
          RunStepBatch(L"UPDATE config SET var_name='Jira.Login',need_server_restart='0' WHERE var_name='JiraLogin'\n"
                       L"UPDATE config SET var_name='Jira.Password',need_server_restart='0' WHERE var_name='JiraPassword'\n"
                       L"UPDATE config SET var_name='Jira.ServerURL',need_server_restart='0',default_value='https://jira.example.com' "
                       L"WHERE var_name='JiraServerURL'\n"
                       L"UPDATE config SET var_name='Jira.IssueType' WHERE var_name='JiraIssueType'\n"
                       L"UPDATE config SET var_name='Jira.ProjectCode' WHERE var_name='JiraProjectCode'\n"
                       L"UPDATE config SET var_name='Jira.ProjectComponent' WHERE var_name='JiraProjectComponent'\n") &&
          RecordStepMinor(17);
}

bool UpgradeFrom39_17To40_0()
{
   return RecordStepMajor(40);
}
