// Steps 30.0 to 30.22 of major version 30: sensors, creation times of users
// and groups, event group GUIDs, object flags and state moved into the
// common object properties, SNMP credentials per zone, the raw values of
// collected data, and the back-ports of major 21's levels 2 to 5 and major
// 22's levels 1 to 12 (racks, retention of missing instances, thread pools,
// housekeeper throttling, deploy filters), ending with the units of the
// configuration variables.
#include "../dbmgr.h"
#include "major-22-changes.h"
#include "major-30-helpers.h"
#include "major-30-steps.h"
#include "step-helpers.h"
#include <ovdbmgr.h>
#include <vector>

namespace
{
// The level of 22 from which a node's old flag bit 21 is an object flag rather than a capability.
const int32_t LEVEL_OF_FLAG_21_AS_OBJECT_FLAG = 37;

bool Bit(uint32_t value, int bit)
{
   // The unsigned 1u keeps the shift defined up to bit 31; a signed 1 would run into the sign bit
   // there.
   return (value & (1u << bit)) != 0;
}

uint32_t MoveBits(uint32_t value, int from, int to, int count)
{
   // Takes count bits starting at from, drops the rest and puts them at to, so that several
   // results can be joined with |. For 0x30000000, from 28, to 0 and count 2, the shift gives 3,
   // the mask 3 keeps it, and the result is 3. The count must stay below 32, as a shift by the
   // full width is undefined.
   return ((value >> from) & ((1u << count) - 1)) << to;
}

uint32_t NodeObjectFlags(uint32_t nodeFlags, int32_t level22)
{
   // Old bits 28 and 29 go to 0 and 1, bit 31 to 2, bit 7 to 16, bits 22 to 27 to 17 to 22, and
   // bit 30 to 23. A value of 0x80000080 thus gives 0x4 for bit 31 and 0x10000 for bit 7, together
   // 0x10004.
   uint32_t flags = MoveBits(nodeFlags, 28, 0, 2) | MoveBits(nodeFlags, 31, 2, 1) | MoveBits(nodeFlags, 7, 16, 1) |
                    MoveBits(nodeFlags, 22, 17, 6) | MoveBits(nodeFlags, 30, 23, 1);
   // This test and the one in NodeCapabilities are exact opposites, so bit 21 lands in one of the
   // two results and not in both. Changing one without the other would lose the bit or count it
   // twice.
   if (level22 >= LEVEL_OF_FLAG_21_AS_OBJECT_FLAG)
      flags |= MoveBits(nodeFlags, 21, 25, 1);
   return flags;
}

uint32_t NodeCapabilities(uint32_t nodeFlags, int32_t level22)
{
   // Bits 0 to 6 stay in place and bits 8 to 20 move down by one, closing the gap of bit 7, which
   // is an object flag. A value of 0x100 therefore becomes 0x80.
   uint32_t capabilities = MoveBits(nodeFlags, 0, 0, 7) | MoveBits(nodeFlags, 8, 7, 13);
   if (level22 < LEVEL_OF_FLAG_21_AS_OBJECT_FLAG)
      capabilities |= MoveBits(nodeFlags, 21, 20, 1);
   return capabilities;
}

uint32_t NodeState(uint32_t runtimeFlags)
{
   // Old bits 4 and 9 share the new bit 17, which is set if either was. Runtime flags of 0x204,
   // bits 2 and 9, give 0x1 and 0x20000, together 0x20001. Bits not named here are dropped.
   return MoveBits(runtimeFlags, 2, 0, 1) | MoveBits(runtimeFlags, 15, 1, 1) | MoveBits(runtimeFlags, 3, 16, 1) |
          ((Bit(runtimeFlags, 4) || Bit(runtimeFlags, 9)) ? (1u << 17) : 0) | MoveBits(runtimeFlags, 17, 19, 1);
}

uint32_t SensorStatus(uint32_t flags, uint32_t runtimeFlags)
{
   // The low four flags move to bits 16 to 19, and runtime bit 2 becomes bit 0. Flags of 5 with
   // runtime flags of 4 give 0x50001.
   return MoveBits(flags, 0, 16, 4) | MoveBits(runtimeFlags, 2, 0, 1);
}

void BindInteger(db_statement_t *statement, int position, uint32_t value)
{
   // The cast keeps the bit pattern, so a value with bit 31 set is bound as a negative number,
   // which fits the signed integer column.
   DBBind(statement, position, DB_SQLTYPE_INTEGER, static_cast<int32_t>(value));
}

// A class table's flags become the object's common flags, and its column goes.
bool MoveFlagsToObjectProperties(const wchar_t *table)
{
   // A table name cannot be a bound parameter, so it is put into the text; the caller passes
   // literals from its own list.
   String query = String::format(L"SELECT id,flags FROM %ls", table);
   bool moved = UpdateEachRow(query, L"UPDATE object_properties SET flags=? WHERE object_id=?",
                              [](db_statement_t *update, db_result_t *rows, int row)
                              {
                                 BindInteger(update, 1, DBGetFieldUInt32(rows, row, 1));
                                 BindInteger(update, 2, DBGetFieldUInt32(rows, row, 0));
                              });
   // The column goes only if the copy succeeded, since it is the sole source of the flags.
   return moved && DropStepColumn(table, L"flags");
}

bool SplitNodeFlags(int32_t level22)
{
   db_result_t *nodes = SelectForStep(L"SELECT id,runtime_flags,node_flags FROM nodes");
   // Without the rows there is nothing to split, so the outcome depends on whether errors are
   // being ignored.
   if (nodes == nullptr)
      return g_ignoreErrors;
   db_statement_t *properties = PrepareForStep(L"UPDATE object_properties SET flags=?, state=? WHERE object_id=?", true);
   db_statement_t *capabilities = PrepareForStep(L"UPDATE nodes SET capabilities=? WHERE id=?", true);
   // If a statement could not be prepared, success follows g_ignoreErrors. The pointer tests in
   // the loop condition then still keep the loop from running with a null statement.
   bool success = ((properties != nullptr) && (capabilities != nullptr)) || g_ignoreErrors;
   int count = DBGetNumRows(nodes);
   for (int row = 0; success && (properties != nullptr) && (capabilities != nullptr) && (row < count); row++)
   {
      uint32_t id = DBGetFieldUInt32(nodes, row, 0), nodeFlags = DBGetFieldUInt32(nodes, row, 2);
      BindInteger(properties, 1, NodeObjectFlags(nodeFlags, level22));
      BindInteger(properties, 2, NodeState(DBGetFieldUInt32(nodes, row, 1)));
      BindInteger(properties, 3, id);
      BindInteger(capabilities, 1, NodeCapabilities(nodeFlags, level22));
      BindInteger(capabilities, 2, id);
      // The two updates of a node run under separate savepoints, and the second is tried only if
      // the first reported success. A false result ends the loop before the next node.
      success = RunUnderSavepoint([properties] { return SQLExecute(properties); }, StatementKind::Checked) &&
                RunUnderSavepoint([capabilities] { return SQLExecute(capabilities); }, StatementKind::Checked);
   }
   // One of the two may have been prepared although the other failed, so each is tested by itself
   // before it is freed.
   for (db_statement_t *statement : {properties, capabilities})
   {
      if (statement != nullptr)
         DBFreeStatement(statement);
   }
   DBFreeResult(nodes);
   return success;
}

bool ConvertSensorStatus()
{
   // A failed read skips the conversion; the columns are dropped all the same.
   return UpdateEachRow(L"SELECT id,runtime_flags,flags FROM sensors", L"UPDATE object_properties SET status=? WHERE object_id=?",
                        [](db_statement_t *update, db_result_t *rows, int row)
                        {
                           BindInteger(update, 1, SensorStatus(DBGetFieldUInt32(rows, row, 2), DBGetFieldUInt32(rows, row, 1)));
                           BindInteger(update, 2, DBGetFieldUInt32(rows, row, 0));
                        },
                        FailedRead::SkipsTheWork);
}

bool AddRawValueToDataTables()
{
   // A missing entry reads as 0 and leads on to the tables; any other value returns at once
   // without altering one.
   if (DBMgrMetaDataReadInt32(L"SingeTablePerfData", 0) != 0)
      return true;
   std::vector<uint32_t> targets;
   GetDataCollectionTargets(&targets);
   for (uint32_t id : targets)
   {
      // One table is altered for each collection target, for instance idata_105 for the object
      // 105. The first failure stops the walk and with it the step.
      if (!RunStepQuery(String::format(L"ALTER TABLE idata_%u ADD raw_value varchar(255)", id)))
         return false;
   }
   return true;
}

// The units given by the step to 30.22, in ascending order of the names.
struct VariableUnit
{
   const wchar_t *name;
   const wchar_t *units;
};
// The names are those in use at this level: the later steps to 30.91 and 30.93 rename
// IcmpPingSize, IcmpPingTimeout and DiscoveryPollingInterval, and the rows here must keep the old
// spelling to match.
const VariableUnit s_variableUnits[] = {
    {L"AgentCommandTimeout", L"milliseconds"},
    {L"AgentTunnels.UnboundTunnelTimeout", L"seconds"},
    {L"AgentUpgradeWaitTime", L"seconds"},
    {L"AlarmHistoryRetentionTime", L"seconds"},
    {L"AlarmListDisplayLimit", L"alarms"},
    {L"AuditLogRetentionTime", L"days"},
    {L"BeaconPollingInterval", L"milliseconds"},
    {L"BeaconTimeout", L"milliseconds"},
    {L"CapabilityExpirationTime", L"seconds"},
    {L"ConditionPollingInterval", L"seconds"},
    {L"ConfigurationPollingInterval", L"seconds"},
    {L"DBConnectionPoolBaseSize", L"connections"},
    {L"DBConnectionPoolCooldownTime", L"seconds"},
    {L"DBConnectionPoolMaxLifetime", L"seconds"},
    {L"DBConnectionPoolMaxSize", L"connections"},
    {L"DBWriter.MaxRecordsPerTransaction", L"records/transaction"},
    {L"DefaultDCIPollingInterval", L"seconds"},
    {L"DefaultDCIRetentionTime", L"days"},
    {L"DeleteUnreachableNodesPeriod", L"days"},
    {L"DiscoveryPollingInterval", L"seconds"},
    {L"EventLogRetentionTime", L"days"},
    {L"EventStormEventsPerSecond", L"events/second"},
    {L"GraceLoginCount", L"logins"},
    {L"IcmpPingSize", L"size"},
    {L"IcmpPingTimeout", L"milliseconds"},
    {L"InstancePollingInterval", L"seconds"},
    {L"InstanceRetentionTime", L"days"},
    {L"IntruderLockoutTime", L"seconds"},
    {L"JobHistoryRetentionTime", L"days"},
    {L"JobRetryCount", L"retries"},
    {L"KeepAliveInterval", L"seconds"},
    {L"LongRunningQueryThreshold", L"milliseconds"},
    {L"MinPasswordLength", L"characters"},
    {L"MinViewRefreshInterval", L"seconds"},
    {L"NumberOfUpgradeThreads", L"threads"},
    {L"OfflineDataRelevanceTime", L"seconds"},
    {L"PollCountForStatusChange", L"polls"},
    {L"RADIUSNumRetries", L"retries"},
    {L"RADIUSTimeout", L"seconds"},
    {L"RoutingTableUpdateInterval", L"seconds"},
    {L"ServerCommandOutputTimeout", L"seconds"},
    {L"StatusPollingInterval", L"seconds"},
    {L"SyncInterval", L"seconds"},
    {L"SyslogRetentionTime", L"days"},
    {L"ThreadPool.Agent.BaseSize", L"size"},
    {L"ThreadPool.Agent.MaxSize", L"size"},
    {L"ThreadPool.DataCollector.BaseSize", L"size"},
    {L"ThreadPool.DataCollector.MaxSize", L"size"},
    {L"ThreadPool.Main.BaseSize", L"size"},
    {L"ThreadPool.Main.MaxSize", L"size"},
    {L"ThreadPool.Poller.BaseSize", L"size"},
    {L"ThreadPool.Poller.MaxSize", L"size"},
    {L"ThreadPool.Scheduler.BaseSize", L"size"},
    {L"ThreadPool.Scheduler.MaxSize", L"size"},
    {L"ThresholdRepeatInterval", L"seconds"},
    {L"TopologyExpirationTime", L"seconds"},
    {L"TopologyPollingInterval", L"seconds"},
};

String UnitsBatch()
{
   // The column must be added before the first update uses it. Names and units go into the text
   // unescaped, so they may hold neither a quote, which would end the literal, nor a newline,
   // which parts the statements. A variable that is not in config matches no row, and one that is
   // not in the list keeps NULL units.
   StringBuffer batch(L"ALTER TABLE config ADD units varchar(36)\n");
   for (const VariableUnit &v : s_variableUnits)
      batch.appendFormattedString(L"UPDATE config SET units='%ls' WHERE var_name='%ls'\n", v.units, v.name);
   batch.append(L"<END>");
   return batch;
}
} // namespace

