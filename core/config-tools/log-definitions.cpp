// The logs clients browse: the core's sixteen built-in definitions (which
// table, which columns, and the system rights a user needs to open each),
// then those that loaded server modules publish through their descriptors.
#include "ovcore-config-tools-logs.h"
#include "ovcore-kernel-modules.h"

#include <ovsrvflags.h>

#include <cstdlib>
#include <cwchar>

// Lookups and listings of log definitions draw on two sources in a fixed order: this constant
// array, then the arrays that loaded modules publish. FindLogDefinition and
// FindLogDefinitionByName differ only in whether a table name counts as a match, and both go
// through FindLog; EnumerateLogDefinitions walks the same sources itself. Callers get pointers
// into those arrays, not copies. Column lists here end with a null name, and a column's third
// value is the type number that LogColumnTypeName turns into text. The column named third in an
// entry need not be in its list: SnmpTrapLog gives trap_id but does not list it.
static const OVCORE_LOG s_logs[] = {
    {L"AIOperatorExecutionLog",
     L"ai_operator_execution_log",
     L"record_id",
     nullptr,
     UINT64_C(0x400),
     "AI operator execution log. Tracks AI operator instance executions (monitoring iterations) including instance "
     "name, status (completed, failed, skipped, check fired, check error), iteration number, duration, token usage, "
     "and explanation of results or errors. Standing check runs are logged only when a check fires or fails.",
     {
      {L"record_id", L"Record ID", 6, LC_RECORD_ID},
      {L"execution_timestamp", L"Timestamp", 5, LC_PRIMARY_TIMESTAMP},
      {L"instance_id", L"Instance", 6, 0},
      {L"instance_name", L"Instance Name", 0, 0},
      {L"status", L"Status", 22, LC_QUOTED_VALUE},
      {L"iteration", L"Iteration", 6, 0},
      {L"duration_ms", L"Duration (ms)", 6, 0},
      {L"input_tokens", L"Input Tokens", 6, 0},
      {L"output_tokens", L"Output Tokens", 6, 0},
      {L"explanation", L"Explanation", 11, 0},
      {nullptr, nullptr, 0, 0}}},
    {L"AIOperatorObservations",
     L"ai_operator_observations",
     L"id",
     L"object_id",
     UINT64_C(0x400),
     "AI operator observations. Persistent stream of notable findings recorded by AI operator instances (anomalies, "
     "degradations, recoveries, trends) with severity, related object, supporting references, and review state "
     "(new, acknowledged, dismissed).",
     {
      {L"id", L"ID", 6, LC_RECORD_ID},
      {L"observation_timestamp", L"Timestamp", 5, LC_PRIMARY_TIMESTAMP},
      {L"instance_id", L"Instance", 6, 0},
      {L"severity", L"Severity", 1, 0},
      {L"title", L"Title", 0, 0},
      {L"body", L"Details", 11, 0},
      {L"object_id", L"Object", 2, LC_ANY_OBJECT},
      {L"refs", L"References", 11, 0},
      {L"state", L"State", 23, LC_QUOTED_VALUE},
      {nullptr, nullptr, 0, 0}}},
    {L"AITaskLog",
     L"ai_task_execution_log",
     L"record_id",
     nullptr,
     UINT64_C(0x400),
     "AI task execution log. Tracks AI assistant task executions including task descriptions, user, status "
     "(pending, running, completed, failed), iteration count, and explanations of results or errors.",
     {
      {L"record_id", L"Record ID", 6, LC_RECORD_ID},
      {L"execution_timestamp", L"Timestamp", 5, LC_PRIMARY_TIMESTAMP},
      {L"task_id", L"Task", 6, 0},
      {L"task_description", L"Task Description", 0, 0},
      {L"user_id", L"User", 3, 0},
      {L"status", L"Status", 18, LC_QUOTED_VALUE},
      {L"iteration", L"Iteration", 6, 0},
      {L"explanation", L"Explanation", 11, 0},
      {nullptr, nullptr, 0, 0}}},
    {L"AlarmLog",
     L"alarms",
     L"alarm_id",
     L"source_object_id",
     UINT64_C(0x400),
     "Alarm (alert) log containing all current and historical alarms. Includes alarm state (outstanding, "
     "acknowledged, resolved, terminated), helpdesk state, severity levels (normal to critical), source object, "
     "trigger event, timestamps, user actions (acknowledge, resolve, terminate), and event processing rule "
     "information.",
     {
      {L"alarm_id", L"Alarm ID", 6, 0},
      {L"alarm_state", L"State", 7, 0},
      {L"hd_state", L"Helpdesk State", 8, 0},
      {L"source_object_id", L"Source", 2, 0},
      {L"zone_uin", L"Zone", 9, 0},
      {L"dci_id", L"DCI", 6, 0},
      {L"current_severity", L"Severity", 1, 0},
      {L"original_severity", L"Original Severity", 1, 0},
      {L"source_event_code", L"Event", 4, 0},
      {L"message", L"Message", 0, 0},
      {L"repeat_count", L"Repeat Count", 6, 0},
      {L"creation_time", L"Created", 5, 0},
      {L"last_change_time", L"Last Changed", 5, 0},
      {L"ack_by", L"Ack by", 3, 0},
      {L"resolved_by", L"Resolved by", 3, 0},
      {L"term_by", L"Terminated by", 3, 0},
      {L"rule_guid", L"Rule", 0, 0},
      {L"rule_description", L"Rule Description", 0, 0},
      {L"alarm_key", L"Key", 0, 0},
      {L"event_tags", L"Event Tags", 0, 0},
      {nullptr, nullptr, 0, 0}}},
    {L"AssetChangeLog",
     L"asset_change_log",
     L"record_id",
     L"asset_id",
     UINT64_C(0x4000000000000),
     "Asset management change log. Tracks all changes to asset attributes including operation type (create, update, "
     "delete), old and new values, user who made the change, and linked objects.",
     {
      {L"record_id", L"Record ID", 6, LC_RECORD_ID},
      {L"operation_timestamp", L"Timestamp", 5, LC_PRIMARY_TIMESTAMP},
      {L"asset_id", L"Asset", 2, 0},
      {L"attribute_name", L"Attribute name", 0, 0},
      {L"operation", L"Operation", 16, 0},
      {L"old_value", L"Old value", 0, 0},
      {L"new_value", L"New value", 0, 0},
      {L"user_id", L"User", 3, 0},
      {L"linked_object_id", L"Linked object", 2, LC_ANY_OBJECT},
      {nullptr, nullptr, 0, 0}}},
    {L"AuditLog",
     L"audit_log",
     L"record_id",
     L"object_id",
     UINT64_C(0x4000),
     "Audit log for security and compliance tracking. Records user actions, configuration changes, and system "
     "events with subsystem identification, user and session info, workstation address, detailed message, and "
     "change tracking (old/new values). Includes HMAC for tamper detection.",
     {
      {L"record_id", L"Record ID", 6, LC_RECORD_ID},
      {L"timestamp", L"Timestamp", 5, 0},
      {L"subsystem", L"Subsystem", 0, 0},
      {L"object_id", L"Object", 2, LC_ANY_OBJECT},
      {L"user_id", L"User", 3, 0},
      {L"session_id", L"Session", 6, 0},
      {L"workstation", L"Workstation", 0, 0},
      {L"message", L"Message", 0, 0},
      {L"old_value", L"Old value", 11, 0},
      {L"new_value", L"New value", 11, 0},
      {L"value_type", L"Value type", 11, 0},
      {L"hmac", L"HMAC", 11, 0},
      {nullptr, nullptr, 0, 0}}},
    {L"ConnectionHistory",
     L"connection_history",
     L"record_id",
     L"switch_id",
     UINT64_C(0x10000000000000),
     "Connection history log. Tracks MAC address connections, disconnections, and movements on switch ports. "
     "Contains MAC address, resolved IP address, node ID, switch and interface where the event occurred, VLAN ID, "
     "and event type (connect, disconnect, move).",
     {
      {L"record_id", L"Record ID", 6, LC_RECORD_ID},
      {L"event_timestamp", L"Time", 5, LC_PRIMARY_TIMESTAMP},
      {L"mac_address", L"MAC Address", 19, 0},
      {L"ip_address", L"IP Address", 0, 0},
      {L"node_id", L"Node", 2, 0},
      {L"switch_id", L"Switch", 2, 0},
      {L"interface_id", L"Port", 2, LC_INTERFACE_ID},
      {L"vlan_id", L"VLAN", 6, 0},
      {L"event_type", L"Event Type", 20, 0},
      {L"old_switch_id", L"Old Switch", 2, 0},
      {L"old_interface_id", L"Old Port", 2, LC_INTERFACE_ID},
      {nullptr, nullptr, 0, 0}}},
    {L"EventLog",
     L"event_log",
     L"event_id",
     L"event_source",
     UINT64_C(0x400),
     "Orvane system event log. Contains events generated by monitoring (thresholds, status changes), SNMP traps, "
     "syslog messages, agent notifications, and scripts. Includes event code, severity (normal to critical), origin "
     "(SYSTEM, SNMP, SYSLOG, AGENT, SCRIPT), source object, message, tags, and optional raw data in JSON format.",
     {
      {L"event_id", L"ID", 6, 0},
      {L"event_timestamp", L"Time", 5, LC_PRIMARY_TIMESTAMP},
      {L"origin_timestamp", L"Origin time", 5, 0},
      {L"origin", L"Origin", 10, 0},
      {L"event_source", L"Source", 2, 0},
      {L"zone_uin", L"Zone", 9, 0},
      {L"dci_id", L"DCI", 6, 0},
      {L"event_code", L"Event", 4, 0},
      {L"event_severity", L"Severity", 1, 0},
      {L"event_message", L"Message", 0, 0},
      {L"event_tags", L"Event tags", 0, 0},
      {L"root_event_id", L"Root ID", 6, 0},
      {L"raw_data", L"Raw data", 12, 0},
      {nullptr, nullptr, 0, 0}}},
    {L"MaintenanceJournal",
     L"maintenance_journal",
     L"record_id",
     L"object_id",
     UINT64_C(0),
     "Maintenance journal for documenting maintenance activities, notes, and observations about objects. Tracks "
     "author, last editor, creation and modification times, and free-form description text.",
     {
      {L"record_id", L"Record ID", 6, LC_RECORD_ID},
      {L"object_id", L"Object", 2, LC_ANY_OBJECT},
      {L"author", L"Author", 3, 0},
      {L"last_edited_by", L"Last edited dy", 3, 0},
      {L"description", L"Description", 0, 0},
      {L"creation_time", L"Creation time", 5, LC_PRIMARY_TIMESTAMP},
      {L"modification_time", L"Modification time", 5, LC_PRIMARY_TIMESTAMP},
      {nullptr, nullptr, 0, 0}}},
    {L"NotificationLog",
     L"notification_log",
     L"id",
     nullptr,
     UINT64_C(0x80000000000000),
     "Notification delivery log. Records all notification attempts including channel (email, SMS, Teams, etc.), "
     "recipient address, subject, message body, triggering event, processing rule, and delivery status "
     "(success/failure).",
     {
      {L"id", L"ID", 6, LC_RECORD_ID},
      {L"notification_timestamp", L"Timestamp", 5, LC_PRIMARY_TIMESTAMP},
      {L"notification_channel", L"Channel", 0, 0},
      {L"recipient", L"Recipient", 0, 0},
      {L"subject", L"Subject", 0, 0},
      {L"message", L"Message", 0, 0},
      {L"event_code", L"Event", 4, 0},
      {L"event_id", L"Event ID", 6, 0},
      {L"rule_id", L"Rule ID", 0, 0},
      {L"rule_description", L"Rule description", 0, 0},
      {L"success", L"Status", 13, LC_QUOTED_VALUE},
      {nullptr, nullptr, 0, 0}}},
    {L"PackageDeploymentLog",
     L"package_deployment_log",
     L"job_id",
     nullptr,
     UINT64_C(0x200),
     "Software package deployment log. Tracks package installations and updates on managed nodes including "
     "execution and completion times, target node, initiating user, deployment status (pending, running, completed, "
     "failed), failure reasons, and package details (name, version, type, platform).",
     {
      {L"job_id", L"Job ID", 6, LC_RECORD_ID},
      {L"execution_time", L"Execution time", 5, LC_PRIMARY_TIMESTAMP},
      {L"completion_time", L"Completion time", 5, LC_PRIMARY_TIMESTAMP},
      {L"node_id", L"Node", 2, 0},
      {L"user_id", L"User", 3, 0},
      {L"status", L"Status", 17, 0},
      {L"failure_reason", L"Failure reason", 0, 0},
      {L"pkg_id", L"Package ID", 6, 0},
      {L"pkg_type", L"Package type", 0, 0},
      {L"pkg_name", L"Package name", 0, 0},
      {L"version", L"Package version", 0, 0},
      {L"platform", L"Platform", 0, 0},
      {L"pkg_file", L"Package file", 0, 0},
      {L"command", L"Command", 0, 0},
      {L"description", L"Package description", 0, 0},
      {nullptr, nullptr, 0, 0}}},
    {L"ServerActionExecutionLog",
     L"server_action_execution_log",
     L"id",
     nullptr,
     UINT64_C(0x100000000000000),
     "Server action execution log. Records execution of server-side actions triggered by event processing rules "
     "including action name, notification channel, recipient, subject, action data/command, triggering event, and "
     "execution status (success/failure).",
     {
      {L"id", L"ID", 6, LC_RECORD_ID},
      {L"action_timestamp", L"Timestamp", 5, LC_PRIMARY_TIMESTAMP},
      {L"action_id", L"Action ID", 6, 0},
      {L"action_name", L"Action name", 0, 0},
      {L"channel_name", L"Channel name", 0, 0},
      {L"recipient", L"Recipient", 0, 0},
      {L"subject", L"Subject", 0, 0},
      {L"action_data", L"Action data", 0, 0},
      {L"event_id", L"Event ID", 6, 0},
      {L"event_code", L"Event", 4, 0},
      {L"rule_guid", L"Rule", 0, 0},
      {L"rule_description", L"Rule description", 0, 0},
      {L"success", L"Status", 13, LC_QUOTED_VALUE},
      {nullptr, nullptr, 0, 0}}},
    {L"SnmpTrapLog",
     L"snmp_trap_log",
     L"trap_id",
     L"object_id",
     UINT64_C(0x2000),
     "SNMP trap log. Records all SNMP traps received from network devices including timestamp, source IP address, "
     "matched object, zone, trap OID (identifying the trap type), and varbind list (variable bindings with "
     "OID=value pairs).",
     {
      {L"trap_timestamp", L"Time", 5, LC_PRIMARY_TIMESTAMP},
      {L"ip_addr", L"Source IP", 0, 0},
      {L"object_id", L"Object", 2, 0},
      {L"zone_uin", L"Zone", 9, 0},
      {L"trap_oid", L"Trap OID", 0, 0},
      {L"trap_varlist", L"Varbinds", 0, 0},
      {nullptr, nullptr, 0, 0}}},
    {L"syslog",
     L"syslog",
     L"msg_id",
     L"source_object_id",
     UINT64_C(0x20000000),
     "RFC 5424 syslog messages from network devices and servers. Contains severity (0=emergency to 7=debug), "
     "facility codes (0=kern to 23=local7), timestamps, source object, hostname, tag (process/application name), "
     "and message text. Essential for system and network troubleshooting.",
     {
      {L"msg_timestamp", L"Time", 5, LC_PRIMARY_TIMESTAMP},
      {L"source_object_id", L"Source", 2, 0},
      {L"zone_uin", L"Zone", 9, 0},
      {L"facility", L"Facility", 6, 0},
      {L"severity", L"Severity", 6, 0},
      {L"hostname", L"Host", 0, 0},
      {L"msg_tag", L"Tag", 0, 0},
      {L"msg_text", L"Text", 0, 0},
      {L"msg_procid", L"Process ID", 0, 0},
      {L"msg_msgid", L"Message ID", 0, 0},
      {L"msg_sd", L"Structured Data", 0, 0},
      {nullptr, nullptr, 0, 0}}},
    {L"WindowsEventLog",
     L"win_event_log",
     L"id",
     L"node_id",
     UINT64_C(0x20000000),
     "Windows Event Log entries collected from monitored Windows hosts. Contains log name (System, Application, "
     "Security, etc.), event source (application/service name), severity (1=Error, 2=Warning, 4=Info, "
     "8=AuditSuccess, 16=AuditFailure, 256=Critical), event code, message text, and raw event data. Useful for "
     "Windows system troubleshooting and security monitoring.",
     {
      {L"id", L"ID", 6, LC_RECORD_ID},
      {L"event_timestamp", L"Time", 5, LC_PRIMARY_TIMESTAMP},
      {L"origin_timestamp", L"Origin time", 5, 0},
      {L"node_id", L"Source", 2, 0},
      {L"zone_uin", L"Zone", 9, 0},
      {L"log_name", L"Log name", 0, 0},
      {L"event_source", L"Event source", 0, 0},
      {L"event_severity", L"Event severity", 6, 0},
      {L"event_code", L"Event code", 6, 0},
      {L"message", L"Message", 0, 0},
      {L"raw_data", L"Raw data", 11, 0},
      {nullptr, nullptr, 0, 0}}},
    {L"OpenTelemetryLog",
     L"otel_log",
     L"id",
     L"node_id",
     UINT64_C(0x20000000),
     "OpenTelemetry log records ingested via OTLP/HTTP. Contains service and instrumentation scope names, OTLP "
     "severity (1=TRACE to 24=FATAL) with optional severity text, trace and span identifiers for correlation, the "
     "log body, and flattened resource/record attributes as JSON. Useful for application-level observability.",
     {
      {L"id", L"ID", 6, LC_RECORD_ID},
      {L"log_timestamp", L"Time", 21, LC_PRIMARY_TIMESTAMP},
      {L"origin_timestamp", L"Origin time", 21, 0},
      {L"observed_timestamp", L"Observed time", 21, 0},
      {L"node_id", L"Source", 2, 0},
      {L"zone_uin", L"Zone", 9, 0},
      {L"service_name", L"Service", 0, 0},
      {L"scope_name", L"Scope", 0, 0},
      {L"severity_number", L"Severity", 6, 0},
      {L"severity_text", L"Severity text", 0, 0},
      {L"trace_id", L"Trace ID", 0, 0},
      {L"span_id", L"Span ID", 0, 0},
      {L"flags", L"Flags", 6, 0},
      {L"dropped_attributes_count", L"Dropped attributes", 6, 0},
      {L"body", L"Body", 0, 0},
      {L"attributes", L"Attributes", 12, 0},
      {nullptr, nullptr, 0, 0}}},
};

