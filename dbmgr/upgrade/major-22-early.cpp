// Steps 22.0 to 22.29 of major version 22: thread pools of the server,
// housekeeper throttling, the DCI access list, instance retention, rear rack
// images, agent policy autodeploy, agent tunnels and agent IDs, action GUIDs,
// the maintenance state of objects and thresholds, zone numbers of the
// history tables and hypervisor information of nodes.
#include "../dbmgr.h"
#include "major-22-steps.h"
#include "shared-routines.h"
#include "step-helpers.h"
#include <ovdbmgr.h>
#include <algorithm>
#include <initializer_list>

namespace
{
// An event description as the steps of major 22 write it: its lines joined
// by CR LF, without a line break at the end.
String DescriptionLines(std::initializer_list<const wchar_t *> lines)
{
   StringBuffer text;
   for (const wchar_t *line : lines)
   {
      if (!text.isEmpty())
         text.append(L"\r\n");
      text.append(line);
   }
   return text;
}

String PolicyAutodeployDescription(const wchar_t *firstLine)
{
   return DescriptionLines({firstLine, L"Parameters:", L"   1) Node ID", L"   2) Node name", L"   3) Policy ID", L"   4) Policy name"});
}

} // namespace

bool UpgradeFrom22_0To22_1()
{
   int32_t collectors = std::max(DBMgrConfigReadInt32(L"NumberOfDataCollectors", 250), 250);
   String maxSize = String::format(L"%d", collectors);
   return CreateStepVariables(
              {{L"DataCollector.ThreadPool.BaseSize", L"10", 'I', nullptr, true, L"Base size for data collector thread pool."},
               {L"DataCollector.ThreadPool.MaxSize", maxSize.cstr(), 'I', nullptr, true,
                L"Maximum size for data collector thread pool."}}) &&
          RunStepQuery(L"UPDATE config SET default_value='250' WHERE var_name='DataCollector.ThreadPool.MaxSize'") &&
          RunStepQuery(L"DELETE FROM config WHERE var_name='NumberOfDataCollectors'") && RecordStepMinor(1);
}

bool UpgradeFrom22_1To22_2()
{
   return CreateStepVariables({{L"DBWriter.MaxRecordsPerTransaction", L"1000", 'I', nullptr, true,
                                L"Maximum number of records per one transaction for delayed database writes."}}) &&
          RecordStepMinor(2);
}

bool UpgradeFrom22_2To22_3()
{
   return CreateStepTable(
              L"CREATE TABLE dci_access (   dci_id integer not null,   user_id integer not null,   PRIMARY KEY(dci_id,user_id))") &&
          RecordStepMinor(3);
}

bool UpgradeFrom22_3To22_4()
{
   return RunBackPortedWork(21, 5, AddRackOrientation) && RecordStepMinor(4);
}

bool UpgradeFrom22_4To22_5()
{
   return RunStepBatch(
              L"ALTER TABLE items ADD instance_retention_time integer\n"
              L"ALTER TABLE dc_tables ADD instance_retention_time integer\n"
              L"UPDATE items SET instance_retention_time=-1\n"
              L"UPDATE dc_tables SET instance_retention_time=-1\n"
              L"INSERT INTO config (var_name,var_value,default_value,is_visible,need_server_restart,is_public,data_type,description) "
              L"VALUES ('InstanceRetentionTime','0','0',1,1,'Y','I','Default retention time (in days) for missing DCI instances')\n") &&
          SetStepNotNull(L"items", L"instance_retention_time") && SetStepNotNull(L"dc_tables", L"instance_retention_time") &&
          RecordStepMinor(5);
}

bool UpgradeFrom22_5To22_6()
{
   return RunStepBatch(L"ALTER TABLE racks ADD passive_elements $SQL:TEXT\n") && RecordStepMinor(6);
}

bool UpgradeFrom22_6To22_7()
{
   return RunStepBatch(L"UPDATE config SET default_value='2' WHERE var_name='DefaultEncryptionPolicy'\n"
                       L"UPDATE config SET var_value='2' WHERE var_name='DefaultEncryptionPolicy' AND var_value!='3'\n") &&
          RecordStepMinor(7);
}

