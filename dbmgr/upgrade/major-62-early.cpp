// Steps 62.0 to 62.19 of major version 62 (62.12 to 62.15 stand in
// major-62-images.cpp): script write restriction, DCI data aggregation,
// password hashing settings, new group rights, the back-port of major 61's
// timestamp index, the trap credential mismatch alarm and stored
// OpenTelemetry logs.
#include "../dbmgr.h"
#include "major-62-steps.h"
#include "step-helpers.h"
#include "steps-61-62.h"
#include <ovdbmgr.h>
#include <ovterminal.h>
#include <cstdio>

namespace
{
// The extension's version text, empty when there is none; false when the query fails.
bool ReadTimescaleVersion(char *version, size_t size)
{
   db_result_t *result = SelectForStep(L"SELECT extversion FROM pg_extension WHERE extname='timescaledb'");
   if (result == nullptr)
      return false;
   version[0] = 0;
   if (DBGetNumRows(result) > 0)
      DBGetFieldA(result, 0, 0, version, size);
   DBFreeResult(result);
   return true;
}

// Every statement must succeed, even under -X: half a set of aggregates serves no query.
bool CreateContinuousAggregates()
{
   for (size_t i = 0; i < g_storageClassCount; i++)
   {
      if (!SQLQuery(HourlyAggregateDefinition(g_storageClasses[i]).cstr()) || !SQLQuery(DailyAggregateDefinition(g_storageClasses[i]).cstr()))
         return false;
   }
   return RunStepQuery(StorageClassUnionView(L"idata_1h", L"idata_1h_sc_", L" ").cstr()) &&
          RunStepQuery(StorageClassUnionView(L"idata_1d", L"idata_1d_sc_", L" ").cstr());
}

bool CreateOtelLogTable()
{
   if (g_dbSyntax == DB_SYNTAX_TSDB)
   {
      return CreateStepTable(L"CREATE TABLE otel_log (id bigint not null, log_timestamp timestamptz not null, origin_timestamp bigint not null, "
                             L"observed_timestamp bigint not null, node_id integer not null, zone_uin integer not null, "
                             L"service_name varchar(127) null, scope_name varchar(127) null, severity_number integer not null, "
                             L"severity_text varchar(31) null, trace_id varchar(32) null, span_id varchar(16) null, flags integer not null, "
                             L"dropped_attributes_count integer not null, body text null, attributes text null, "
                             L"PRIMARY KEY(id,log_timestamp))") &&
             RunStepQuery(L"SELECT create_hypertable('otel_log', 'log_timestamp', chunk_time_interval => interval '86400 seconds')");
   }
   return CreateStepTable(L"CREATE TABLE otel_log (id $SQL:INT64 not null, log_timestamp $SQL:INT64 not null, "
                          L"origin_timestamp $SQL:INT64 not null, observed_timestamp $SQL:INT64 not null, node_id integer not null, "
                          L"zone_uin integer not null, service_name varchar(127) null, scope_name varchar(127) null, "
                          L"severity_number integer not null, severity_text varchar(31) null, trace_id varchar(32) null, "
                          L"span_id varchar(16) null, flags integer not null, dropped_attributes_count integer not null, "
                          L"body $SQL:TEXT null, attributes $SQL:TEXT null, PRIMARY KEY(id))");
}
} // namespace

bool IsTimescaleVersionForAggregates(const char *version)
{
   int major = 0, minor = 0;
   if (sscanf(version, "%d.%d.", &major, &minor) < 2)
      return false;
   return (major > 2) || ((major == 2) && (minor >= 10));
}

bool UpgradeFrom62_0To62_1()
{
   return CreateStepVariables({{L"Scripts.RestrictWriteAccess", L"1", 'B', nullptr, false,
                                L"Restrict write access for transformation, filter, predicate, and analysis scripts (DCI "
                                L"transformations, autobind filters, thresholds, conditions, RCA, etc.). When enabled, such scripts "
                                L"cannot modify objects."}}) &&
          RecordStepMinor(1);
}

bool UpgradeFrom62_1To62_2()
{
   return RunStepBatch(L"ALTER TABLE object_tools ADD applicable_classes integer\nUPDATE object_tools SET applicable_classes=1\n") &&
          SetStepNotNull(L"object_tools", L"applicable_classes") && RecordStepMinor(2);
}

bool UpgradeFrom62_2To62_3()
{
   return GrantSystemAccessBit(L"user_groups", L"id=1073741825", L"108086391056891904") && RecordStepMinor(3);
}

