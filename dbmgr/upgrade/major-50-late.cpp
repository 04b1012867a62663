// Steps 50.10 to 50.49 of major version 50: access points with radios,
// network map link styling, authentication tokens and the anonymous account,
// downtimes, scripts in the current syntax, event codes 4000 to 4011 vacated,
// and the back-ports of major 45's levels 1 to 4 and major 46's levels 1 to 3.
#include "../dbmgr.h"
#include "major-50-steps.h"
#include "majors-50-52-shared.h"
#include "shared-routines.h"
#include "step-helpers.h"
#include <ovdbmgr.h>
#include <ovterminal.h>
#include <cwchar>

namespace
{
bool AddNotNullColumns(const wchar_t *batch, std::initializer_list<std::pair<const wchar_t *, const wchar_t *>> columns)
{
   if (!RunStepBatch(batch))
      return false;
   for (const auto &[table, column] : columns)
   {
      if (!SetStepNotNull(table, column))
         return false;
   }
   return true;
}

bool AddAnonymousAccount()
{
   int32_t id;
   return InsertPasswordlessAccount({L"anonymous", L"Anonymous account", L"0", 1104, -1}, &id);
}

#define ACCESS_POINT_STATE_PARAMETERS                                                                                                      \
   {L"domainId", L"Access point domain ID"}, {L"controllerId", L"Access point controller ID"}, {L"macAddr", L"Access point MAC address"},  \
       {L"ipAddr", L"Access point IP address"}, {L"vendor", L"Access point vendor name"}, {L"model", L"Access point model"},              \
       {L"serialNumber", L"Access point serial number"}, {L"state", L"Access point state"}

bool CreateAccessPointStateEvent(int32_t code, const wchar_t *name, int32_t severity, const wchar_t *guid, const wchar_t *state)
{
   return CreateStepEventTemplate(code, name, severity, guid, String::format(L"Access point state changed to %ls", state).cstr(),
                                  EventDescription(String::format(L"Generated when access point state changes to %ls.", state).cstr(),
                                                   {ACCESS_POINT_STATE_PARAMETERS}));
}

const wchar_t *const s_scriptColumns[][3] = {
    {L"dci_summary_tables", L"id", L"node_filter"},
    {L"conditions", L"id", L"script"},
    {L"items", L"item_id", L"transformation"},
    {L"items", L"item_id", L"instd_filter"},
    {L"thresholds", L"threshold_id", L"script"},
    {L"dc_tables", L"item_id", L"transformation_script"},
    {L"dc_tables", L"item_id", L"instd_filter"},
    {L"event_policy", L"rule_id", L"filter_script"},
    {L"event_policy", L"rule_id", L"action_script"},
    {L"snmp_trap_cfg", L"trap_id", L"transformation_script"},
    {L"script_library", L"script_id", L"script_code"},
    {L"network_maps", L"id", L"link_styling_script"},
    {L"network_maps", L"id", L"filter"},
    {L"object_queries", L"id", L"script"},
    {L"auto_bind_target", L"object_id", L"bind_filter_1"},
    {L"auto_bind_target", L"object_id", L"bind_filter_2"},
    {L"business_service_prototypes", L"id", L"instance_filter"},
    {L"business_service_checks", L"id", L"content"},
    {L"agent_configs", L"config_id", L"config_filter"},
};

bool ConvertStoredScripts()
{
   for (const auto &column : s_scriptColumns)
   {
      if (!RunUnderSavepoint([&column] { return ConvertScriptColumnToV5(column[0], column[1], column[2], false); }))
         return false;
   }
   return RunUnderSavepoint([] { return ConvertScriptColumnToV5(L"am_attributes", L"attr_name", L"autofill_script", true); }) &&
          ConvertDashboardElementScripts(
              L"SELECT dashboard_id,element_id,element_data FROM dashboard_elements WHERE element_type=30 OR element_type=31 OR element_type=6",
              "/element/script") &&
          ConvertDashboardElementScripts(L"SELECT dashboard_id,element_id,element_data FROM dashboard_elements WHERE element_type=28",
                                         "/element/query");
}

const wchar_t *const s_eventCodeReferences[][2] = {
    {L"thresholds", L"event_code"},           {L"thresholds", L"rearm_event_code"}, {L"dct_thresholds", L"activation_event"},
    {L"dct_thresholds", L"deactivation_event"}, {L"snmp_trap_cfg", L"event_code"},
};

bool VacateEventCode(int32_t code)
{
   int32_t newCode = 0;
   for (const auto &reference : s_eventCodeReferences)
   {
      if (!RunUnderSavepoint([&] { return ReassignEventCode(reference[0], reference[1], code, &newCode); }))
         return false;
   }
   if (newCode != 0)
      return RunUnderSavepoint([&] { return ReassignEventCode(L"policy_event_list", L"event_code", code, &newCode); });
   return RunStepQuery(String::format(L"DELETE FROM policy_event_list WHERE event_code=%d", code).cstr()) &&
          RunStepQuery(String::format(L"DELETE FROM event_cfg WHERE event_code=%d", code).cstr());
}

bool VacateReservedEventCodes()
{
   db_result_t *codes = SelectForStep(L"SELECT event_code FROM event_cfg WHERE event_code>=4000 AND event_code<=4011");
   if (codes == nullptr)
      return g_ignoreErrors;
   bool success = true;
   int count = DBGetNumRows(codes);
   for (int row = 0; (row < count) && success; row++)
      success = VacateEventCode(DBGetFieldInt32(codes, row, 0));
   DBFreeResult(codes);
   return success;
}

String Bracketed(const wchar_t *name)
{
   StringBuffer quoted(name);
   quoted.replace(L"]", L"]]");
   return String::format(L"[%ls]", quoted.cstr());
}

// Only the text columns of this schema's own tables, named in brackets so
// that no stored name is read as anything but a name.
bool ConvertTextColumnsToVarcharMax()
{
   db_result_t *columns = SelectForStep(
       L"SELECT table_name,column_name,is_nullable FROM information_schema.columns WHERE data_type='text' AND table_schema=SCHEMA_NAME()");
   if (columns == nullptr)
      return g_ignoreErrors;
   bool success = true;
   int count = DBGetNumRows(columns);
   for (int row = 0; (row < count) && success; row++)
   {
      wchar_t table[128], column[128], nullable[16];
      DBGetField(columns, row, 0, table, 128);
      DBGetField(columns, row, 1, column, 128);
      DBGetField(columns, row, 2, nullable, 16);
      WriteToTerminalEx(L"Converting column \x1b[36;1m%ls.%ls\x1b[0m\n", table, column);
      String query = String::format(L"ALTER TABLE %ls ALTER COLUMN %ls varchar(max) %ls", Bracketed(table).cstr(),
                                    Bracketed(column).cstr(), (wcscasecmp(nullable, L"YES") == 0) ? L"null" : L"not null");
      success = RunStepQuery(query.cstr());
   }
   DBFreeResult(columns);
   return success;
}
} // namespace

