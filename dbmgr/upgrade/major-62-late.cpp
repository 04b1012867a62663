// Steps 62.20 to 62.47 of major version 62: event forwarders in place of
// forwarding actions' targets, the pending background upgrade alarm,
// localized strings, interface speed in the interface events, dashboard
// element GUIDs, STP topology, package deployment retries, enforced
// two-factor authentication, dotted interface system tags, public key
// fingerprints and tuning variables.
#include "../dbmgr.h"
#include "major-62-steps.h"
#include "shared-routines.h"
#include "step-helpers.h"
#include "steps-61-62.h"
#include <jansson.h>
#include <ovdbmgr.h>
#include <cstdlib>

namespace
{
const size_t FORWARDER_NAME_LENGTH = 63;

// {"hostname":<address>} as compact JSON, UTF-8; null when it cannot be written.
char *ForwarderConfiguration(const wchar_t *address)
{
   char *hostname = String(address).getUTF8String();
   json_t *document = json_object();
   json_object_set_new(document, "hostname", json_string(hostname));
   MemFree(hostname);
   char *text = json_dumps(document, JSON_COMPACT);
   json_decref(document);
   return text;
}

// One forwarder for the address, and every forwarding action of that address naming it. False when the step stops.
bool MoveForwardingTarget(db_statement_t *insert, db_statement_t *update, const wchar_t *address, std::set<std::wstring> *taken)
{
   std::wstring name = EventForwarderName(address, taken);
   char *configuration = ForwarderConfiguration(address);
   DBBind(insert, 1, DB_SQLTYPE_VARCHAR, name.c_str(), DB_BIND_STATIC);
   DBBind(insert, 2, DB_SQLTYPE_VARCHAR, L"Migrated event forwarding target", DB_BIND_STATIC);
   DBBind(insert, 3, DB_SQLTYPE_TEXT, DB_CTYPE_UTF8_STRING, configuration, DB_BIND_TRANSIENT);
   bool inserted = RunUnderSavepoint([insert] { return SQLExecute(insert); }, StatementKind::Checked);
   free(configuration);
   if (!inserted)
      return false;
   DBBind(update, 1, DB_SQLTYPE_VARCHAR, name.c_str(), DB_BIND_STATIC);
   DBBind(update, 2, DB_SQLTYPE_VARCHAR, address, DB_BIND_STATIC);
   return RunUnderSavepoint([update] { return SQLExecute(update); }, StatementKind::Checked);
}

bool MoveForwardingTargets()
{
   db_result_t *addresses =
       SelectForStep(L"SELECT DISTINCT rcpt_addr FROM actions WHERE action_type=4 AND rcpt_addr IS NOT NULL AND rcpt_addr<>''");
   if (addresses == nullptr)
      return g_ignoreErrors;
   db_statement_t *insert =
       PrepareForStep(L"INSERT INTO event_forwarders (name,driver_name,description,configuration) VALUES (?,'isc',?,?)", false);
   db_statement_t *update = PrepareForStep(L"UPDATE actions SET channel_name=?,rcpt_addr=NULL WHERE action_type=4 AND rcpt_addr=?", false);
   bool success = g_ignoreErrors;
   if ((insert != nullptr) && (update != nullptr))
   {
      success = true;
      std::set<std::wstring> taken;
      int count = DBGetNumRows(addresses);
      for (int row = 0; (row < count) && success; row++)
      {
         wchar_t address[256];
         DBGetField(addresses, row, 0, address, 256);
         success = MoveForwardingTarget(insert, update, address, &taken);
      }
   }
   if (insert != nullptr)
      DBFreeStatement(insert);
   if (update != nullptr)
      DBFreeStatement(update);
   DBFreeResult(addresses);
   return success;
}

struct InterfaceEvent
{
   int32_t code;
   const wchar_t *lead;
   const wchar_t *oldMessage;
   bool currentSpeed; // the event reports the speed now, not the last known one
};

const InterfaceEvent s_interfaceEvents[] = {
    {4, L"Generated when interface goes up.", L"Interface \"%2\" changed state to UP (IP Addr: %3/%4, IfIndex: %5)", true},
    {5, L"Generated when interface goes down.", L"Interface \"%2\" changed state to DOWN (IP Addr: %3/%4, IfIndex: %5)", false},
    {45, L"Generated when interface goes to unknown state.", L"Interface \"%2\" changed state to UNKNOWN (IP Addr: %3/%4, IfIndex: %5)",
     false},
    {46, L"Generated when interface administratively disabled.", L"Interface \"%2\" disabled (IP Addr: %3/%4, IfIndex: %5)", false},
    {47, L"Generated when interface goes to testing state.", L"Interface \"%2\" is testing (IP Addr: %3/%4, IfIndex: %5)", false},
    {62, L"Generated when interface goes up but it's expected state set to DOWN.",
     L"Interface \"%2\" unexpectedly changed state to UP (IP Addr: %3/%4, IfIndex: %5)", true},
    {63, L"Generated when interface goes down and it's expected state is DOWN.",
     L"Interface \"%2\" with expected state DOWN changed state to DOWN (IP Addr: %3/%4, IfIndex: %5)", false},
};

String InterfaceEventDescription(const InterfaceEvent &event)
{
   String lead = String(event.lead) + L"\r\nPlease note that source of event is node, not an interface itself.";
   return EventDescription(lead, {{L"interfaceObjectId", L"Interface object ID"},
                                  {L"interfaceName", L"Interface name"},
                                  {L"interfaceIpAddress", L"Interface IP address"},
                                  {L"interfaceNetMask", L"Interface netmask"},
                                  {L"interfaceIndex", L"Interface index"},
                                  {L"interfaceSpeed", event.currentSpeed ? L"Interface speed in bits per second"
                                                                         : L"Last known interface speed in bits per second"},
                                  {L"interfaceSpeedText", event.currentSpeed ? L"Interface speed (human-readable)"
                                                                             : L"Last known interface speed (human-readable)"}});
}

// The old message with ", Speed: %7" before its closing parenthesis.
String MessageWithSpeed(const wchar_t *oldMessage)
{
   String message(oldMessage);
   return message.left(message.length() - 1) + L", Speed: %7)";
}

bool AddSpeedToInterfaceEvents()
{
   for (const InterfaceEvent &event : s_interfaceEvents)
   {
      String description = InterfaceEventDescription(event);
      String message = MessageWithSpeed(event.oldMessage);
      if (!ReplaceEventDescription(event.code, description) ||
          !RunStepBoundQuery(L"UPDATE event_cfg SET message=? WHERE event_code=? AND message=?", {message.cstr(), event.code, event.oldMessage}))
         return false;
   }
   return true;
}

bool GiveDashboardElementsGuids()
{
   return SetNewGuidPerRow(L"SELECT dashboard_id,element_id FROM dashboard_elements",
                           L"UPDATE dashboard_elements SET element_guid=? WHERE dashboard_id=? AND element_id=?",
                           [](db_statement_t *update, db_result_t *rows, int row)
                           {
                              DBBind(update, 2, DB_SQLTYPE_INTEGER, DBGetFieldUInt32(rows, row, 0));
                              DBBind(update, 3, DB_SQLTYPE_INTEGER, DBGetFieldUInt32(rows, row, 1));
                              return true;
                           });
}
} // namespace

