// Steps 22.30 to 30.0 of major version 22: interface VLAN lists, hook
// scripts, event processing timers, raw event data, tunnel and topology
// settings, LDAP group mapping, grace periods, zones and proxies of address
// lists and zones, discovery pools, single tables for collected data, node
// components, numbered threshold instances and longer DCI instances.
#include "../dbmgr.h"
#include "major-22-changes.h"
#include "major-22-steps.h"
#include "step-helpers.h"
#include <ovdbmgr.h>

namespace
{
// The value of the single LDAP mapping; empty when it is missing or cannot be read.
String ReadOldLdapMapping()
{
   String mapping;
   RunUnderSavepoint(
       [&mapping]
       {
          db_result_t *result = DBSelect(g_dbHandle, L"SELECT var_value from config WHERE var_name='LdapMappingName'");
          if (result == nullptr)
             return false;
          if (DBGetNumRows(result) > 0)
          {
             wchar_t value[2000];
             mapping = DBGetField(result, 0, 0, value, 2000);
          }
          DBFreeResult(result);
          return true;
       },
       StatementKind::Unguarded);
   return mapping;
}

bool SetLdapGroupMapping(const String &mapping)
{
   db_statement_t *update = nullptr;
   if (!RunUnderSavepoint(
           [&update] {
              return (update = DBPrepare(g_dbHandle, L"UPDATE config SET var_value=? WHERE var_name='LdapGroupMappingName'", false)) !=
                     nullptr;
           },
           StatementKind::Checked))
      return false;
   if (update == nullptr)
      return true;
   DBBind(update, 1, DB_SQLTYPE_TEXT, mapping.cstr(), DB_BIND_STATIC);
   bool success = RunUnderSavepoint([update] { return SQLExecute(update); });
   DBFreeStatement(update);
   return success;
}
} // namespace

bool UpgradeFrom22_30To22_31()
{
   return AddInterfaceVlanList() && RecordStepMinor(31);
}

bool UpgradeFrom22_31To22_32()
{
   return AddDiscoveryAndObjectCreateHooks() && RecordStepMinor(32);
}

bool UpgradeFrom22_32To22_33()
{
   return AddActionTimers() && RecordStepMinor(33);
}

bool UpgradeFrom22_33To22_34()
{
   return AddRawEventDataAndTaskKey() && RecordStepMinor(34);
}

bool UpgradeFrom22_34To22_35()
{
   return AddTunnelPortAndTopologyCorrelation() && RecordStepMinor(35);
}

bool UpgradeFrom22_35To22_36()
{
   return SetMaintenanceAndPortColumnsNotNull() && RecordStepMinor(36);
}

bool UpgradeFrom22_36To22_37()
{
   return RecordStepMinor(37);
}

bool UpgradeFrom22_37To22_38()
{
   return AddServerStartedEvent() && RecordStepMinor(38);
}

// The group mapping starts with the value the single mapping had.
bool UpgradeFrom22_38To22_39()
{
   String mapping = ReadOldLdapMapping();
   return RunStepQuery(L"UPDATE config SET var_name='LdapUserMappingName' WHERE var_name='LdapMappingName'") &&
          CreateStepVariables({{L"LdapGroupMappingName", L"", 'S', nullptr, false,
                                L"The name of an attribute whose value will be used as a group''s login name."}}) &&
          SetLdapGroupMapping(mapping) && RecordStepMinor(39);
}

bool UpgradeFrom22_39To22_40()
{
   return AddGracePeriodStart() && RecordStepMinor(40);
}

bool UpgradeFrom22_40To22_41()
{
   return RenameThresholdRowNumber() && RecordStepMinor(41);
}

bool UpgradeFrom22_41To22_42()
{
   return AddAddressListZonesAndProxies() && RecordStepMinor(42);
}

bool UpgradeFrom22_42To22_43()
{
   return AddParallelDiscoverySettings() && RecordStepMinor(43);
}

bool UpgradeFrom22_43To22_44()
{
   return AddMergeDuplicateNodesSetting() && RecordStepMinor(44);
}

bool UpgradeFrom22_44To22_45()
{
   return AddResolvedAlarmExpiration() && RecordStepMinor(45);
}

bool UpgradeFrom22_45To22_46()
{
   return CreateSingleDataTables(L"CREATE TABLE idata (   node_id integer not null,   item_id integer not null,   idata_timestamp integer "
                                 L"not null,   idata_value varchar(255) null,   raw_value varchar(255) null,PRIMARY "
                                 L"KEY(node_id,item_id,idata_timestamp))",
                                 L"CREATE TABLE tdata (   node_id integer not null,   item_id integer not null,   tdata_timestamp integer "
                                 L"not null,   tdata_value $SQL:TEXT null,PRIMARY KEY(node_id,item_id,tdata_timestamp))") &&
          RecordStepMinor(46);
}

bool UpgradeFrom22_46To22_47()
{
   return RenameTopologySettings() && RecordStepMinor(47);
}

bool UpgradeFrom22_47To22_48()
{
   return AddImportConfigurationChoices() && RecordStepMinor(48);
}