bool UpgradeFrom50_10To50_11()
{
   return AddNotNullColumns(L"ALTER TABLE network_maps ADD link_width integer\nALTER TABLE network_maps ADD link_style integer\n"
                            L"UPDATE network_maps SET link_width=2, link_style=1\n",
                            {{L"network_maps", L"link_width"}, {L"network_maps", L"link_style"}}) &&
          RecordStepMinor(11);
}

bool UpgradeFrom50_11To50_12()
{
   return CreateStepVariables({{L"Objects.NetworkMaps.UpdateInterval", L"60", 'I', L"seconds", false,
                                L"Interval in seconds between automatic map updates."}}) &&
          RecordStepMinor(12);
}

// Added only where the bit is still clear, so that an entry holding it keeps its rights.
bool UpgradeFrom50_12To50_13()
{
   auto grant = []
   {
      return RunStepQuery(String::format(L"UPDATE acl SET access_rights=access_rights+1048576 WHERE user_id=1073741825 AND %ls=0",
                                         BitAndTest(L"access_rights", L"1048576").cstr())
                              .cstr());
   };
   return RunBackPortedWork(45, 1, grant) && RecordStepMinor(13);
}

bool UpgradeFrom50_13To50_14()
{
   return CreateBackPortedVariables(45, 2,
                                    {{L"Objects.Interfaces.IgnoreIfNotPresent", L"0", 'B', nullptr, false,
                                      L"If enabled, interfaces in \"NOT PRESENT\" state will be ignored when read from device."}}) &&
          RecordStepMinor(14);
}

bool UpgradeFrom50_14To50_15()
{
   return AddNotNullColumns(L"ALTER TABLE network_map_links ADD interface1 integer\nALTER TABLE network_map_links ADD interface2 integer\n"
                            L"UPDATE network_map_links SET interface1=0, interface2=0\n",
                            {{L"network_map_links", L"interface1"}, {L"network_map_links", L"interface2"}}) &&
          RecordStepMinor(15);
}