std::wstring EventForwarderName(const wchar_t *address, std::set<std::wstring> *taken)
{
   std::wstring base = (L"isc-" + std::wstring(address)).substr(0, FORWARDER_NAME_LENGTH);
   std::wstring name = base;
   for (int suffix = 2; taken->count(name) != 0; suffix++)
   {
      std::wstring tail = L"-" + std::to_wstring(suffix);
      name = base.substr(0, FORWARDER_NAME_LENGTH - tail.size()) + tail;
   }
   taken->insert(name);
   return name;
}

bool UpgradeFrom62_20To62_21()
{
   return CreateStepTable(L"CREATE TABLE event_forwarders (name varchar(63) not null, driver_name varchar(63) not null, "
                          L"description varchar(255) null, configuration $SQL:TEXT null, PRIMARY KEY(name))") &&
          MoveForwardingTargets() && RecordStepMinor(21);
}

bool UpgradeFrom62_21To62_22()
{
   return CreateStepVariables({{L"OTLP.MetricCatalogRetention", L"86400", 'I', L"seconds", false,
                                L"Retention time in seconds for observed OTLP metric names used by the metric selector. Metrics not "
                                L"seen within this window are dropped from the catalog."}}) &&
          RecordStepMinor(22);
}

bool UpgradeFrom62_22To62_23()
{
   String description = String(L"Generated on server startup when one or more background (online) database upgrade procedures are "
                               L"still pending.\r\nRun \"ovdbmgr background-upgrade\" to complete the upgrade.");
   return CreateStepEventTemplate(171, L"SYS_PENDING_DATABASE_UPGRADE", 1, L"52a088b7-487f-413e-af37-5610f6a80f25",
                                  L"Pending background database upgrade detected", description) &&
          CreateStepAlarmRule({L"ed8fe63b-70d1-49ef-a622-31e567fa101b", L"Generate alarm when background database upgrade is pending", 1,
                               L"PENDING_DB_UPGRADE", L"", 171}) &&
          RecordStepMinor(23);
}

