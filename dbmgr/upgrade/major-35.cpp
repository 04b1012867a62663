// Schema upgrades of major version 35: SNMP trap settings in their own name
// space with trap flood detection, parallel event processing, the roaming
// server switch, tunnel hooks, user-group identifiers in their current form,
// the interface alias in the common object properties, the CIP vendor code,
// the TimescaleDB rebuild of alarms and logs, and three changes of major 34
// for databases that left it before them.
#include "../dbmgr.h"
#include "major-35-changes.h"
#include "major-36-changes.h"
#include "majors-31-35.h"
#include "shared-routines.h"
#include "step-helpers.h"
#include "upgrade-dispatchers.h"
#include <ovdbmgr.h>

namespace
{
// The logs become hypertables over timestamptz; their old rows wait in the
// "_v35_2" tables for the background procedure of 35.2.
struct TimescaleLogTable
{
   const wchar_t *name;
   // Contains $SQL: type placeholders, so it is passed to CreateStepTable and not straight to
   // RunStepQuery.
   const wchar_t *definition;
   const wchar_t *oldIndexes[3]; // null where a table has fewer
   // Complete CREATE INDEX statements, whereas oldIndexes holds bare names. Unused slots are null
   // here too.
   const wchar_t *newIndexes[3];
   // The column the hypertable is partitioned by. It has to be part of the primary key in
   // definition, because TimescaleDB requires that of every unique index.
   const wchar_t *timeColumn;
};

const TimescaleLogTable s_timescaleLogTables[] = {
    {L"event_log",
     L"CREATE TABLE event_log (event_id $SQL:INT64 not null,event_code integer not null,event_timestamp timestamptz not null,origin "
     L"integer not null,origin_timestamp integer not null,event_source integer not null,zone_uin integer not null,dci_id integer not "
     L"null,event_severity integer not null,event_message varchar(2000) null,event_tags varchar(2000) null,root_event_id $SQL:INT64 not "
     L"null,raw_data $SQL:TEXT null,PRIMARY KEY(event_id,event_timestamp))",
     {L"idx_event_log_event_timestamp", L"idx_event_log_source", L"idx_event_log_root_id"},
     {L"CREATE INDEX idx_event_log_event_timestamp ON event_log(event_timestamp)", L"CREATE INDEX idx_event_log_source ON event_log(event_source)",
      L"CREATE INDEX idx_event_log_root_id ON event_log(root_event_id) WHERE root_event_id > 0"},
     L"event_timestamp"},
    {L"syslog",
     L"CREATE TABLE syslog (msg_id $SQL:INT64 not null,msg_timestamp timestamptz not null,facility integer not null,severity integer not "
     L"null,source_object_id integer not null,zone_uin integer not null,hostname varchar(127) null,msg_tag varchar(32) null,msg_text "
     L"$SQL:TEXT null,PRIMARY KEY(msg_id,msg_timestamp))",
     {L"idx_syslog_msg_timestamp", L"idx_syslog_source"},
     {L"CREATE INDEX idx_syslog_msg_timestamp ON syslog(msg_timestamp)", L"CREATE INDEX idx_syslog_source ON syslog(source_object_id)"},
     L"msg_timestamp"},
    {L"snmp_trap_log",
     L"CREATE TABLE snmp_trap_log (trap_id $SQL:INT64 not null,trap_timestamp timestamptz not null,ip_addr varchar(48) not null,object_id "
     L"integer not null,zone_uin integer not null,trap_oid varchar(255) not null,trap_varlist $SQL:TEXT null,PRIMARY "
     L"KEY(trap_id,trap_timestamp))",
     {L"idx_snmp_trap_log_tt", L"idx_snmp_trap_log_oid"},
     {L"CREATE INDEX idx_snmp_trap_log_tt ON snmp_trap_log(trap_timestamp)", L"CREATE INDEX idx_snmp_trap_log_oid ON snmp_trap_log(object_id)"},
     L"trap_timestamp"},
};

// Serves as both the target and the source list of the copy, so values are matched by name and the
// column order of the old table does not matter. A column missing from this list would not have
// its values copied.
#define ALARM_COLUMNS                                                                                                                      \
   L"alarm_id,parent_alarm_id,alarm_state,hd_state,hd_ref,creation_time,last_change_time,rule_guid,source_object_id,zone_uin,"            \
   L"source_event_code,source_event_id,dci_id,message,original_severity,current_severity,repeat_count,alarm_key,ack_by,resolved_by,"      \
   L"term_by,timeout,timeout_event,ack_timeout,alarm_category_ids,event_tags,rca_script_name,impact"

// Used by both branches of the step to 35.2: for the newly built alarms table on TimescaleDB and
// for the existing one on other databases.
bool CreateAlarmIndexes()
{
   return RunStepQuery(L"CREATE INDEX idx_alarms_source_object_id ON alarms(source_object_id)") &&
          RunStepQuery(L"CREATE INDEX idx_alarms_last_change_time ON alarms(last_change_time)");
}

bool RebuildAlarmsForTimescale()
{
   // The old table is renamed first to free the name alarms. It is dropped only after the copy has
   // succeeded, since until then it holds the only set of alarms. CASCADE also removes objects
   // that depend on it, such as views.
   return RunStepQuery(L"ALTER TABLE alarms RENAME TO old_alarms") &&
          CreateStepTable(
              L"CREATE TABLE alarms (alarm_id integer not null,parent_alarm_id integer not null,alarm_state integer not null,hd_state "
              L"integer not null,hd_ref varchar(63) null,creation_time integer not null,last_change_time integer not null,rule_guid "
              L"varchar(36) null,source_object_id integer not null,zone_uin integer not null,source_event_code integer not null,"
              L"source_event_id $SQL:INT64 not null,dci_id integer not null,message varchar(2000) null,original_severity integer not "
              L"null,current_severity integer not null,repeat_count integer not null,alarm_key varchar(255) null,ack_by integer not "
              L"null,resolved_by integer not null,term_by integer not null,timeout integer not null,timeout_event integer not null,"
              L"ack_timeout integer not null,alarm_category_ids varchar(255) null,event_tags varchar(2000) null,rca_script_name "
              L"varchar(255) null,impact varchar(1000) null,PRIMARY KEY(alarm_id))") &&
          CreateAlarmIndexes() && RunStepQuery(L"INSERT INTO alarms (" ALARM_COLUMNS L") SELECT " ALARM_COLUMNS L" FROM old_alarms") &&
          RunStepQuery(L"DROP TABLE old_alarms CASCADE");
}

bool RebuildLogForTimescale(const TimescaleLogTable &table)
{
   // For example, event_log becomes event_log_v35_2. A rename moves no rows, so its cost does not
   // grow with the size of the log.
   if (!RunStepQuery(String::format(L"ALTER TABLE %ls RENAME TO %ls_v35_2", table.name, table.name).cstr()))
      return false;
   // Renaming a table leaves its indexes under their old names, and PostgreSQL wants index names
   // unique within a schema. Without these drops, creating idx_event_log_source for the new table
   // would fail where the old one exists. IF EXISTS lets a database pass that lacks one of them.
   for (const wchar_t *index : table.oldIndexes)
   {
      if ((index != nullptr) && !RunStepQuery(String::format(L"DROP INDEX IF EXISTS %ls", index).cstr()))
         return false;
   }
   if (!CreateStepTable(table.definition))
      return false;
   for (const wchar_t *index : table.newIndexes)
   {
      if ((index != nullptr) && !RunStepQuery(index))
         return false;
   }
   // By default create_hypertable refuses a table that has rows, so it must run while the new log
   // is still empty. An interval of 86400 seconds makes each chunk cover one day.
   return RunStepQuery(String::format(L"SELECT create_hypertable('%ls', '%ls', chunk_time_interval => interval '86400 seconds')", table.name,
                                      table.timeColumn)
                           .cstr());
}

// The registration is guarded: without it the set-aside rows would never come back.
bool RebuildAlarmsAndLogsForTimescale()
{
   // Alarms are copied in full before the step ends, whereas the new log tables start out empty.
   if (!RebuildAlarmsForTimescale())
      return false;
   for (const TimescaleLogTable &table : s_timescaleLogTables)
   {
      if (!RebuildLogForTimescale(table))
         return false;
   }
   // The pair 35, 2 matches the _v35_2 suffix of the tables set aside. Registration comes last, so
   // it is reached only when the alarms and all three logs have been rebuilt.
   return RunUnderSavepoint([] { return RegisterOnlineUpgrade(35, 2); });
}

bool UpgradeFrom35_0To35_1()
{
   return RunStepQuery(L"UPDATE config SET need_server_restart=0 WHERE var_name='CheckTrustedNodes'") &&
          RunStepQuery(L"UPDATE config SET need_server_restart=0 WHERE var_name='OVSL.EnableContainerFunctions'") && RecordStepMinor(1);
}

bool UpgradeFrom35_1To35_2()
{
   // Only TimescaleDB has its tables rebuilt. On the other databases the step adds the two alarm
   // indexes and leaves the logs as they are.
   bool changed = (g_dbSyntax == DB_SYNTAX_TSDB) ? RebuildAlarmsAndLogsForTimescale() : CreateAlarmIndexes();
   return changed && RecordStepMinor(2);
}

bool UpgradeFrom35_2To35_3()
{
   // Major 34 makes this same change on reaching 34.13. A database that passed that level already
   // has the flag and must not get it twice, while one that moved to major 35 from a lower level
   // still needs it. The next two steps follow the same rule with levels 34.15 and 34.16.
   return RunBackPortedWork(34, 13, AddPruneCustomAttributesFlag) && RecordStepMinor(3);
}

bool UpgradeFrom35_3To35_4()
{
   return RunBackPortedWork(34, 15, AddHouseKeeperInterlockSetting) && RecordStepMinor(4);
}

bool UpgradeFrom35_4To35_5()
{
   return RunBackPortedWork(34, 16, AddDciDeleteList) && RecordStepMinor(5);
}

bool UpgradeFrom35_5To35_6()
{
   return AddRoamingServerSetting() && RecordStepMinor(6);
}

bool UpgradeFrom35_6To35_7()
{
   // Script 24, whose text lists $node, gets the bound name, and script 23, which lists only
   // $tunnel, the unbound one. The order of the arguments decides this.
   return AddTunnelHookScripts(L"Hook::OpenUnboundTunnel", L"Hook::OpenBoundTunnel") && RecordStepMinor(7);
}

bool UpgradeFrom35_7To35_8()
{
   return RenameBeaconAndTrapSettings() && RecordStepMinor(8);
}

bool UpgradeFrom35_8To35_9()
{
   return AddTrapFloodDetection(true) && RecordStepMinor(9);
}

bool UpgradeFrom35_9To35_10()
{
   // Besides its own minor, the step records level 17 for major 34. That comes after the
   // conversion, so a failed conversion leaves neither level recorded.
   return ConvertGroupIdColumns() && RunUnderSavepoint([] { return SetSchemaLevelForMajorVersion(34, 17); }) && RecordStepMinor(10);
}

bool UpgradeFrom35_10To35_11()
{
   return AddEventProcessorSettings() && RecordStepMinor(11);
}

bool UpgradeFrom35_11To35_12()
{
   return AddCipVendorCode() && RecordStepMinor(12);
}

bool UpgradeFrom35_12To35_13()
{
   return DropDirectNotificationsSetting() && RecordStepMinor(13);
}

bool UpgradeFrom35_13To35_14()
{
   return AddBlockingTimerKey() && RecordStepMinor(14);
}

bool UpgradeFrom35_14To35_15()
{
   return MoveInterfaceAliases() && RecordStepMinor(15);
}

bool UpgradeFrom35_15To35_16()
{
   return RenameTrapFloodEndedEvent() && RecordStepMinor(16);
}

bool UpgradeFrom35_16To35_17()
{
   return MoveTrapLoggingSettings() && RecordStepMinor(17);
}

bool UpgradeFrom35_17To36_0()
{
   // The row for minor 17 has 36.0 as its target, so this step records a new major instead of a
   // minor.
   return RecordStepMajor(36);
}

// Newest first; the first row of a minor wins.
const UpgradeStep s_major35Steps[] = {
    {17, 36, 0, UpgradeFrom35_17To36_0},   {16, 35, 17, UpgradeFrom35_16To35_17}, {15, 35, 16, UpgradeFrom35_15To35_16},
    {14, 35, 15, UpgradeFrom35_14To35_15}, {13, 35, 14, UpgradeFrom35_13To35_14}, {12, 35, 13, UpgradeFrom35_12To35_13},
    {11, 35, 12, UpgradeFrom35_11To35_12}, {10, 35, 11, UpgradeFrom35_10To35_11}, {9, 35, 10, UpgradeFrom35_9To35_10},
    {8, 35, 9, UpgradeFrom35_8To35_9},     {7, 35, 8, UpgradeFrom35_7To35_8},     {6, 35, 7, UpgradeFrom35_6To35_7},
    {5, 35, 6, UpgradeFrom35_5To35_6},     {4, 35, 5, UpgradeFrom35_4To35_5},     {3, 35, 4, UpgradeFrom35_3To35_4},
    {2, 35, 3, UpgradeFrom35_2To35_3},     {1, 35, 2, UpgradeFrom35_1To35_2},     {0, 35, 1, UpgradeFrom35_0To35_1},
};
} // namespace

bool UpgradeFromV35()
{
   // The count follows from the array, so a row added to s_major35Steps is passed on without
   // further change.
   return RunUpgradeSteps(35, s_major35Steps, sizeof(s_major35Steps) / sizeof(s_major35Steps[0]));
}