bool UpgradeFrom50_15To50_16()
{
   return RunBackPortedWork(45, 3, [] { return RunUnderSavepoint([] { return DBDropPrimaryKey(g_dbHandle, L"policy_action_list"); }); }) &&
          RecordStepMinor(16);
}

bool UpgradeFrom50_16To50_17()
{
   return CreateBackPortedVariables(45, 4,
                                    {{L"Client.FirstPacketTimeout", L"2000", 'I', L"milliseconds", false,
                                      L"Timeout for receiving first packet from client after establishing TCP connection."}}) &&
          RecordStepMinor(17);
}

bool UpgradeFrom50_17To50_18()
{
   return CreateStepVariables({{L"Objects.Security.ReadAccessViaMap", L"0", 'B', nullptr, false,
                                L"If enabled, user can get limited read only access to objects that are not normally accessible but "
                                L"referenced on network map that is accessible by the user."}}) &&
          RecordStepMinor(18);
}

bool UpgradeFrom50_18To50_19()
{
   return CreateStepTable(L"CREATE TABLE auth_tokens (id integer not null, user_id integer not null, issuing_time integer not null, "
                          L"expiration_time integer not null, description varchar(127) null, token_data char(64) not null, PRIMARY KEY(id))") &&
          AddAnonymousAccount() && RecordStepMinor(19);
}

bool UpgradeFrom50_19To50_20()
{
   return CreateStepVariables({{L"Client.BaseURL", L"https://{server-name}", 'S', nullptr, false,
                                L"Base URL for forming direct access URLs. Macro {server-name} can be used to insert name of the server where "
                                L"user is currently logged in."}}) &&
          RecordStepMinor(20);
}

bool UpgradeFrom50_20To50_21()
{
   return RunUnderSavepoint([] { return DBRenameColumn(g_dbHandle, L"access_points", L"node_id", L"controller_id"); }) &&
          AddNotNullColumns(L"ALTER TABLE access_points ADD domain_id integer\nALTER TABLE access_points ADD grace_period_start integer\n"
                            L"UPDATE access_points SET domain_id=0,grace_period_start=0\n",
                            {{L"access_points", L"domain_id"}, {L"access_points", L"grace_period_start"}}) &&
          CreateStepTable(L"CREATE TABLE radios (owner_id integer not null, radio_index integer not null, if_index integer not null, name "
                          L"varchar(63) null, bssid char(12) null, ssid varchar(32) null, channel integer not null, power_dbm integer not "
                          L"null, power_mw integer not null, PRIMARY KEY(owner_id,radio_index))") &&
          CreateStepVariables({{L"Objects.AccessPoints.RetentionTime", L"72", 'I', L"hours", false,
                                L"Retention time for disappeared access points."}}) &&
          RecordStepMinor(21);
}

bool UpgradeFrom50_21To50_22()
{
   return RunStepQuery(L"DELETE FROM event_cfg WHERE event_code IN (72, 73, 74)") &&
          CreateAccessPointStateEvent(72, L"SYS_AP_UP", 0, L"5aaee261-0c5d-44e0-b2f0-223bbba5297d", L"UP") &&
          CreateAccessPointStateEvent(73, L"SYS_AP_UNPROVISIONED", 3, L"846a3581-aad1-4e17-9c55-9bd2e6b1247b", L"UNPROVISIONED") &&
          CreateAccessPointStateEvent(74, L"SYS_AP_DOWN", 4, L"2c8c6208-d3ab-4b8c-926a-872f4d8abcee", L"DOWN") &&
          CreateAccessPointStateEvent(142, L"SYS_AP_UNKNOWN", 0, L"dcbdd08c-d5ff-48b8-90c2-4990eb974c95", L"UNKNOWN") && RecordStepMinor(22);
}

bool UpgradeFrom50_22To50_23()
{
   return RunUnderSavepoint([] { return DBDropPrimaryKey(g_dbHandle, L"radios"); }) && SetStepNotNull(L"radios", L"bssid") &&
          RunUnderSavepoint([] { return DBAddPrimaryKey(g_dbHandle, L"radios", L"owner_id,radio_index,bssid"); }) && RecordStepMinor(23);
}