bool UpgradeFrom30_0To30_1()
{
   // The columns flags and runtime_flags made here are short-lived: the step to 30.4 reads them
   // for the status of the sensors and then drops them.
   return CreateStepTable(L"CREATE TABLE sensors (id integer not null, proxy_node integer not null, flags integer not null, "
                          L"mac_address varchar(16) null, device_class integer not null, vendor varchar(128) null, "
                          L"communication_protocol integer not null, xml_config varchar(4000) null, xml_reg_config varchar(4000) null, "
                          L"serial_number varchar(256) null, device_address varchar(256) null, meta_type varchar(256) null, "
                          L"description varchar(512) null, last_connection_time integer not null, frame_count integer not null, "
                          L"signal_strenght integer not null, signal_noise integer not null, frequency integer not null, "
                          L"runtime_flags integer null, PRIMARY KEY(id))") &&
          RecordStepMinor(1);
}

bool UpgradeFrom30_1To30_2()
{
   // Accounts and groups that exist already get 0 as their creation time, which has to be in place
   // before the columns turn NOT NULL.
   return RunStepBatch(L"ALTER TABLE users ADD created integer null\nALTER TABLE user_groups ADD created integer null\n"
                       L"UPDATE users SET created=0\nUPDATE user_groups SET created=0\n<END>") &&
          SetStepNotNull(L"users", L"created") && SetStepNotNull(L"user_groups", L"created") && RecordStepMinor(2);
}