bool UpgradeFrom62_3To62_4()
{
   return CreateStepVariables({{L"DebugConsole.AllowedScriptLocations", L"@library", 'S', nullptr, false,
                                L"Ordered, comma-separated list of locations searched by the debug console \"exec\" command. Use "
                                L"@library for the server script library or an absolute directory path (non-recursive). Empty value "
                                L"disables \"exec\"."}}) &&
          RecordStepMinor(4);
}

bool UpgradeFrom62_4To62_5()
{
   return RunBackPortedWork(61, 36, IndexDataTablesByTimestamp) && RecordStepMinor(5);
}

bool UpgradeFrom62_5To62_6()
{
   return RunStepBatch(L"ALTER TABLE items ADD aggregation_disabled char(1)\n"
                       L"ALTER TABLE items ADD hourly_retention integer\n"
                       L"ALTER TABLE items ADD daily_retention integer\n"
                       L"ALTER TABLE items ADD aggregation_watermark $SQL:INT64\n"
                       L"UPDATE items SET aggregation_disabled='0'\n") &&
          SetStepNotNull(L"items", L"aggregation_disabled") &&
          RunUnderSavepoint([] { return DBMgrMetaDataWriteInt32(L"BooleanAggregationMode", 1); }) &&
          CreateStepVariables(
              {{L"DataCollection.Aggregation.Enabled", L"0", 'B', nullptr, true,
                L"Master switch for DCI data aggregation. When enabled, the server rolls up raw DCI values into hourly and daily "
                L"aggregates for eligible items."},
               {L"DataCollection.Aggregation.DefaultHourlyRetentionTime", L"365", 'I', L"days", false,
                L"Default retention time for hourly DCI aggregates. Individual DCIs can override this setting."},
               {L"DataCollection.Aggregation.DefaultDailyRetentionTime", L"1825", 'I', L"days", false,
                L"Default retention time for daily DCI aggregates. Individual DCIs can override this setting."},
               {L"DataCollection.Aggregation.HourlyCloseWindow", L"300", 'I', L"seconds", false,
                L"Lag in seconds before a closed hour is rolled up into the hourly aggregate, giving late samples time to arrive."},
               {L"DataCollection.Aggregation.DailyCloseWindow", L"1800", 'I', L"seconds", false,
                L"Lag in seconds before a closed day is rolled up into the daily aggregate, giving late samples time to arrive."},
               {L"DataCollection.Aggregation.BackfillOnEnable", L"1", 'B', nullptr, false,
                L"When enabling aggregation, initialize per-DCI watermarks to the earliest retained raw timestamp so existing history "
                L"is backfilled on the next rollup pass."},
               {L"DataCollection.Aggregation.MaxAutoSelectPoints", L"5000", 'I', nullptr, false,
                L"Upper bound on the number of points returned by auto-selected aggregate tier when serving DCI history queries."},
               {L"DataCollection.Aggregation.TSDB.RefreshStartOffset", L"30", 'I', L"days", false,
                L"TimescaleDB continuous aggregate refresh lookback window. Caps the outage length that can be recovered via "
                L"late-arriving data on TSDB backends."},
               {L"DataCollection.Aggregation.TSDB.RefreshScheduleInterval", L"600", 'I', L"seconds", false,
                L"TimescaleDB continuous aggregate refresh cadence."}}) &&
          RecordStepMinor(6);
}

bool UpgradeFrom62_6To62_7()
{
   return RunStepBatch(L"DELETE FROM metadata WHERE var_name='IDataTableCreationCommand'\n"
                       L"DELETE FROM metadata WHERE var_name LIKE 'IDataIndexCreationCommand_%'\n"
                       L"DELETE FROM metadata WHERE var_name LIKE 'TDataTableCreationCommand_%'\n"
                       L"DELETE FROM metadata WHERE var_name LIKE 'TDataIndexCreationCommand_%'\n") &&
          RecordStepMinor(7);
}

bool UpgradeFrom62_7To62_8()
{
   String flagUpdate = String(L"UPDATE users SET flags=flags+8 WHERE ") + BitsClearTest(L"flags", L"8") +
                       L" AND password NOT LIKE '$%' AND password<>''";
   return CreateStepVariables({{L"Server.Security.PasswordHash.MemoryCostKB", L"65536", 'I', L"KB", false,
                                L"Argon2id memory cost in KiB used when hashing user passwords. Higher values strengthen resistance to "
                                L"GPU/ASIC cracking at the cost of login latency and server memory."},
                               {L"Server.Security.PasswordHash.TimeCost", L"3", 'I', nullptr, false,
                                L"Argon2id iteration count used when hashing user passwords."},
                               {L"Server.Security.PasswordHash.Parallelism", L"1", 'I', nullptr, false,
                                L"Argon2id parallelism (lanes) used when hashing user passwords."}}) &&
          RunStepQuery(flagUpdate.cstr()) && RecordStepMinor(8);
}

