// Steps 60.0 to 60.18 of major version 60: report retention, AI tasks, new
// threshold and interface events, millisecond timestamps for collected data
// with the per-object tables moved aside, GUIDs for log parser rules,
// notification channel queues, decommissioned and hidden objects, Oracle's
// character-length semantics, and incidents.
#include "../dbmgr.h"
#include "major-60-routines.h"
#include "major-60-steps.h"
#include "oracle-char-columns.h"
#include "step-helpers.h"
#include <ovdbmgr.h>
#include <ovterminal.h>

namespace
{
// The threshold's ID joins the parameters of both threshold events.
bool DescribeThresholdEventsWithTheirIds()
{
   // The parameter is appended to local vectors, so the shared lists keep their content and the
   // step from 53.8 to 53.9 still writes descriptions without it. Being pushed last, it follows
   // the existing parameters in both texts.
   const EventParameter thresholdId = {L"thresholdId", L"Threshold's ID"};
   std::vector<EventParameter> reached = ThresholdReachedParameters(), rearmed = ThresholdRearmedParameters();
   reached.push_back(thresholdId);
   rearmed.push_back(thresholdId);
   return ReplaceEventDescription(
              17, EventDescription(
                      ThresholdEventLead(L"Generated when threshold value reached for specific data collection item.", true).cstr(),
                      reached)) &&
          ReplaceEventDescription(
              18, EventDescription(
                      ThresholdEventLead(L"Generated when threshold check is rearmed for specific data collection item.", false).cstr(),
                      rearmed));
}

// Creates the task table and its execution log. The log has two layouts with the same columns, so
// later changes to one must be repeated in the other.
bool CreateAiTaskTables()
{
   if (!CreateStepTable(L"CREATE TABLE ai_tasks (id integer not null, user_id integer not null, description varchar(255) null, "
                        L"prompt $SQL:TEXT null, memento $SQL:TEXT null, last_execution_time integer not null, "
                        L"next_execution_time integer not null, iteration integer not null, PRIMARY KEY(id))"))
      return false;
   // On TimescaleDB the log becomes a hypertable with chunks of one day. Its primary key has to
   // include execution_timestamp, the partitioning column; record_id alone would be refused.
   if (g_dbSyntax == DB_SYNTAX_TSDB)
      return CreateStepTable(
                 L"CREATE TABLE ai_task_execution_log (record_id $SQL:INT64 not null, execution_timestamp timestamptz not null, "
                 L"task_id integer not null, task_description varchar(255) null, user_id integer not null, status char(1) not null, "
                 L"iteration integer not null, explanation $SQL:TEXT null, PRIMARY KEY(record_id,execution_timestamp))") &&
             RunStepQuery(L"SELECT create_hypertable('ai_task_execution_log', 'execution_timestamp', chunk_time_interval => interval "
                          L"'86400 seconds')");
   // Elsewhere the timestamp is a plain integer and record_id is enough as the key.
   return CreateStepTable(
       L"CREATE TABLE ai_task_execution_log (record_id $SQL:INT64 not null, execution_timestamp integer not null, "
       L"task_id integer not null, task_description varchar(255) null, user_id integer not null, status char(1) not null, "
       L"iteration integer not null, explanation $SQL:TEXT null, PRIMARY KEY(record_id))");
}

bool UsesTimeFunctions()
{
   // Plain PostgreSQL and TimescaleDB have separate syntax codes, so testing only one of them
   // would leave the other out.
   return (g_dbSyntax == DB_SYNTAX_PGSQL) || (g_dbSyntax == DB_SYNTAX_TSDB);
}

// Turns the times in raw_dci_values from seconds into milliseconds. The multiplication is not
// repeatable: run twice on the same rows, it would multiply by 1000 twice. That is why it must
// commit or roll back together with the recorded level.
bool ConvertRawValuesToMilliseconds()
{
   if (UsesTimeFunctions())
   {
      // The conversion functions are created before any column is touched, and the first failure
      // ends the step.
      for (const wchar_t *function : g_timeConversionFunctions)
      {
         if (!RunStepQuery(function))
            return false;
      }
   }
   // The columns are widened first because the results do not fit into 32 bits: 1700000000 seconds
   // become 1700000000000, while a signed 32-bit integer ends at 2147483647. A cache_timestamp of
   // 0 or 1 is kept as it is, since the CASE multiplies only values above 1; last_poll_time has no
   // such exception.
   return RunUnderSavepoint([] { return ConvertColumnToInt64(L"raw_dci_values", L"last_poll_time", true); }) &&
          RunUnderSavepoint([] { return ConvertColumnToInt64(L"raw_dci_values", L"cache_timestamp", true); }) &&
          RunStepQuery(L"UPDATE raw_dci_values SET last_poll_time = last_poll_time * 1000, cache_timestamp = CASE WHEN cache_timestamp > 1 "
                       L"THEN cache_timestamp * 1000 ELSE cache_timestamp END");
}

// Adapts a database function that takes just a handle and a table name, so that it can run under a
// savepoint as a checked statement. The lambda copies both pointers.
bool RunPlainChecked(bool (*operation)(db_handle_t *, const wchar_t *), const wchar_t *table)
{
   return RunUnderSavepoint([operation, table] { return operation(g_dbHandle, table); }, StatementKind::Checked);
}

// The single tables idata and tdata; TimescaleDB keeps its own.
bool ConvertSingleDataTablesToMilliseconds()
{
   // Returning true lets the caller's chain go on to the remaining work of the step.
   if (g_dbSyntax == DB_SYNTAX_TSDB)
      return true;
   // The timestamp is part of each table's primary key, so the key is dropped before the column
   // changes type and its values are rewritten, and added again at the end. Multiplying by 1000
   // keeps different timestamps different, so rows that were unique under the old key are unique
   // under the new one.
   return RunPlainChecked(DBDropPrimaryKey, L"idata") && RunPlainChecked(DBDropPrimaryKey, L"tdata") &&
          RunUnderSavepoint([] { return ConvertColumnToInt64(L"idata", L"idata_timestamp", true); }) &&
          RunUnderSavepoint([] { return ConvertColumnToInt64(L"tdata", L"tdata_timestamp", true); }) &&
          RunStepBatch(
              L"UPDATE idata SET idata_timestamp = idata_timestamp * 1000\nUPDATE tdata SET tdata_timestamp = tdata_timestamp * 1000\n") &&
          RunUnderSavepoint([] { return DBAddPrimaryKey(g_dbHandle, L"idata", L"item_id,idata_timestamp"); }, StatementKind::Checked) &&
          RunUnderSavepoint([] { return DBAddPrimaryKey(g_dbHandle, L"tdata", L"item_id,tdata_timestamp"); }, StatementKind::Checked);
}

// Goes through the objects class by class, each under its own savepoint, and stops at the first
// class that fails.
bool RecreatePerObjectDataTables()
{
   for (const wchar_t *table : {L"nodes", L"clusters", L"mobile_devices", L"access_points", L"chassis", L"sensors"})
   {
      if (!RunUnderSavepoint([table] { return RecreateDataTablesOfClass(table); }, StatementKind::Checked))
         return false;
   }
   // Here the objects are chosen by a query instead of a table name, because only the rows of
   // object_containers with class 29 or 30 are wanted.
   return RunUnderSavepoint([] { return RecreateDataTables(L"SELECT id FROM object_containers WHERE object_class=29 OR object_class=30"); },
                            StatementKind::Checked);
}

// Creates the incident tables, each before its own indexes. Columns such as assigned_user_id,
// resolved_by_user and close_time may be null, so an incident can exist before anyone is assigned
// to it or closes it. The key of incident_alarms starts with incident_id and does not help a
// search by alarm, which is what the separate index on alarm_id is for.
bool CreateIncidentTables()
{
   return RunStepQuery(L"CREATE TABLE incidents (id integer not null, creation_time integer not null, last_change_time integer not null, "
                       L"state integer not null, assigned_user_id integer, title varchar(255) not null, source_alarm_id integer, "
                       L"source_object_id integer not null, created_by_user integer not null, resolved_by_user integer, "
                       L"closed_by_user integer, resolve_time integer, close_time integer, PRIMARY KEY(id))") &&
          RunStepQuery(L"CREATE INDEX idx_incidents_state ON incidents(state)") &&
          RunStepQuery(L"CREATE INDEX idx_incidents_source_object ON incidents(source_object_id)") &&
          RunStepQuery(L"CREATE INDEX idx_incidents_assigned_user ON incidents(assigned_user_id)") &&
          RunStepQuery(
              L"CREATE TABLE incident_alarms (incident_id integer not null, alarm_id integer not null, linked_time integer not null, "
              L"linked_by_user integer not null, PRIMARY KEY(incident_id,alarm_id))") &&
          RunStepQuery(L"CREATE INDEX idx_incident_alarms_alarm ON incident_alarms(alarm_id)") &&
          RunStepQuery(
              L"CREATE TABLE incident_comments (id integer not null, incident_id integer not null, creation_time integer not null, "
              L"user_id integer not null, comment_text $SQL:TEXT not null, PRIMARY KEY(id))") &&
          RunStepQuery(L"CREATE INDEX idx_incident_comments_incident ON incident_comments(incident_id)") &&
          RunStepQuery(
              L"CREATE TABLE incident_activity_log (id integer not null, incident_id integer not null, timestamp integer not null, "
              L"user_id integer not null, activity_type integer not null, old_value varchar(255), new_value varchar(255), "
              L"details varchar(1000), PRIMARY KEY(id))") &&
          RunStepQuery(L"CREATE INDEX idx_incident_activity_incident ON incident_activity_log(incident_id)");
}

bool CreateIncidentEvents()
{
   // The names between %< and > in each message also appear in that event's parameter list, for
   // example oldStateName and newStateName for event 152. Renaming one means changing both places.
   // The GUIDs are constants, so an event has the same GUID in every database upgraded this way.
   return CreateStepEventTemplate(
              151, L"SYS_INCIDENT_OPENED", 0, L"a1b2c3d4-e5f6-7890-abcd-ef1234567890", L"Incident #%<incidentId> opened (%<title>)",
              EventDescription(L"Generated when a new incident is created.", {{L"incidentId", L"Incident ID"},
                                                                              {L"title", L"Incident title"},
                                                                              {L"sourceAlarmId", L"Source alarm ID (0 if manual)"},
                                                                              {L"createdByUser", L"User ID who created (0 if auto)"}})) &&
          CreateStepEventTemplate(
              152, L"SYS_INCIDENT_STATE_CHANGED", 0, L"b2c3d4e5-f6a7-8901-bcde-f12345678901",
              L"Incident #%<incidentId> state changed from %<oldStateName> to %<newStateName>",
              EventDescription(L"Generated when incident state changes.", {{L"incidentId", L"Incident ID"},
                                                                           {L"title", L"Incident title"},
                                                                           {L"oldState", L"Previous state code"},
                                                                           {L"oldStateName", L"Previous state name"},
                                                                           {L"newState", L"New state code"},
                                                                           {L"newStateName", L"New state name"},
                                                                           {L"userId", L"User ID who changed state"}})) &&
          CreateStepEventTemplate(
              153, L"SYS_INCIDENT_ASSIGNED", 0, L"e5f6a7b8-c9d0-1234-efab-345678901234",
              L"Incident #%<incidentId> assigned to user %<assignedUserName>",
              EventDescription(L"Generated when an incident is assigned to a user.", {{L"incidentId", L"Incident ID"},
                                                                                      {L"title", L"Incident title"},
                                                                                      {L"assignedUserId", L"Assigned user ID"},
                                                                                      {L"assignedUserName", L"Assigned user name"},
                                                                                      {L"assignedByUser", L"User ID who assigned"}})) &&
          CreateStepEventTemplate(
              154, L"SYS_INCIDENT_ALARM_LINKED", 0, L"ee499067-16c1-493d-8d1b-eefe02a4efb0",
              L"Alarm #%<alarmId> linked to incident #%<incidentId>",
              EventDescription(L"Generated when an alarm is linked to an incident.", {{L"incidentId", L"Incident ID"},
                                                                                      {L"title", L"Incident title"},
                                                                                      {L"alarmId", L"Alarm ID"},
                                                                                      {L"userId", L"User ID who linked"}})) &&
          CreateStepEventTemplate(
              155, L"SYS_INCIDENT_ALARM_UNLINKED", 0, L"7b5b0dff-0498-4342-a2ca-033a6f30d0a0",
              L"Alarm #%<alarmId> unlinked from incident #%<incidentId>",
              EventDescription(L"Generated when an alarm is unlinked from an incident.", {{L"incidentId", L"Incident ID"},
                                                                                          {L"title", L"Incident title"},
                                                                                          {L"alarmId", L"Alarm ID"},
                                                                                          {L"userId", L"User ID who unlinked"}}));
}

// Adds the bit to the rights of group 1073741825 where it is still clear and the extra condition (if any) holds.
bool GrantGroupObjectRight(const wchar_t *bitValue, const wchar_t *extraCondition)
{
   // Adding stands in for a bitwise OR, which is correct only while the bit is clear; the WHERE
   // clause ensures that. With 16777216, rights of 3 become 16777219, and a second run finds the
   // bit set and skips the row. The arguments are placed in the SQL text unchanged, so bitValue
   // must be a number with exactly one bit set.
   String query = String::format(L"UPDATE acl SET access_rights=access_rights+%ls WHERE user_id=1073741825 AND (%ls=0)", bitValue,
                                 BitAndTest(L"access_rights", bitValue).cstr());
   // The condition is joined with AND and not wrapped in parentheses here, so a caller whose
   // condition contains OR has to bring its own.
   if (extraCondition != nullptr)
      query = query + L" AND " + extraCondition;
   return RunStepQuery(query.cstr());
}
} // namespace