bool UpgradeFrom62_23To62_24()
{
   return CreateStepTable(L"CREATE TABLE localized_strings (entity_class varchar(32) not null, entity_id integer not null, "
                          L"field_tag varchar(32) not null, language varchar(8) not null, value $SQL:TEXT not null, "
                          L"PRIMARY KEY(entity_class,entity_id,field_tag,language))") &&
          RunStepQuery(L"CREATE INDEX idx_localized_strings_entity ON localized_strings(entity_class,entity_id)") && RecordStepMinor(24);
}

bool UpgradeFrom62_24To62_25()
{
   return RunStepBatch(L"ALTER TABLE interfaces ADD last_known_speed $SQL:INT64\nUPDATE interfaces SET last_known_speed=speed\n") &&
          SetStepNotNull(L"interfaces", L"last_known_speed") && AddSpeedToInterfaceEvents() && RecordStepMinor(25);
}

bool UpgradeFrom62_25To62_26()
{
   return CreateStepVariables({{L"Events.ProcessingMetadata", L"0", 'B', nullptr, false,
                                L"Enable/disable recording of event processing metadata (matched event processing policy rules and the "
                                L"effects they produced) into the event log."}}) &&
          RecordStepMinor(26);
}

bool UpgradeFrom62_26To62_27()
{
   return RunStepQuery(L"ALTER TABLE dashboard_elements ADD element_guid char(36)") && GiveDashboardElementsGuids() &&
          SetStepNotNull(L"dashboard_elements", L"element_guid") && RecordStepMinor(27);
}

bool UpgradeFrom62_27To62_28()
{
   return CreateStepVariables({{L"AI.MaxInteractiveIterations", L"30", 'I', nullptr, false,
                                L"Maximum number of LLM tool-call iterations for interactive AI assistant chats before the user is asked "
                                L"whether to continue."},
                               {L"AI.MaxBackgroundIterations", L"64", 'I', nullptr, false,
                                L"Maximum number of LLM tool-call iterations for background AI assistant requests (event processing, "
                                L"scheduled tasks, incident analysis) before the request is stopped."}}) &&
          RecordStepMinor(28);
}

bool UpgradeFrom62_28To62_29()
{
   return RunStepQuery(L"UPDATE address_lists SET zone_uin=-1 WHERE list_type=3 AND zone_uin=0") && RecordStepMinor(29);
}

// The server stores the bridge identifier as its bytes.
bool UpgradeFrom62_29To62_30()
{
   return RunStepQuery(L"ALTER TABLE nodes ADD stp_bridge_id $SQL:BLOB") &&
          CreateStepVariables({{L"Topology.EnableSTPDiscovery", L"1", 'B', nullptr, false,
                                L"Enable use of Spanning Tree Protocol (STP) information for layer 2 topology discovery. Can be "
                                L"overridden per node with custom attribute SysConfig:Topology.EnableSTPDiscovery."}}) &&
          RecordStepMinor(30);
}

bool UpgradeFrom62_30To62_31()
{
   String query = String::format(L"UPDATE acl SET access_rights=access_rights+134217728 WHERE user_id=1073741825 AND (%ls=0) AND (%ls<>0)",
                                 BitAndTest(L"access_rights", L"134217728").cstr(), BitAndTest(L"access_rights", L"2").cstr());
   return RunStepQuery(query.cstr()) && RecordStepMinor(31);
}

bool CreateAiTaskLogRetention()
{
   return CreateStepVariables({{L"AITaskExecutionLog.RetentionTime", L"90", 'I', L"days", false,
                                L"Retention time in days for the records in AI task execution log. All records older than specified "
                                L"will be deleted by housekeeping process."}});
}

bool CreateDeploymentJobHistorySize()
{
   return CreateStepVariables({{L"PackageDeployment.JobHistorySize", L"1000", 'I', L"jobs", false,
                                L"Maximum number of most recent completed package deployment jobs returned to clients from the "
                                L"deployment history."}});
}

bool AddDeploymentRetries()
{
   return RunStepQuery(L"ALTER TABLE package_deployment_jobs ADD retry_count integer") &&
          RunStepQuery(L"UPDATE package_deployment_jobs SET retry_count=0") && SetStepNotNull(L"package_deployment_jobs", L"retry_count") &&
          CreateStepVariables({{L"PackageDeployment.MaxRetryCount", L"16", 'I', L"attempts", false,
                                L"Maximum number of automatic retry attempts for a failed package deployment (for example when target "
                                L"node is offline) before the job is marked as permanently failed."}});
}