bool UpgradeFrom62_8To62_9()
{
   if (g_dbSyntax != DB_SYNTAX_TSDB)
      return RecordStepMinor(9);
   char version[64];
   if (!ReadTimescaleVersion(version, 64))
      return false;
   if (!IsTimescaleVersionForAggregates(version))
   {
      WriteToTerminalEx(L"\x1b[31mTimescaleDB %hs detected; DCI data aggregation requires TimescaleDB 2.10 or later. Upgrade TimescaleDB and "
                        L"re-run ovdbmgr.\x1b[0m\n",
                        (version[0] != 0) ? version : "(unknown)");
      return false;
   }
   return CreateContinuousAggregates() && RecordStepMinor(9);
}

bool UpgradeFrom62_9To62_10()
{
   return CreateStepVariables({{L"Server.Security.2FA.TokenTimeout", L"120", 'I', L"seconds", false,
                                L"Time (in seconds) the user has to respond to a 2FA challenge before the client cancels the prompt. Set "
                                L"to 0 to disable the auto-cancel timer."}}) &&
          RecordStepMinor(10);
}

bool UpgradeFrom62_10To62_11()
{
   return RunStepQuery(L"ALTER TABLE nodes ADD agent_platform_name varchar(63)") &&
          RunStepQuery(L"UPDATE nodes SET agent_platform_name=platform_name") && RecordStepMinor(11);
}

bool UpgradeFrom62_11To62_12()
{
   return RunStepQuery(L"ALTER TABLE items ADD mapping_table_id integer") && RunStepQuery(L"UPDATE items SET mapping_table_id=0") &&
          SetStepNotNull(L"items", L"mapping_table_id") && RecordStepMinor(12);
}

bool UpgradeFrom62_16To62_17()
{
   return RunStepQuery(L"UPDATE config SET units='days',description='Grace period (in days) before removing an unbound template from a "
                       L"data collection target. If set to 0, templates are removed immediately.' WHERE "
                       L"var_name='DataCollection.TemplateRemovalGracePeriod'") &&
          RecordStepMinor(17);
}

bool UpgradeFrom62_17To62_18()
{
   String description = EventDescription(
       L"Generated when an SNMP trap is dropped because its credentials do not match the expected credentials configured for the source "
       L"node. Rate-limited to one event per 24 hours per node; the timer is reset when SNMP credentials are changed on the node.",
       {{L"reasonCode",
         L"Machine-readable reason (\"community-mismatch\", \"username-mismatch\", \"security-level-mismatch\", \"version-mismatch\")"},
        {L"sourceIP", L"Source IP address of the trap"},
        {L"reason", L"Human-readable reason"},
        {L"snmpVersion", L"SNMP version of the rejected trap (\"1\", \"2c\", or \"3\")"},
        {L"trapOid", L"SNMP trap OID (may be empty if not available, e.g. on v3 authentication failure)"}});
   return CreateStepEventTemplate(170, L"SYS_SNMP_TRAP_AUTH_FAILURE", 1, L"6a4b7d6e-49de-4fbf-823e-1e2750a1f2e5",
                                  L"SNMP trap from %<sourceIP> rejected: %<reason> (SNMP version %<snmpVersion>)", description) &&
          CreateStepAlarmRule({L"2620ee65-0ef5-4d28-9f45-14c19b34ff31", L"Generate alarm when SNMP trap is rejected due to credential mismatch",
                               1, L"SNMP_TRAP_AUTH_FAILURE_%i", L"", 170}) &&
          RecordStepMinor(18);
}

bool UpgradeFrom62_18To62_19()
{
   return GrantSystemAccessBit(L"user_groups", L"id=1073741825", L"144115188075855872") && RecordStepMinor(19);
}

bool UpgradeFrom62_19To62_20()
{
   return CreateOtelLogTable() && RunStepQuery(L"CREATE INDEX idx_otel_log_timestamp ON otel_log(log_timestamp)") &&
          RunStepQuery(L"CREATE INDEX idx_otel_log_node ON otel_log(node_id)") &&
          RunStepQuery(L"CREATE INDEX idx_otel_log_trace ON otel_log(trace_id)") &&
          CreateStepVariables({{L"OTLP.Logs.EnableStorage", L"1", 'B', nullptr, false,
                                L"Enable/disable local storage of received OpenTelemetry log records in Orvane database."},
                               {L"OTLP.Logs.RetentionTime", L"90", 'I', L"days", false,
                                L"Retention time in days for stored OpenTelemetry log records. All records older than specified will be "
                                L"deleted by housekeeping process."}}) &&
          RecordStepMinor(20);
}