bool UpgradeFrom30_2To30_3()
{
   // Groups other than the two built-in ones keep a NULL guid; the constraint may fail then, and that is not counted.
   return DropStepColumn(L"event_groups", L"range_start") && DropStepColumn(L"event_groups", L"range_end") &&
          RunStepBatch(L"ALTER TABLE event_groups ADD guid varchar(36) null\n"
                       L"UPDATE event_groups SET guid='04b326c0-5cc0-411f-8587-2836cb87c920' WHERE id=-2147483647\n"
                       L"UPDATE event_groups SET guid='b61859c6-1768-4a61-a0cf-eed07d688f66' WHERE id=-2147483646\n<END>") &&
          RunUnderSavepoint([] { return DBSetNotNullConstraint(g_dbHandle, L"event_groups", L"guid"); }, StatementKind::Unguarded) &&
          RecordStepMinor(3);
}

bool UpgradeFrom30_3To30_4()
{
   // The common columns come first, zeroed and NOT NULL, because the rest of the step writes into
   // them. Objects of classes that are not converted below keep the 0.
   if (!RunStepBatch(L"ALTER TABLE object_properties ADD flags integer\nALTER TABLE object_properties ADD state integer\n"
                     L"ALTER TABLE nodes ADD capabilities integer\nUPDATE object_properties SET flags=0,state=0\n"
                     L"UPDATE nodes SET capabilities=0\n<END>") ||
       !SetStepNotNull(L"object_properties", L"flags") || !SetStepNotNull(L"object_properties", L"state") ||
       !SetStepNotNull(L"nodes", L"capabilities"))
      return false;
   std::vector<const wchar_t *> tables = {L"interfaces", L"templates", L"chassis", L"object_containers", L"network_maps"};
   // The policies' common table joins the list from level 12 of major 22 on, the same level that
   // the step to 30.21 passes for its change to that table.
   if (GetSchemaLevelForMajorVersion(22) >= 12)
      tables.push_back(L"ap_common");
   for (const wchar_t *table : tables)
   {
      // Copying the flags and dropping their column share one savepoint for each table.
      if (!RunUnderSavepoint([table] { return MoveFlagsToObjectProperties(table); }))
         return false;
   }
   // The level decides where old bit 21 of a node goes: at 36 it becomes capability bit 20, at 37
   // object flag bit 25.
   int32_t level22 = GetSchemaLevelForMajorVersion(22);
   // Each pair of old columns is dropped after the conversion that reads it; the other way round
   // the select would find no columns.
   return SplitNodeFlags(level22) && DropStepColumn(L"nodes", L"runtime_flags") && DropStepColumn(L"nodes", L"node_flags") &&
          ConvertSensorStatus() && DropStepColumn(L"sensors", L"runtime_flags") && DropStepColumn(L"sensors", L"flags") &&
          RecordStepMinor(4);
}