bool UpgradeFrom50_23To50_24()
{
   return AddNotNullColumns(L"ALTER TABLE radios ADD frequency integer\nALTER TABLE radios ADD band integer\n"
                            L"UPDATE radios SET frequency=0,band=0\n",
                            {{L"radios", L"frequency"}, {L"radios", L"band"}}) &&
          RecordStepMinor(24);
}

bool UpgradeFrom50_24To50_25()
{
   return CreateStepVariables(
              {{L"Objects.Collectors.ContainerAutoBind", L"0", 'B', nullptr, false, L"Enable/disable container auto binding for collectors."},
               {L"Objects.Collectors.TemplateAutoApply", L"0", 'B', nullptr, false, L"Enable/disable template auto apply for collectors."}}) &&
          RecordStepMinor(25);
}

bool UpgradeFrom50_25To50_26()
{
   return CreateStepVariables({{L"SNMP.Traps.UnmatchedTrapEvent", L"1", 'B', nullptr, false,
                                L"Enable/disable generation of default event for unmatched SNMP traps."}}) &&
          RecordStepMinor(26);
}

bool UpgradeFrom50_26To50_27()
{
   return AddNotNullColumns(L"ALTER TABLE access_points ADD peer_node_id integer\nALTER TABLE access_points ADD peer_if_id integer\n"
                            L"ALTER TABLE access_points ADD peer_proto integer\n"
                            L"UPDATE access_points SET peer_node_id=0,peer_if_id=0,peer_proto=0\n",
                            {{L"access_points", L"peer_node_id"}, {L"access_points", L"peer_if_id"}, {L"access_points", L"peer_proto"}}) &&
          RecordStepMinor(27);
}

bool UpgradeFrom50_27To50_28()
{
   return CreateStepVariables(
              {{L"Jira.VerifyPeer", L"1", 'B', nullptr, false, L"Enable/disable peer certificate verification."},
               {L"Redmine.VerifyPeer", L"1", 'B', nullptr, false, L"Enable/disable  peer certificate verification"}}) &&
          RunStepBatch(L"UPDATE config SET var_name='Redmine.ServerURL' WHERE var_name='RedmineServerURL'\n"
                       L"UPDATE config SET var_name='Redmine.ApiKey' WHERE var_name='RedmineApiKey'\n"
                       L"UPDATE config SET var_name='Redmine.ProjectId' WHERE var_name='RedmineProjectId'\n"
                       L"UPDATE config SET var_name='Redmine.TrackerId' WHERE var_name='RedmineTrackerId'\n"
                       L"UPDATE config SET var_name='Redmine.StatusId' WHERE var_name='RedmineStatusId'\n"
                       L"UPDATE config SET var_name='Redmine.PriorityId' WHERE var_name='RedminePriorityId'\n") &&
          RecordStepMinor(28);
}

bool UpgradeFrom50_28To50_29()
{
   return RunStepQuery(L"UPDATE network_maps SET radius=0 WHERE (radius < 0) OR (radius >= 255)") && RecordStepMinor(29);
}

bool UpgradeFrom50_29To50_30()
{
   auto addRules = []
   {
      return RunStepBatch(L"ALTER TABLE users ADD ui_access_rules varchar(2000)\nALTER TABLE user_groups ADD ui_access_rules varchar(2000)\n"
                          L"UPDATE user_groups SET ui_access_rules='*' WHERE id=1073741824\n");
   };
   return RunBackPortedWork(46, 1, addRules) && RecordStepMinor(30);
}

bool UpgradeFrom50_30To50_31()
{
   return RunStepQuery(L"DELETE FROM config WHERE var_name='Objects.Security.ReadAccessViaMap'") && RecordStepMinor(31);
}

bool UpgradeFrom50_31To50_32()
{
   return RunStepQuery(L"DELETE FROM config WHERE var_name='NetworkDiscovery.EnableParallelProcessing'") && RecordStepMinor(32);
}

bool UpgradeFrom50_32To50_33()
{
   return ConvertStoredScripts() && RecordStepMinor(33);
}

bool UpgradeFrom50_33To50_34()
{
   return VacateReservedEventCodes() && RecordStepMinor(34);
}

bool UpgradeFrom50_34To50_35()
{
   return AddNotNullColumns(L"ALTER TABLE raw_dci_values ADD anomaly_detected char(1)\nUPDATE raw_dci_values SET anomaly_detected='0'\n",
                            {{L"raw_dci_values", L"anomaly_detected"}}) &&
          RecordStepMinor(35);
}