bool CreateAgentConnectionTimeout()
{
   return CreateStepVariables({{L"Agent.ConnectionTimeout", L"5000", 'I', L"milliseconds", false,
                                L"Timeout in milliseconds for establishing connection with agent. If connection cannot be established "
                                L"within given time, agent considered as unreachable."}}) &&
          RunStepQuery(L"UPDATE config SET need_server_restart=0 WHERE var_name='Agent.CommandTimeout'");
}

bool CreateTrapCredentialValidation()
{
   return CreateStepVariables({{L"SNMP.Traps.ValidateCredentials", L"1", 'B', nullptr, false,
                                L"Validate credentials (community string or SNMPv3 user name) of incoming SNMP traps against node "
                                L"credentials and drop traps that fail validation. Can be overridden per node with custom attribute "
                                L"SysConfig:SNMP.Traps.ValidateCredentials."}});
}

bool CreateAgentConnectionRetries()
{
   return CreateStepVariables({{L"Agent.ConnectionRetries", L"0", 'I', nullptr, false,
                                L"Number of additional attempts to establish connection with agent after initial attempt failed. "
                                L"Setting this to non-zero value together with reduced value of Agent.ConnectionTimeout allows faster "
                                L"detection of unreachable agents in networks with occasional packet loss."}});
}

bool EnforceTwoFactorAuthentication()
{
   return CreateTwoFactorEnforcementVariables() &&
          RunStepQuery(L"UPDATE config SET units='minutes' WHERE var_name='Server.Security.IntruderLockoutTime'") &&
          ReplaceEventDescription(
              70, EventDescription(L"Generated when table threshold is deactivated.",
                                   {{L"dciName", L"Table DCI name"},
                                    {L"dciDescription", L"Table DCI description"},
                                    {L"dciId", L"Table DCI ID"},
                                    {L"row", L"Table row (-1 if threshold was deactivated because instance is missing)"},
                                    {L"instance", L"Instance"},
                                    {L"instanceMissing", L"Set to 1 if threshold was deactivated because instance is missing, 0 otherwise"}}));
}

bool DotInterfaceSystemTags()
{
   return RunStepBatch(L"UPDATE items SET system_tag='iface.inbound.bits' WHERE system_tag='iface-inbound-bits'\n"
                       L"UPDATE items SET system_tag='iface.inbound.bytes' WHERE system_tag='iface-inbound-bytes'\n"
                       L"UPDATE items SET system_tag='iface.inbound.util' WHERE system_tag='iface-inbound-util'\n"
                       L"UPDATE items SET system_tag='iface.outbound.bits' WHERE system_tag='iface-outbound-bits'\n"
                       L"UPDATE items SET system_tag='iface.outbound.bytes' WHERE system_tag='iface-outbound-bytes'\n"
                       L"UPDATE items SET system_tag='iface.outbound.util' WHERE system_tag='iface-outbound-util'\n"
                       L"UPDATE items SET system_tag='iface.speed' WHERE system_tag='iface-speed'\n");
}

bool CreateSysNameSynchronization()
{
   return CreateStepVariables({{L"Objects.Nodes.SyncNamesWithSNMPSysName", L"0", 'B', nullptr, false,
                                L"Enable/disable synchronization of node names with SNMP system name (sysName) on each configuration "
                                L"poll. Applied only if synchronization with DNS is disabled or did not produce a name."}});
}

bool ClampNetworkMapRadius()
{
   return RunStepQuery(L"UPDATE network_maps SET radius=0 WHERE radius<0 OR radius>255");
}

bool DescribeDefaultDciSettings()
{
   return RunStepQuery(L"UPDATE config SET description='Polling interval (in seconds) for DCIs with collection schedule set to server "
                       L"default.' WHERE var_name='DataCollection.DefaultDCIPollingInterval'") &&
          RunStepQuery(L"UPDATE config SET description='Retention time (in days) for DCIs with history retention set to server default.' "
                       L"WHERE var_name='DataCollection.DefaultDCIRetentionTime'");
}

bool PublishDecommissionExpiration()
{
   return CreateStepVariables({{L"Objects.Nodes.DefaultDecommissionExpirationTime", L"30", 'I', L"days", false,
                                L"Default expiration time in days for decommissioned nodes.", true}}) &&
          RunStepQuery(L"UPDATE config SET is_public='Y' WHERE var_name='Objects.Nodes.DefaultDecommissionExpirationTime'");
}

