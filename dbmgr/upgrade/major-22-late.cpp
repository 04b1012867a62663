// Steps 22.30 to 30.0 of major version 22: interface VLAN lists, hook
// scripts, event processing timers, raw event data, tunnel and topology
// settings, LDAP group mapping, grace periods, zones and proxies of address
// lists and zones, discovery pools, single tables for collected data, node
// components, numbered threshold instances and longer DCI instances.
#include "../dbmgr.h"
#include "major-22-steps.h"
#include "step-helpers.h"
#include <ovdbmgr.h>

namespace
{

bool CreateHookScript(uint32_t id, const wchar_t *guid, const wchar_t *name, const wchar_t *code)
{
   return RunUnderSavepoint([=] { return CreateLibraryScript(id, guid, name, code); });
}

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
   return CreateStepTable(L"CREATE TABLE interface_vlan_list (   iface_id integer not null,   vlan_id integer not null,   PRIMARY "
                          L"KEY(iface_id,vlan_id))") &&
          RecordStepMinor(31);
}

bool UpgradeFrom22_31To22_32()
{
   return CreateHookScript(17, L"ee6dd107-982b-4ad1-980b-fc0cc7a03911", L"Hook::DiscoveryPoll",
                           L"/* Available global variables:\r\n"
                           L" *  $node - current node, object of 'Node' type\r\n"
                           L" *\r\n"
                           L" * Expected return value:\r\n"
                           L" *  none - returned value is ignored\r\n"
                           L" */\r\n") &&
          CreateHookScript(18, L"a02ea666-e1e9-4f98-a746-1c3ce19428e9", L"Hook::PostObjectCreate",
                           L"/* Available global variables:\r\n"
                           L" *  $object - current object, one of 'NetObj' subclasses\r\n"
                           L" *  $node - current object if it is 'Node' class\r\n"
                           L" *\r\n"
                           L" * Expected return value:\r\n"
                           L" *  none - returned value is ignored\r\n"
                           L" */\r\n") &&
          RecordStepMinor(32);
}

bool UpgradeFrom22_32To22_33()
{
   return RunStepBatch(L"ALTER TABLE policy_action_list ADD timer_delay integer\n"
                       L"ALTER TABLE policy_action_list ADD timer_key varchar(127)\n"
                       L"UPDATE policy_action_list SET timer_delay=0\n") &&
          SetStepNotNull(L"policy_action_list", L"timer_delay") &&
          CreateStepTable(L"CREATE TABLE policy_timer_cancellation_list (   rule_id integer not null,   timer_key varchar(127) not null,   "
                          L"PRIMARY KEY(rule_id,timer_key))") &&
          RecordStepMinor(33);
}

bool UpgradeFrom22_33To22_34()
{
   return RunStepBatch(L"ALTER TABLE event_log ADD raw_data $SQL:TEXT\n"
                       L"ALTER TABLE scheduled_tasks ADD task_key varchar(255)\n") &&
          RecordStepMinor(34);
}

// A renamed old variable keeps its value; the create then finds it and adds nothing.
bool UpgradeFrom22_34To22_35()
{
   return RunStepQuery(L"UPDATE config SET var_name='AgentTunnels.ListenPort',default_value='4703',description='TCP port number to listen "
                       L"on for incoming agent tunnel connections.' WHERE var_name='AgentTunnelListenPort'") &&
          CreateStepVariables(
              {{L"AgentTunnels.ListenPort", L"4703", 'I', nullptr, true,
                L"TCP port number to listen on for incoming agent tunnel connections."},
               {L"Events.Correlation.TopologyBased", L"1", 'B', nullptr, false, L"Enable/disable topology based event correlation."}}) &&
          RecordStepMinor(35);
}

bool UpgradeFrom22_35To22_36()
{
   return RunStepBatch(L"UPDATE object_properties SET state_before_maint=0 WHERE state_before_maint IS NULL\n"
                       L"UPDATE nodes SET port_rows=0 WHERE port_rows IS NULL\n"
                       L"UPDATE nodes SET port_numbering_scheme=0 WHERE port_numbering_scheme IS NULL\n"
                       L"UPDATE dct_threshold_instances SET row_number=0 WHERE row_number IS NULL\n") &&
          SetStepNotNull(L"object_properties", L"state_before_maint") && SetStepNotNull(L"nodes", L"port_rows") &&
          SetStepNotNull(L"nodes", L"port_numbering_scheme") && SetStepNotNull(L"dct_threshold_instances", L"row_number") &&
          RecordStepMinor(36);
}