// The step functions from here on stand outside the unnamed namespace, which gives them external
// linkage so that they can be called from other source files. The helpers above are visible only
// in this one.
bool UpgradeFrom60_0To60_1()
{
   return CreateStepVariables({{L"ReportingServer.ResultsRetentionTime", L"90", 'I', L"days", false,
                                L"The retention time for report execution results."}}) &&
          RecordStepMinor(1);
}

bool UpgradeFrom60_1To60_2()
{
   // ai_instructions is added without a constraint, so existing policy rules simply hold null.
   return CreateStepVariables({{L"ThreadPool.AITasks.BaseSize", L"4", 'I', nullptr, true, L"Base size for AI tasks thread pool."},
                               {L"ThreadPool.AITasks.MaxSize", L"4", 'I', nullptr, true, L"Maximum size for AI tasks thread pool."}}) &&
          RunStepQuery(L"ALTER TABLE event_policy ADD ai_instructions $SQL:TEXT") && RecordStepMinor(2);
}

bool UpgradeFrom60_2To60_3()
{
   // Both indexes are on the execution log, so they can be created only after CreateAiTaskTables
   // has succeeded.
   return CreateAiTaskTables() &&
          RunStepQuery(L"CREATE INDEX idx_ai_task_exec_log_timestamp ON ai_task_execution_log(execution_timestamp)") &&
          RunStepQuery(L"CREATE INDEX idx_ai_task_exec_log_asset_id ON ai_task_execution_log(task_id)") && RecordStepMinor(3);
}