bool UpgradeFrom50_35To50_36()
{
   return ((g_dbSyntax != DB_SYNTAX_MSSQL) || ConvertTextColumnsToVarcharMax()) && RecordStepMinor(36);
}

bool UpgradeFrom50_36To50_37()
{
   return RunStepQuery(L"DELETE FROM config WHERE var_name IN ('JobRetryCount', 'MaxActiveUploadJobs')") &&
          CreateStepVariables(
              {{L"ThreadPool.FileTransfer.BaseSize", L"2", 'I', nullptr, true, L"Base size for file transfer thread pool."},
               {L"ThreadPool.FileTransfer.MaxSize", L"16", 'I', nullptr, true, L"Maximum size for file transfer thread pool."}}) &&
          RecordStepMinor(37);
}

bool UpgradeFrom50_37To50_38()
{
   return AddNotNullColumns(L"ALTER TABLE thresholds ADD is_disabled char(1)\nUPDATE thresholds SET is_disabled='0'\n",
                            {{L"thresholds", L"is_disabled"}}) &&
          RecordStepMinor(38);
}

bool UpgradeFrom50_38To50_39()
{
   return CreateStepTable(L"CREATE TABLE active_downtimes (object_id integer not null, downtime_tag varchar(15) not null, start_time "
                          L"integer not null, PRIMARY KEY(object_id,downtime_tag))") &&
          CreateStepTable(L"CREATE TABLE downtime_log (object_id integer not null, start_time integer not null, end_time integer not null, "
                          L"downtime_tag varchar(15) not null, PRIMARY KEY(object_id,start_time,downtime_tag))") &&
          RunStepQuery(L"ALTER TABLE event_policy ADD downtime_tag varchar(15)") &&
          CreateStepVariables({{L"DowntimeLog.RetentionTime", L"90", 'I', L"days", false,
                                L"Retention time in days for the records in downtime log. All records older than specified will be deleted by "
                                L"housekeeping process."}}) &&
          RecordStepMinor(39);
}

bool UpgradeFrom50_39To50_40()
{
   return RunStepQuery(L"UPDATE raw_dci_values SET anomaly_detected='0'") && RecordStepMinor(40);
}

bool UpgradeFrom50_40To50_41()
{
   return AddNotNullColumns(L"ALTER TABLE icmp_statistics ADD packet_loss integer\nUPDATE icmp_statistics SET packet_loss=0\n",
                            {{L"icmp_statistics", L"packet_loss"}}) &&
          RecordStepMinor(41);
}

bool UpgradeFrom50_41To50_42()
{
   return RunStepQuery(L"UPDATE config SET data_type='I' WHERE var_name='Objects.NetworkMaps.UpdateInterval'") && RecordStepMinor(42);
}

bool UpgradeFrom50_42To50_43()
{
   return CreateStepVariables({{L"Objects.Nodes.ReadWinPerfCountersOnDemand", L"1", 'B', nullptr, false,
                                L"If set to true, list of supported Windows performance counters will be read only when requested by client, "
                                L"otherwise at each configuration poll."}}) &&
          RecordStepMinor(43);
}

bool UpgradeFrom50_43To50_44()
{
   return CreateBackPortedVariables(46, 2,
                                    {{L"AgentTunnels.BindByIPAddress", L"0", 'B', nullptr, false,
                                      L"nable/disable agent tunnel binding by IP address. If enabled and agent certificate is not provided, "
                                      L"tunnel will be bound to node with IP address matching tunnel source IP address."}}) &&
          RecordStepMinor(44);
}

bool UpgradeFrom50_44To50_45()
{
   return CollapseRepeatedLinkStyles() && RecordStepMinor(45);
}

bool UpgradeFrom50_45To50_46()
{
   return CreateStepVariables({CLIENT_INACTIVITY_TIMEOUT}) && RecordStepMinor(46);
}

bool UpgradeFrom50_46To50_47()
{
   return CreateStepVariables({REPORTING_JDBC_PROPERTIES}) && RecordStepMinor(47);
}

bool UpgradeFrom50_47To50_48()
{
   return CreateStepVariables({CLIENT_MIN_VERSION_WITHOUT_STOP}) && RecordStepMinor(48);
}

bool UpgradeFrom50_48To50_49()
{
   return RunBackPortedWork(46, 3, CreateResponsibleUserEvents) && RecordStepMinor(49);
}

bool UpgradeFrom50_49To51_0()
{
   return RunUnderSavepoint([] { return SetMajorSchemaVersion(51, 0); });
}