bool UpgradeFrom22_7To22_8()
{
   return RunStepBatch(L"ALTER TABLE nodes ADD rack_image_rear varchar(36)\n"
                       L"ALTER TABLE chassis ADD rack_image_rear varchar(36)\n"
                       L"UPDATE nodes SET rack_image_rear='00000000-0000-0000-0000-000000000000'\n"
                       L"UPDATE chassis SET rack_image_rear='00000000-0000-0000-0000-000000000000'\n") &&
          RunUnderSavepoint([] { return DBRenameColumn(g_dbHandle, L"nodes", L"rack_image", L"rack_image_front"); }) &&
          RunUnderSavepoint([] { return DBRenameColumn(g_dbHandle, L"chassis", L"rack_image", L"rack_image_front"); }) &&
          RecordStepMinor(8);
}

bool UpgradeFrom22_8To22_9()
{
   return RunUnderSavepoint([] { return DBResizeColumn(g_dbHandle, L"nodes", L"lldp_id", 255, true); }) && RecordStepMinor(9);
}

bool UpgradeFrom22_9To22_10()
{
   return RunStepBatch(
              L"UPDATE config SET var_name='ThreadPool.DataCollector.BaseSize' WHERE var_name='DataCollector.ThreadPool.BaseSize'\n"
              L"UPDATE config SET var_name='ThreadPool.DataCollector.MaxSize' WHERE var_name='DataCollector.ThreadPool.MaxSize'\n"
              L"UPDATE config SET var_name='ThreadPool.Poller.BaseSize',description='Base size for poller thread pool' WHERE "
              L"var_name='PollerThreadPoolBaseSize'\n"
              L"UPDATE config SET var_name='ThreadPool.Poller.MaxSize',description='Maximum size for poller thread pool' WHERE "
              L"var_name='PollerThreadPoolMaxSize'\n") &&
          CreateStepVariables({{L"ThreadPool.Agent.BaseSize", L"4", 'I', nullptr, true, L"Base size for agent connector thread pool"},
                               {L"ThreadPool.Agent.MaxSize", L"256", 'I', nullptr, true, L"Maximum size for agent connector thread pool"},
                               {L"ThreadPool.Main.BaseSize", L"8", 'I', nullptr, true, L"Base size for main server thread pool"},
                               {L"ThreadPool.Main.MaxSize", L"256", 'I', nullptr, true, L"Maximum size for main server thread pool"},
                               {L"ThreadPool.Scheduler.BaseSize", L"1", 'I', nullptr, true, L"Base size for scheduler thread pool"},
                               {L"ThreadPool.Scheduler.MaxSize", L"64", 'I', nullptr, true, L"Maximum size for scheduler thread pool"}}) &&
          RecordStepMinor(10);
}

bool UpgradeFrom22_10To22_11()
{
   return RunStepQuery(L"UPDATE config SET var_name='Housekeeper.StartTime' WHERE var_name='HousekeeperStartTime'") &&
          CreateStepVariables(
              {{L"Housekeeper.Throttle.HighWatermark", L"250000", 'I', nullptr, false, L"High watermark for housekeeper throttling"},
               {L"Housekeeper.Throttle.LowWatermark", L"50000", 'I', nullptr, false, L"Low watermark for housekeeper throttling"}}) &&
          RecordStepMinor(11);
}

bool UpgradeFrom22_11To22_12()
{
   return RunStepBatch(L"ALTER TABLE ap_common ADD flags integer\n"
                       L"UPDATE ap_common SET flags=0\n"
                       L"ALTER TABLE ap_common ADD deploy_filter $SQL:TEXT\n") &&
          SetStepNotNull(L"ap_common", L"flags") &&
          CreateStepEventTemplate(90, L"SYS_POLICY_AUTODEPLOY", 0, L"f26d70b3-d48d-472c-b2ec-bfa7c20958ea",
                                  L"Agent policy %4 automatically deployed to node %2",
                                  PolicyAutodeployDescription(L"Generated when agent policy deployed to node by autodeploy rule.")) &&
          CreateStepEventTemplate(91, L"SYS_POLICY_AUTOUNINSTALL", 0, L"2fbac886-2cfa-489f-bef1-364a38fa7062",
                                  L"Agent policy %4 automatically uninstalled from node %2",
                                  PolicyAutodeployDescription(L"Generated when agent policy uninstalled from node by autodeploy rule.")) &&
          RecordStepMinor(12);
}