// The group keeps its rights when they cannot be read.
bool UpgradeFrom22_48To22_49()
{
   db_result_t *result = SelectForStep(L"SELECT system_access FROM user_groups WHERE id=-2147483647");
   bool success = true;
   if (result != nullptr)
   {
      if (DBGetNumRows(result) > 0)
      {
         uint64_t rights = DBGetFieldUInt64(result, 0, 0) | UINT64_C(2199023255552);
         success = RunStepQuery(
             String::format(L"UPDATE user_groups SET system_access=%llu WHERE id=-2147483647", static_cast<unsigned long long>(rights))
                 .cstr());
      }
      DBFreeResult(result);
   }
   return success && RecordStepMinor(49);
}

bool UpgradeFrom22_49To22_50()
{
   return UpdateMaintenanceEventDescription() && RecordStepMinor(50);
}

bool UpgradeFrom22_50To22_51()
{
   return AddLastCheckedValue() && RecordStepMinor(51);
}

bool UpgradeFrom22_51To22_52()
{
   return CreateStepTable(
              L"CREATE TABLE node_components (   node_id integer not null,   component_index integer not null,   parent_index "
              L"integer not null,   position integer not null,   component_class integer not null,   if_index integer not null,   "
              L"name varchar(255) null,   description varchar(255) null,   model varchar(255) null,   serial_number "
              L"varchar(63) null,   vendor varchar(63) null,   firmware varchar(127) null,PRIMARY KEY(node_id,component_index))") &&
          RecordStepMinor(52);
}

bool UpgradeFrom22_52To22_53()
{
   return DropPossibleValuesColumn() && RecordStepMinor(53);
}

// Instances that differ only in their maintenance copy get numbers of their own.
bool UpgradeFrom22_53To22_54()
{
   return RunStepQuery(L"ALTER TABLE dct_threshold_instances ADD instance_id integer") &&
          UpdateEachRow(L"SELECT threshold_id,instance,maint_copy FROM dct_threshold_instances",
                        L"UPDATE dct_threshold_instances SET instance_id=? WHERE threshold_id=? AND instance=? AND maint_copy=?",
                        StatementKind::Checked,
                        [](db_statement_t *update, db_result_t *rows, int row)
                        {
                           wchar_t instance[256];
                           DBBind(update, 1, DB_SQLTYPE_INTEGER, static_cast<uint32_t>(row + 1));
                           DBBind(update, 2, DB_SQLTYPE_INTEGER, DBGetFieldUInt32(rows, row, 0));
                           DBBind(update, 3, DB_SQLTYPE_VARCHAR, DBGetField(rows, row, 1, instance, 256), DB_BIND_TRANSIENT);
                           DBBind(update, 4, DB_SQLTYPE_VARCHAR, (DBGetFieldInt32(rows, row, 2) != 0) ? L"1" : L"0", DB_BIND_STATIC);
                           return true;
                        }) &&
          SetStepNotNull(L"dct_threshold_instances", L"instance_id") &&
          RunUnderSavepoint([] { return DBDropPrimaryKey(g_dbHandle, L"dct_threshold_instances"); }) &&
          RunUnderSavepoint([] { return DBAddPrimaryKey(g_dbHandle, L"dct_threshold_instances", L"threshold_id,instance_id"); }) &&
          RecordStepMinor(54);
}

bool UpgradeFrom22_54To22_55()
{
   return AddCreateSubnetHook() && RecordStepMinor(55);
}

// Every zone gets its row, also one whose proxy is 0.
bool UpgradeFrom22_55To22_56()
{
   return CreateStepTable(L"CREATE TABLE zone_proxies (   object_id integer not null,   proxy_node integer not null,PRIMARY "
                          L"KEY(object_id,proxy_node))") &&
          UpdateEachRow(L"SELECT id,proxy_node FROM zones", L"INSERT INTO zone_proxies (object_id,proxy_node) VALUES (?,?)",
                        StatementKind::Checked,
                        [](db_statement_t *insert, db_result_t *rows, int row)
                        {
                           DBBind(insert, 1, DB_SQLTYPE_INTEGER, DBGetFieldUInt32(rows, row, 0));
                           DBBind(insert, 2, DB_SQLTYPE_INTEGER, DBGetFieldUInt32(rows, row, 1));
                           return true;
                        }) &&
          RunUnderSavepoint([] { return DBDropColumn(g_dbHandle, L"zones", L"proxy_node"); }) && RecordStepMinor(56);
}

bool UpgradeFrom22_56To22_57()
{
   return DropAlarmListDisplayLimit() && RecordStepMinor(57);
}

bool UpgradeFrom22_57To22_58()
{
   return WidenDciInstances() && RecordStepMinor(58);
}

bool UpgradeFrom22_58To22_59()
{
   return DescribeExpectedStateAuto() && RecordStepMinor(59);
}

bool UpgradeFrom22_59To30_0()
{
   return RunUnderSavepoint([] { return SetMajorSchemaVersion(30, 0); });
}