bool UpgradeFrom22_36To22_37()
{
   return RecordStepMinor(37);
}

bool UpgradeFrom22_37To22_38()
{
   return CreateStepEventTemplate(97, L"SYS_SERVER_STARTED", 0, L"32f3305b-1c1b-4597-9eb5-b74eca54330d", L"Server started",
                                  L"Generated when server initialization is completed.") &&
          RecordStepMinor(38);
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
   return RunStepBatch(L"ALTER TABLE items ADD grace_period_start integer\n"
                       L"ALTER TABLE dc_tables ADD grace_period_start integer\n"
                       L"UPDATE items SET grace_period_start=0\n"
                       L"UPDATE dc_tables SET grace_period_start=0\n") &&
          SetStepNotNull(L"items", L"grace_period_start") && SetStepNotNull(L"dc_tables", L"grace_period_start") && RecordStepMinor(40);
}

bool UpgradeFrom22_40To22_41()
{
   return RunUnderSavepoint([] { return DBRenameColumn(g_dbHandle, L"dct_threshold_instances", L"row_number", L"tt_row_number"); }) &&
          RecordStepMinor(41);
}

bool UpgradeFrom22_41To22_42()
{
   return RunUnderSavepoint([] { return DBDropPrimaryKey(g_dbHandle, L"address_lists"); }) &&
          RunStepBatch(L"ALTER TABLE address_lists ADD zone_uin integer\n"
                       L"ALTER TABLE address_lists ADD proxy_id integer\n"
                       L"UPDATE address_lists SET zone_uin=0,proxy_id=0\n") &&
          SetStepNotNull(L"address_lists", L"proxy_id") && SetStepNotNull(L"address_lists", L"zone_uin") &&
          RunUnderSavepoint(
              [] { return DBAddPrimaryKey(g_dbHandle, L"address_lists", L"list_type,community_id,zone_uin,addr_type,addr1,addr2"); }) &&
          RecordStepMinor(42);
}

bool UpgradeFrom22_42To22_43()
{
   return CreateStepVariables(
              {{L"NetworkDiscovery.EnableParallelProcessing", L"0", 'B', nullptr, false,
                L"Enable/disable parallel processing of discovered addresses."},
               {L"ThreadPool.Discovery.BaseSize", L"1", 'I', nullptr, true, L"Base size for network discovery thread pool."},
               {L"ThreadPool.Discovery.MaxSize", L"16", 'I', nullptr, true, L"Maximum size for network discovery thread pool."}}) &&
          RecordStepMinor(43);
}

bool UpgradeFrom22_43To22_44()
{
   return CreateStepVariables({{L"NetworkDiscovery.MergeDuplicateNodes", L"0", 'B', nullptr, false,
                                L"Enable/disable merge of duplicate nodes. When enabled, configuration of duplicate node(s) will be merged "
                                L"into original node and duplicate(s) will be deleted."}}) &&
          RecordStepMinor(44);
}

bool UpgradeFrom22_44To22_45()
{
   return CreateStepVariables({{L"Alarms.ResolveExpirationTime", L"0", 'I', L"seconds", false,
                                L"Expiration time (in seconds) for resolved alarms. If set to non-zero, resolved and untouched alarms will "
                                L"be terminated automatically after given timeout."}}) &&
          RecordStepMinor(45);
}

bool UpgradeFrom22_45To22_46()
{
   if (!CreateStepTable(
           L"CREATE TABLE idata (   node_id integer not null,   item_id integer not null,   idata_timestamp integer not null,   "
           L"idata_value varchar(255) null,   raw_value varchar(255) null,PRIMARY KEY(node_id,item_id,idata_timestamp))") ||
       !CreateStepTable(
           L"CREATE TABLE tdata (   node_id integer not null,   item_id integer not null,   tdata_timestamp integer not null,   "
           L"tdata_value $SQL:TEXT null,PRIMARY KEY(node_id,item_id,tdata_timestamp))"))
      return false;
   if ((g_dbSyntax == DB_SYNTAX_TSDB) &&
       (!RunStepQuery(L"SELECT create_hypertable('idata', 'idata_timestamp', 'node_id', chunk_time_interval => 604800, number_partitions "
                      L"=> 100, migrate_data => true)") ||
        !RunStepQuery(L"SELECT create_hypertable('tdata', 'tdata_timestamp', 'node_id', chunk_time_interval => 604800, number_partitions "
                      L"=> 100, migrate_data => true)")))
      return false;
   return RunStepQuery(L"INSERT INTO metadata (var_name,var_value) VALUES ('SingeTablePerfData','0')") && RecordStepMinor(46);
}