bool UpgradeFrom22_12To22_13()
{
   return CreateUnboundTunnelEventAndSettings() &&
          RecordStepMinor(13);
}

bool UpgradeFrom22_13To22_14()
{
   return CreateStepVariables({{L"DataCollection.OnDCIDelete.TerminateRelatedAlarms", L"1", 'B', nullptr, false,
                                L"Enable/disable automatic termination of related alarms when data collection item is deleted."}}) &&
          RunStepQuery(L"UPDATE config SET data_type='I',description='Inactivity time after which user account will be blocked (0 to "
                       L"disable blocking).' WHERE var_name='BlockInactiveUserAccounts'") &&
          RecordStepMinor(14);
}

bool UpgradeFrom22_14To22_15()
{
   return CreateStepVariables({{L"OVSL.EnableFileIOFunctions", L"0", 'B', nullptr, true,
                                L"Enable/disable server-side OVSL functions for file I/O (such as OpenFile, DeleteFile, etc.)."}}) &&
          RunStepQuery(L"UPDATE config SET var_name='OVSL.EnableContainerFunctions',description='Enable/disable server-side OVSL functions "
                       L"for container management (such as CreateContainer, RemoveContainer, BindObject, UnbindObject).' WHERE "
                       L"var_name='EnableOVSLContainerFunctions'") &&
          RecordStepMinor(15);
}

bool UpgradeFrom22_15To22_16()
{
   return CreateStepVariables({{L"DataCollection.ScriptErrorReportInterval", L"86400", 'I', nullptr, false,
                                L"Minimal interval between reporting errors in data collection related script."}}) &&
          RecordStepMinor(16);
}

bool UpgradeFrom22_16To22_17()
{
   return CreateStepVariables({{L"DBWriter.DataQueues", L"1", 'I', nullptr, true, L"Number of queues for DCI data writer."}}) &&
          RecordStepMinor(17);
}

bool UpgradeFrom22_17To22_18()
{
   return CreateStepVariables({{L"DBWriter.RawDataFlushInterval", L"30", 'I', nullptr, true,
                                L"Interval between writes of accumulated raw DCI data to database."}}) &&
          RecordStepMinor(18);
}

bool UpgradeFrom22_18To22_19()
{
   return CreateStepVariables({{L"ThreadPool.Syncer.BaseSize", L"1", 'I', nullptr, true, L"Base size for syncer thread pool."},
                               {L"ThreadPool.Syncer.MaxSize", L"1", 'I', nullptr, true,
                                L"Maximum size for syncer thread pool (value of 1 will disable pool creation)."}}) &&
          RecordStepMinor(19);
}

bool UpgradeFrom22_19To22_20()
{
   return RunStepQuery(L"UPDATE config_values SET var_description='Don''t use aliases' WHERE var_name='UseInterfaceAliases' AND "
                       L"var_value='0'") &&
          RunStepQuery(L"UPDATE config SET description='Resolve node name using DNS, SNMP system name, or host name if current node name "
                       L"is it''s IP address.' WHERE var_name='ResolveNodeNames'") &&
          RunStepQuery(L"UPDATE config SET description='Number of hops from seed node to be added to topology map.' WHERE "
                       L"var_name='TopologyDiscoveryRadius'") &&
          RunStepQuery(L"UPDATE config SET description='Network topology information expiration time. Server will use cached topology "
                       L"information if it is newer than given interval.' WHERE var_name='TopologyExpirationTime'") &&
          RecordStepMinor(20);
}

// The columns stay empty until the background upgrade fills them, so a
// registration that fails fails the step: otherwise nothing would ever fill them.
bool UpgradeFrom22_20To22_21()
{
   return RunStepBatch(L"ALTER TABLE alarms ADD zone_uin integer\n"
                       L"ALTER TABLE event_log ADD zone_uin integer\n"
                       L"ALTER TABLE snmp_trap_log ADD zone_uin integer\n"
                       L"ALTER TABLE syslog ADD zone_uin integer\n") &&
          RunUnderSavepoint([] { return RegisterOnlineUpgrade(22, 21); }) && RecordStepMinor(21);
}

bool UpgradeFrom22_21To22_22()
{
   return CreateStepVariables({{L"Alarms.IgnoreHelpdeskState", L"0", 'B', nullptr, false,
                                L"If set alarm helpdesk state will be ignored when resolving or terminating."}}) &&
          RecordStepMinor(22);
}