// Letter case is ignored, so ALARMLOG finds AlarmLog. With tableToo set, the table name counts as
// well: alarms then also leads to AlarmLog, while without it the same text matches no built-in
// entry. The strings go straight to wcscasecmp, so neither the name looked for nor the log's own
// may be null, and a terminating entry has to be recognized before it gets here.
static bool NameMatches(const OVCORE_LOG &log, const wchar_t *name, bool tableToo)
{
   return (wcscasecmp(log.name, name) == 0) || (tableToo && (wcscasecmp(log.table, name) == 0));
}

// Module logs are published by code that shutdown is about to unload or stop
// serving, so they are consulted only while the server runs.
static const OVCORE_LOG *FindModuleLog(const wchar_t *name, bool tableToo)
{
   // The flag is tested once, before the walk. During shutdown a module log therefore looks to a
   // caller just like one that does not exist, while built-in logs are still found, as FindLog
   // searches them without this test.
   if (IsServerFlagSet(AF_SHUTDOWN))
      return nullptr;
   // Carries the match out of the lambda, whose own return value only steers the walk over the
   // modules. It stays null if no module publishes a matching log.
   const OVCORE_LOG *found = nullptr;
   ForEachModuleEntry(&OVMODULE::logs,
                      [&](const OVMODULE &, const OVCORE_LOG *logs)
                      {
                         // A module's array comes without a length and is ended by an entry whose
                         // name is null, unlike s_logs, whose size is known from its declaration.
                         // The name is tested before NameMatches sees the entry, so wcscasecmp is
                         // not handed the terminator's null. An array that starts with the
                         // terminator is simply passed over.
                         for (const OVCORE_LOG *log = logs; log->name != nullptr; log++)
                         {
                            if (NameMatches(*log, name, tableToo))
                            {
                               // This points into the module's own array and nothing is copied, so
                               // the definition can be used only as long as the module stays
                               // loaded. A caller that keeps the pointer must drop it before then.
                               found = log;
                               // True ends the search at the first match, so of two modules with a
                               // log of the same name the one visited first supplies the
                               // definition. Without it a later module could overwrite found.
                               return true;
                            }
                         }
                         return false;
                      });
   return found;
}