bool ConvertNodeAndUserKeyMappings()
{
   return RunUnderSavepoint(
       []
       {
          return ConvertPublicKeyMappings(L"SELECT id,agent_cert_mapping_data FROM nodes WHERE agent_cert_mapping_method='1'",
                                          L"UPDATE nodes SET agent_cert_mapping_data=? WHERE id=?", DB_SQLTYPE_VARCHAR, L"node") &&
                 ConvertPublicKeyMappings(L"SELECT id,cert_mapping_data FROM users WHERE cert_mapping_method=1",
                                          L"UPDATE users SET cert_mapping_data=? WHERE id=?", DB_SQLTYPE_TEXT, L"user");
       });
}

bool WidenScheduledTaskParameters()
{
   return RunUnderSavepoint([] { return DBResizeColumn(g_dbHandle, L"scheduled_tasks", L"params", 2047, true); });
}

bool CreatePollerAndThreadPoolVariables()
{
   return CreateStepVariables(
       {{L"AgentTunnels.MaxTunnelsPerPoller", L"256", 'I', nullptr, true,
         L"Maximum number of agent tunnels served by single socket poller thread."},
        {L"AI.MessageCleanupInterval", L"60", 'I', L"minutes", true, L"Interval in minutes between checks for expired AI assistant messages."},
        {L"ClientConnector.MaxSessionsPerPoller", L"256", 'I', nullptr, true,
         L"Maximum number of client sessions served by single socket poller thread."},
        {L"EventForwarders.MaxQueueSize", L"1000", 'I', L"events", false,
         L"Maximum number of events waiting in the queue of a single event forwarder. New events are dropped when the queue is full. "
         L"Set to 0 for unlimited queue size."},
        {L"ThreadPool.Global.Responsiveness", L"12", 'I', nullptr, true,
         L"Number of 5 second maintenance cycles between thread pool resize decisions (1 to 24)."},
        {L"ThreadPool.Global.WaitTimeHighWatermark", L"100", 'I', L"milliseconds", true,
         L"Average task wait time in thread pool queue above which pool size is increased."},
        {L"ThreadPool.Global.WaitTimeLowWatermark", L"50", 'I', L"milliseconds", true,
         L"Average task wait time in thread pool queue below which pool size can be decreased."}});
}

bool UpgradeFrom62_31To62_32()
{
   return CreateAiTaskLogRetention() && RecordStepMinor(32);
}

bool UpgradeFrom62_32To62_33()
{
   return CreateDeploymentJobHistorySize() && RecordStepMinor(33);
}

bool UpgradeFrom62_33To62_34()
{
   return AddDeploymentRetries() && RecordStepMinor(34);
}

bool UpgradeFrom62_34To62_35()
{
   return CreateAgentConnectionTimeout() && RecordStepMinor(35);
}

bool UpgradeFrom62_35To62_36()
{
   return CreateTrapCredentialValidation() && RecordStepMinor(36);
}

bool UpgradeFrom62_36To62_37()
{
   return CreateAgentConnectionRetries() && RecordStepMinor(37);
}

bool UpgradeFrom62_37To62_38()
{
   return EnforceTwoFactorAuthentication() && RecordStepMinor(38);
}

bool UpgradeFrom62_38To62_39()
{
   return DotInterfaceSystemTags() && RecordStepMinor(39);
}

bool UpgradeFrom62_39To62_40()
{
   return CreateSysNameSynchronization() && RecordStepMinor(40);
}

bool UpgradeFrom62_40To62_41()
{
   return ClampNetworkMapRadius() && RecordStepMinor(41);
}

bool UpgradeFrom62_41To62_42()
{
   return DescribeDefaultDciSettings() && RecordStepMinor(42);
}

bool UpgradeFrom62_42To62_43()
{
   return PublishDecommissionExpiration() && RecordStepMinor(43);
}

bool UpgradeFrom62_43To62_44()
{
   return ConvertNodeAndUserKeyMappings() && RecordStepMinor(44);
}

bool UpgradeFrom62_44To62_45()
{
   return WidenScheduledTaskParameters() && RecordStepMinor(45);
}

bool UpgradeFrom62_45To62_46()
{
   return CreatePollerAndThreadPoolVariables() && RecordStepMinor(46);
}

bool UpgradeFrom62_46To62_47()
{
   return AddJiraPeerCheckAndTileServerDefault() && RecordStepMinor(47);
}

bool UpgradeFrom62_47To70_0()
{
   return RunUnderSavepoint([] { return SetMajorSchemaVersion(70, 0); });
}