bool UpgradeFrom60_3To60_4()
{
   return DescribeThresholdEventsWithTheirIds() && RecordStepMinor(4);
}

bool UpgradeFrom60_4To60_5()
{
   // Speeds are in bits per second and need 64 bits: 10 Gbps is 10000000000, far above the 32-bit
   // limit of 2147483647. Existing interfaces start with a maximum of 0. Event 141 already exists
   // and only has its description replaced, while 148 is created as a new template.
   return RunStepBatch(L"ALTER TABLE interfaces ADD max_speed $SQL:INT64\nUPDATE interfaces SET max_speed=0\n") &&
          SetStepNotNull(L"interfaces", L"max_speed") &&
          ReplaceEventDescription(
              141, EventDescription(L"Generated when system detects interface speed change.",
                                    {{L"ifIndex", L"Interface index"},
                                     {L"ifName", L"Interface name"},
                                     {L"oldSpeed", L"Old speed in bps"},
                                     {L"oldSpeedText", L"Old speed in bps with optional multiplier (kbps, Mbps, etc.)"},
                                     {L"newSpeed", L"New speed in bps"},
                                     {L"newSpeedText", L"New speed in bps with optional multiplier (kbps, Mbps, etc.)"},
                                     {L"maxSpeed", L"Maximum speed in bps"},
                                     {L"maxSpeedText", L"Maximum speed in bps with optional multiplier (kbps, Mbps, etc.)"}})) &&
          CreateStepEventTemplate(
              148, L"SYS_IF_SPEED_BELOW_MAXIMUM", 1, L"c020c587-ab9f-4834-ba3c-91583c2871b1",
              L"Interface %<ifName> speed %<speedText> is below maximum %<maxSpeedText>",
              EventDescription(L"Generated when system detects that interface speed is below maximum.",
                               {{L"ifIndex", L"Interface index"},
                                {L"ifName", L"Interface name"},
                                {L"speed", L"Current speed in bps"},
                                {L"speedText", L"Current speed in bps with optional multiplier (kbps, Mbps, etc.)"},
                                {L"maxSpeed", L"Maximum speed in bps"},
                                {L"maxSpeedText", L"Maximum speed in bps with optional multiplier (kbps, Mbps, etc.)"}})) &&
          RecordStepMinor(5);
}