// Built-in logs are searched first, so a module cannot replace one by publishing the same name.
// With tableToo set this covers table names too: a module log called alarms would be hidden by
// AlarmLog, whose table is alarms, yet could still be found with tableToo off. Name and table are
// tested together, entry by entry, so an earlier entry's table wins over a later entry's name.
static const OVCORE_LOG *FindLog(const wchar_t *name, bool tableToo)
{
   // The loop variable refers to the array element itself; with a copy, the address returned below
   // would dangle as soon as the loop is left. Each entry reached is compared, so s_logs must not
   // get a terminating entry with null names such as the module arrays need.
   for (const OVCORE_LOG &log : s_logs)
   {
      if (NameMatches(log, name, tableToo))
         return &log;
   }
   return FindModuleLog(name, tableToo);
}

// Accepts either identifier of a log, so EventLog and event_log give the same definition. The
// result is null if nothing matches. The user's rights are not looked at here; the definition only
// carries the rights that opening the log requires.
const OVCORE_LOG *FindLogDefinition(const wchar_t *name)
{
   return FindLog(name, true);
}

// Here a table name does not count: event_log gives null unless a module publishes a log under
// that name, while EventLog is found in any letter case. For syslog the two lookups agree, as its
// name and table are equal. Search order and the treatment of modules during shutdown are the same
// as in FindLogDefinition.
const OVCORE_LOG *FindLogDefinitionByName(const wchar_t *name)
{
   return FindLog(name, false);
}