bool UpgradeFrom22_22To22_24()
{
   return RunStepBatch(L"ALTER TABLE object_properties ADD state_before_maint integer\n"
                       L"ALTER TABLE dct_threshold_instances ADD row_number integer\n"
                       L"ALTER TABLE dct_threshold_instances ADD maint_copy char(1)\n"
                       L"ALTER TABLE thresholds ADD state_before_maint char(1)\n") &&
          RunUnderSavepoint([] { return DBDropColumn(g_dbHandle, L"object_properties", L"maint_mode"); }) &&
          RunStepQuery(L"UPDATE dct_threshold_instances SET maint_copy='0'") &&
          RunUnderSavepoint([] { return DBDropPrimaryKey(g_dbHandle, L"dct_threshold_instances"); }) &&
          SetStepNotNull(L"dct_threshold_instances", L"maint_copy") &&
          RunUnderSavepoint([] { return DBAddPrimaryKey(g_dbHandle, L"dct_threshold_instances", L"threshold_id,instance,maint_copy"); }) &&
          RecordStepMinor(24);
}

bool UpgradeFrom22_23To22_24()
{
   return RunUnderSavepoint([] { return DBRenameColumn(g_dbHandle, L"dct_threshold_instances", L"row", L"row_number"); }) &&
          RecordStepMinor(24);
}

bool UpgradeFrom22_24To22_25()
{
   return RunStepQuery(L"ALTER TABLE actions ADD guid varchar(36)") &&
          RunUnderSavepoint([] { return GenerateGUID(L"actions", L"action_id", L"guid", nullptr); }) &&
          RunUnderSavepoint([] { return DBSetNotNullConstraint(g_dbHandle, L"actions", L"guid"); }, StatementKind::Unguarded) &&
          RecordStepMinor(25);
}

bool UpgradeFrom22_25To22_26()
{
   return CreateStepTable(L"CREATE TABLE certificate_action_log (   record_id integer not null,   timestamp integer not null,   operation "
                          L"integer not null,   user_id integer not null,   node_id integer not null,   node_guid varchar(36) null,   "
                          L"cert_type integer not null,   subject varchar(255) null,   serial integer null,   PRIMARY KEY(record_id))") &&
          RunStepQuery(L"ALTER TABLE nodes ADD agent_id varchar(36)") &&
          RunStepQuery(L"ALTER TABLE nodes ADD agent_cert_subject varchar(500)") &&
          CreateStepEventTemplate(93, L"SYS_AGENT_ID_CHANGED", 1, L"741f0abc-1e69-46e4-adbc-bf1c4ed8549a",
                                  L"Agent ID changed from %1 to %2",
                                  DescriptionLines({L"Generated when agent ID change detected.", L"Parameters:", L"   1) Old agent ID",
                                                    L"   2) New agent ID"})) &&
          RecordStepMinor(26);
}

bool UpgradeFrom22_26To22_27()
{
   return RunStepQuery(L"UPDATE config SET var_name='Client.AlarmList.DisplayLimit' WHERE var_name='AlarmListDisplayLimit'") &&
          CreateStepVariables({{L"Client.ObjectBrowser.AutoApplyFilter", L"1", 'B', nullptr, false,
                                L"Enable or disable object browser's filter applying as user types (if disabled, user has to press ENTER "
                                L"to apply filter)."},
                               {L"Client.ObjectBrowser.FilterDelay", L"300", 'I', L"milliseconds", false,
                                L"Delay between typing in object browser''s filter and applying it to object tree."},
                               {L"Client.ObjectBrowser.MinFilterStringLength", L"1", 'I', L"characters", false,
                                L"Minimal length of filter string in object browser required for automatic apply."}}) &&
          RecordStepMinor(27);
}

bool UpgradeFrom22_27To22_28()
{
   return CreateTunnelOpenAndClosedEvents() &&
          RecordStepMinor(28);
}

bool UpgradeFrom22_28To22_29()
{
   return NameAgentIdInTunnelEvents() && RecordStepMinor(29);
}

bool UpgradeFrom22_29To22_30()
{
   return RunStepQuery(L"ALTER TABLE nodes ADD hypervisor_type varchar(31)") &&
          RunStepQuery(L"ALTER TABLE nodes ADD hypervisor_info varchar(255)") && RecordStepMinor(30);
}