bool UpgradeFrom60_5To60_6()
{
   return RunStepQuery(L"ALTER TABLE nodes ADD last_events varchar(255)") && RecordStepMinor(6);
}

bool UpgradeFrom60_6To60_7()
{
   // The address, mask and index in the message come from the parameters listed below it, under
   // the same names.
   return CreateStepEventTemplate(
              149, L"SYS_IF_UNMANAGED", 0, L"dd449241-1886-41e3-a279-9a084ff64cec",
              L"Interface \"%<interfaceName>\" changed state to UNMANAGED (IP Addr: %<interfaceIpAddress>/%<interfaceNetMask>, IfIndex: "
              L"%<interfaceIndex>)",
              EventDescription(L"Generated when interface status changed to unmanaged.", {{L"interfaceObjectId", L"Interface object ID"},
                                                                                          {L"interfaceName", L"Interface name"},
                                                                                          {L"interfaceIpAddress", L"Interface IP address"},
                                                                                          {L"interfaceNetMask", L"Interface netmask"},
                                                                                          {L"interfaceIndex", L"Interface index"}})) &&
          RecordStepMinor(7);
}

// Moves collected data to millisecond timestamps in a fixed order: raw values, the single data
// tables, the templates for per-object tables, then the per-object tables themselves. Level 8 is
// recorded last, so a database at 60.8 has gone through all of them.
bool UpgradeFrom60_7To60_8()
{
   if (!ConvertRawValuesToMilliseconds())
      return false;
   // The background upgrades still expect the old layout; the dispatcher rolls the conversions back.
   if ((g_dbSyntax == DB_SYNTAX_PGSQL) && IsOnlineUpgradePending())
   {
      // The message tells the administrator what to run first. Because false is returned before
      // level 8 is recorded, the step starts again from 60.7 on the next attempt, with its
      // timestamps still in seconds after the rollback.
      WriteToTerminal(L"Pending background upgrades (\"ovdbmgr background-upgrade\") must be completed before this step.\n");
      return false;
   }
   // On TimescaleDB the first call returns true without touching idata and tdata, but the
   // templates and the per-object tables are still handled by the calls after it.
   return ConvertSingleDataTablesToMilliseconds() && WriteIDataTableTemplate() && WriteTDataTableTemplate() && DeleteDataIndexTemplates() &&
          RecreatePerObjectDataTables() && RecordStepMinor(8);
}