// Built-in logs come in the order of s_logs, then each module's logs in the order of its array.
// Names are not compared, so a module log that shares its name with a built-in one is reported
// too, although a lookup by that name returns the built-in one.
void EnumerateLogDefinitions(const std::function<void(const OVCORE_LOG *)> &callback)
{
   // An empty function is treated as a programming error and ends the process here, before any
   // definition is delivered, instead of surfacing as a std::bad_function_call from the first call
   // below.
   if (!callback)
      abort();
   for (const OVCORE_LOG &log : s_logs)
      callback(&log);
   // The test stands after the first loop because s_logs is the core's own data and does not
   // depend on modules. A listing during shutdown is therefore shorter, but not empty.
   if (IsServerFlagSet(AF_SHUTDOWN))
      return;
   ForEachModuleEntry(&OVMODULE::logs,
                      [&](const OVMODULE &, const OVCORE_LOG *logs)
                      {
                         // The callback receives a pointer into the module's array, with the same
                         // limit on its lifetime as a lookup result. It returns nothing, so it has
                         // no way to end the listing early; a search for one log is better done
                         // with the lookup functions.
                         for (const OVCORE_LOG *log = logs; log->name != nullptr; log++)
                            callback(log);
                         // False after each module keeps the walk going, in contrast to
                         // FindModuleLog, which returns true once it has its match. True here
                         // would drop the logs of modules not yet visited.
                         return false;
                      });
}