bool UpgradeFrom30_4To30_5()
{
   return RunBackPortedToMajor21(2, 1, AddFailTimeColumns) && RecordStepMinor(5);
}

bool UpgradeFrom30_5To30_6()
{
   return RunBackPortedToMajor21(3, 1, [] { return FillFailTimes(StatementKind::Guarded); }) && RecordStepMinor(6);
}

bool UpgradeFrom30_6To30_7()
{
   return RunBackPortedToMajor21(4, 1, GrantAdministratorsHighAclRights) && RecordStepMinor(7);
}

bool UpgradeFrom30_7To30_8()
{
   // Back-ported levels of major 22 have to be taken in ascending order across these steps,
   // because the recorded level is a single number: once it stands at 4, level 3 reads as reached
   // too.
   return RunBackPortedWork(22, 1, AddDataCollectorThreadPool) && RecordStepMinor(8);
}

bool UpgradeFrom30_8To30_9()
{
   return RunBackPortedWork(22, 2, AddMaxRecordsPerTransactionSetting) && RecordStepMinor(9);
}

bool UpgradeFrom30_9To30_10()
{
   // Credentials that exist already get -1 as their zone before the constraint is tried. The
   // column snmp_ports is filled but stays nullable.
   return RunStepBatch(L"ALTER TABLE snmp_communities ADD zone integer null\nALTER TABLE usm_credentials ADD zone integer null\n"
                       L"ALTER TABLE zones ADD snmp_ports varchar(512) null\nUPDATE snmp_communities SET zone=-1\n"
                       L"UPDATE usm_credentials SET zone=-1\nUPDATE zones SET snmp_ports=''\n<END>") &&
          RunUnderSavepoint([] { return DBSetNotNullConstraint(g_dbHandle, L"snmp_communities", L"zone"); }, StatementKind::Unguarded) &&
          RunUnderSavepoint([] { return DBSetNotNullConstraint(g_dbHandle, L"usm_credentials", L"zone"); }, StatementKind::Unguarded) &&
          RecordStepMinor(10);
}