bool UpgradeFrom60_8To60_9()
{
   // The two parser configurations are handled under separate savepoints; if the first fails, the
   // second is not attempted and the level stays at 8.
   return RunUnderSavepoint([] { return AddParserRuleGuids(L"SyslogParser"); }) &&
          RunUnderSavepoint([] { return AddParserRuleGuids(L"WindowsEventParser"); }) && RecordStepMinor(9);
}

bool UpgradeFrom60_9To60_10()
{
   // The event and the limit that belongs to it arrive in the same step, so a database at level 10
   // has both.
   return CreateStepEventTemplate(150, L"SYS_NC_QUEUE_OVERFLOW", 1, L"67b1aebf-3862-44fa-9ff8-9098c9e63a12",
                                  L"Notification channel \"%<channelName>\" queue overflow (size=%<queueSize>, limit=%<maxQueueSize>)",
                                  EventDescription(L"Generated when notification channel queue size exceeds configured threshold.",
                                                   {{L"channelName", L"Notification channel name"},
                                                    {L"queueSize", L"Current queue size"},
                                                    {L"maxQueueSize", L"Configured maximum queue size"}})) &&
          CreateStepVariables({{L"NotificationChannels.MaxQueueSize", L"500", 'I', nullptr, false,
                                L"Maximum size of notification channel queue. When exceeded, new messages are dropped and event is "
                                L"generated. Set to 0 for unlimited."}}) &&
          RecordStepMinor(10);
}