// The result is a string literal, so the caller must not free it, and it is never null: a number
// without a name still yields a printable word.
const char *LogColumnTypeName(int type)
{
   // The position in this array is the type number: AlarmLog's severity columns have type 1 and
   // give severity, its alarm_state has 7 and gives alarmState. A new name therefore goes at the
   // end; inserting or removing one in the middle would rename the types after it. Numbers 14, 15,
   // 24 and 25 occur in no built-in log but hold their places all the same. Both 5, used by
   // EventLog, and 21, used by OpenTelemetryLog, give timestamp, so a name cannot be turned back
   // into a single type number.
   static const char *const names[] = {"text",
                                        "severity",
                                        "objectId",
                                        "userId",
                                        "eventCode",
                                        "timestamp",
                                        "integer",
                                        "alarmState",
                                        "alarmHelpdeskState",
                                        "zoneUIN",
                                        "eventOrigin",
                                        "textDetails",
                                        "jsonDetails",
                                        "completionStatus",
                                        "actionCode",
                                        "atmTransactionCode",
                                        "assetOperation",
                                        "deploymentStatus",
                                        "aiTaskStatus",
                                        "macAddress",
                                        "connectionEvent",
                                        "timestamp",
                                        "aiOperatorExecutionStatus",
                                        "observationState",
                                        "atmTransactionOutcome",
                                        "atmTransactionEntryMode"};
   // There are 26 names, so 0 to 25 are valid, and both 26 and -1 give unknown. The length is
   // computed from the array, so it follows when a name is added. The cast to int keeps the
   // comparison signed, and the lower bound is tested first, so a negative type is rejected before
   // it can index the array.
   return ((type >= 0) && (type < static_cast<int>(sizeof(names) / sizeof(names[0])))) ? names[type] : "unknown";
}