bool UpgradeFrom30_10To30_11()
{
   // The stored command shapes tables created later, and the call after it alters those that
   // exist, so that both kinds have raw_value. The %d is stored as it stands, for use when a table
   // is made.
   return RunStepQuery(L"UPDATE metadata SET var_value='CREATE TABLE idata_%d (item_id integer not null,idata_timestamp integer not "
                       L"null,idata_value varchar(255) null,raw_value varchar(255) null)' WHERE var_name='IDataTableCreationCommand'") &&
          AddRawValueToDataTables() && RecordStepMinor(11);
}

bool UpgradeFrom30_11To30_12()
{
   return RunBackPortedWork(22, 3, AddDciAccessTable) && RecordStepMinor(12);
}

bool UpgradeFrom30_12To30_13()
{
   // The same change is level 5 of major 21 and level 4 of major 22, so it is made only if neither
   // has been reached. With 21 at level 5 and 22 at 0, the first test fails and just the minor is
   // recorded. After the work both levels are raised, so that a later look at either finds it
   // done.
   if ((GetSchemaLevelForMajorVersion(21) < 5) && (GetSchemaLevelForMajorVersion(22) < 4))
   {
      if (!AddRackOrientation() || !RunUnderSavepoint([] { return SetSchemaLevelForMajorVersion(22, 4); }) ||
          !RunUnderSavepoint([] { return SetSchemaLevelForMajorVersion(21, 5); }))
         return false;
   }
   return RecordStepMinor(13);
}

bool UpgradeFrom30_13To30_14()
{
   return RunBackPortedWork(22, 5, AddInstanceRetentionTime) && RecordStepMinor(14);
}

bool UpgradeFrom30_14To30_15()
{
   return RunBackPortedWork(22, 6, AddRackPassiveElements) && RecordStepMinor(15);
}

bool UpgradeFrom30_15To30_16()
{
   // The neighbouring steps pass levels 6 and 8 of major 22, while this one passes none: the
   // routine is called whatever level 22 stands at.
   return SetDefaultEncryptionPolicy() && RecordStepMinor(16);
}

bool UpgradeFrom30_16To30_17()
{
   return RunBackPortedWork(22, 8, AddRearRackImages) && RecordStepMinor(17);
}

bool UpgradeFrom30_17To30_18()
{
   return RunBackPortedWork(22, 9, WidenLldpId) && RecordStepMinor(18);
}

bool UpgradeFrom30_18To30_19()
{
   return RunBackPortedWork(22, 10, MoveThreadPoolSettings) && RecordStepMinor(19);
}

bool UpgradeFrom30_19To30_20()
{
   return RunBackPortedWork(22, 11, AddHousekeeperThrottling) && RecordStepMinor(20);
}

bool UpgradeFrom30_20To30_21()
{
   // Both changes belong to level 12, so one lambda joins them and the events are created only
   // after the column was added.
   return RunBackPortedWork(
              22, 12,
              [] { return RunStepQuery(L"ALTER TABLE ap_common ADD deploy_filter $SQL:TEXT") && CreatePolicyAutodeployEvents(); }) &&
          RecordStepMinor(21);
}

bool UpgradeFrom30_21To30_22()
{
   return RunStepBatch(UnitsBatch()) && RecordStepMinor(22);
}