bool UpgradeFrom60_10To60_11()
{
   // Nodes already in the table get a decommission_time of 0 before the column becomes not null.
   return RunStepBatch(L"ALTER TABLE nodes ADD decommission_time integer\nUPDATE nodes SET decommission_time=0\n") &&
          SetStepNotNull(L"nodes", L"decommission_time") &&
          CreateStepVariables({{L"Objects.Nodes.DefaultDecommissionExpirationTime", L"30", 'I', L"days", false,
                                L"Default expiration time in days for decommissioned nodes"}}) &&
          RecordStepMinor(11);
}

bool UpgradeFrom60_11To60_12()
{
   // The key consists of the object and the data key, so an object can have many entries but only
   // one value for each key. The value itself may be null.
   return CreateStepTable(L"CREATE TABLE object_ai_data (object_id integer not null, data_key varchar(127) not null, "
                          L"data_value $SQL:TEXT null, PRIMARY KEY(object_id,data_key))") &&
          RecordStepMinor(12);
}

bool UpgradeFrom60_12To60_13()
{
   // All existing objects are marked as not hidden, which also satisfies the constraint that
   // follows.
   return RunStepBatch(L"ALTER TABLE object_properties ADD is_hidden integer\nUPDATE object_properties SET is_hidden=0\n") &&
          SetStepNotNull(L"object_properties", L"is_hidden") && RecordStepMinor(13);
}

bool UpgradeFrom60_13To60_14()
{
   // On other databases the first comparison is already true, so the Oracle routine is not called
   // and only the level is recorded. On Oracle the routine must succeed first.
   return ((g_dbSyntax != DB_SYNTAX_ORACLE) || UseOracleCharacterSemantics()) && RecordStepMinor(14);
}

bool UpgradeFrom60_14To60_15()
{
   // The new right goes only to entries of the group that already hold the bit with value 2.
   // Rights of 3 become 16777219; rights of 1 lack that bit and stay 1. The condition is a local
   // string, so its pointer remains valid during the call.
   String valueTwoSet = String::format(L"(%ls<>0)", BitAndTest(L"access_rights", L"2").cstr());
   return GrantGroupObjectRight(L"16777216", valueTwoSet.cstr()) && RecordStepMinor(15);
}

bool UpgradeFrom60_15To60_16()
{
   // incident_delay is filled with 0 and made not null, whereas title and description may stay
   // null. The null passed as extra condition means that every entry of the group whose bit is
   // clear receives the right, unlike in the step before.
   return CreateIncidentTables() && RunStepQuery(L"ALTER TABLE event_policy ADD incident_delay integer") &&
          RunStepQuery(L"UPDATE event_policy SET incident_delay=0") && SetStepNotNull(L"event_policy", L"incident_delay") &&
          RunStepQuery(L"ALTER TABLE event_policy ADD incident_title varchar(255)") &&
          RunStepQuery(L"ALTER TABLE event_policy ADD incident_description varchar(2000)") && CreateIncidentEvents() &&
          // Only where it is clear: added to a set bit 25 it would carry into bit 26.
          GrantGroupObjectRight(L"33554432", nullptr) && RecordStepMinor(16);
}

bool UpgradeFrom60_16To60_17()
{
   // Only incident_ai_depth is filled and constrained; incident_ai_prompt may be null, so rules
   // without a prompt need no placeholder text.
   return RunStepBatch(L"ALTER TABLE event_policy ADD incident_ai_depth integer\nALTER TABLE event_policy ADD incident_ai_prompt "
                       L"varchar(2000)\nUPDATE event_policy SET incident_ai_depth=0\n") &&
          SetStepNotNull(L"event_policy", L"incident_ai_depth") && RecordStepMinor(17);
}

bool UpgradeFrom60_17To60_18()
{
   // incident_comments exists only from level 16 on, so this step relies on the order of levels.
   // The flag is a character, so comments already present get the string '0' and not the number.
   return RunStepBatch(L"ALTER TABLE incident_comments ADD ai_generated char(1)\nUPDATE incident_comments SET ai_generated='0'\n") &&
          SetStepNotNull(L"incident_comments", L"ai_generated") && RecordStepMinor(18);
}

bool UpgradeFrom60_18To60_19()
{
   // Existing items start with an interval of 1, not 0 as in most other columns added in this
   // file. As elsewhere, the fill must come before the constraint.
   return RunStepQuery(L"ALTER TABLE items ADD sample_save_interval integer") && RunStepQuery(L"UPDATE items SET sample_save_interval=1") &&
          SetStepNotNull(L"items", L"sample_save_interval") && RecordStepMinor(19);
}