bool UpgradeFrom22_46To22_47()
{
   return RunStepQuery(L"UPDATE config SET var_name='Topology.AdHocRequest.ExpirationTime',description='Ad-hoc network topology request "
                       L"expiration time. Server will use cached result of previous request if it is newer than given interval.' WHERE "
                       L"var_name='TopologyExpirationTime'") &&
          RunStepQuery(
              L"UPDATE config SET var_name='Topology.DefaultDiscoveryRadius',default_value='5',description='Default number of hops "
              L"from seed node to be added to topology map.' WHERE var_name='TopologyDiscoveryRadius'") &&
          RunStepQuery(L"UPDATE config SET var_name='Topology.PollingInterval' WHERE var_name='TopologyPollingInterval'") &&
          RecordStepMinor(47);
}

bool UpgradeFrom22_47To22_48()
{
   return RunStepBatch(
              L"INSERT INTO config_values (var_name,var_value,var_description) VALUES ('ImportConfigurationOnStartup','0','Never')\n"
              L"INSERT INTO config_values (var_name,var_value,var_description) VALUES "
              L"('ImportConfigurationOnStartup','1','Only missing elements')\n"
              L"INSERT INTO config_values (var_name,var_value,var_description) VALUES ('ImportConfigurationOnStartup','2','Always')\n"
              L"UPDATE config SET data_type='C' WHERE var_name='ImportConfigurationOnStartup'\n") &&
          RecordStepMinor(48);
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
   return RunStepQuery(L"UPDATE event_cfg SET description='Generated when node, cluster, or mobile device entered maintenance "
                       L"mode.\r\nParameters:\r\n   1) Comments' WHERE guid='5f6c8b1c-f162-413e-8028-80e7ad2c362d'") &&
          RecordStepMinor(50);
}

bool UpgradeFrom22_50To22_51()
{
   return RunStepQuery(L"ALTER TABLE thresholds ADD last_checked_value varchar(255)") && RecordStepMinor(51);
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
   return RunUnderSavepoint([] { return DBDropColumn(g_dbHandle, L"config", L"possible_values"); }) && RecordStepMinor(53);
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

// A plain insert: unlike the script helper it does not look for the script first.
bool UpgradeFrom22_54To22_55()
{
   return RunStepQuery(L"INSERT INTO script_library (guid,script_id,script_name,script_code) VALUES "
                       L"('4ec1a7bc-d46f-4df3-b846-e9dfd66571dc',19,'Hook::CreateSubnet','/* Available global variables:\r\n"
                       L" *  $node - current node, object of ''Node'' class\r\n"
                       L" *  $1 - current subnet, object of ''Subnet'' class\r\n"
                       L" *\r\n"
                       L" * Expected return value:\r\n"
                       L" *  true/false - boolean - whether subnet should be created\r\n"
                       L" */\r\n"
                       L"return true;\r\n')") &&
          RecordStepMinor(55);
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
   return RunStepQuery(L"DELETE FROM config WHERE var_name='AlarmListDisplayLimit'") && RecordStepMinor(57);
}

bool UpgradeFrom22_57To22_58()
{
   const struct
   {
      const wchar_t *table, *column;
   } columns[] = {{L"items", L"instance"}, {L"items", L"instd_data"}, {L"dc_tables", L"instance"}, {L"dc_tables", L"instd_data"}};
   for (const auto &c : columns)
   {
      if (!RunUnderSavepoint([&c] { return DBResizeColumn(g_dbHandle, c.table, c.column, 1023, true); }))
         return false;
   }
   return RecordStepMinor(58);
}

bool UpgradeFrom22_58To22_59()
{
   return RunStepQuery(
              L"UPDATE config_values SET var_description='AUTO' WHERE var_name='DefaultInterfaceExpectedState' AND var_value='1'") &&
          RecordStepMinor(59);
}

bool UpgradeFrom22_59To30_0()
{
   return RunUnderSavepoint([] { return SetMajorSchemaVersion(30, 0); });
}
