// Steps 70.0 to 70.31 of major version 70: high availability, Jira webhook
// settings, the AI operator, traffic observers, NETCONF, chat bots, agent
// TLS, additional SNMP agents, the new object access rights, and the
// back-ports of major 62's levels 32 to 41.
#include "../dbmgr.h"
#include "major-62-steps.h"
#include "major-70-steps.h"
#include "shared-routines.h"
#include "step-helpers.h"
#include <ovdbmgr.h>
#include <ovterminal.h>
#include <cwchar>

namespace
{
// Creates the table only; UpgradeFrom70_0To70_1 adds its first row. The holder's GUID and name may
// be null because that row is written before any node holds the lease, while term, incarnation and
// both times must have a value and start at 0.
bool CreateHaLease()
{
   // $SQL:INT64 is a placeholder and not SQL, so such a statement has to go through a helper that
   // puts in the type of the database at hand.
   return CreateStepTable(L"CREATE TABLE ha_lease (lease_id integer not null, format_version integer not null, term $SQL:INT64 not null, "
                          L"holder_guid varchar(36) null, holder_incarnation $SQL:INT64 not null, holder_name varchar(63) null, "
                          L"acquired_at $SQL:INT64 not null, expires_at $SQL:INT64 not null, PRIMARY KEY(lease_id))");
}

// Builds the two log tables in one of two shapes, with the same column names in both, so the
// caller's CREATE INDEX statements fit either. The shapes differ in the type of the time column
// and in the primary key. A column added to one shape has to be added to the other as well.
bool CreateAiOperatorLogTables()
{
   // TimescaleDB accepts a unique key on a hypertable only if the key includes the partitioning
   // column, which is why the timestamp joins the id in both primary keys here. The database then
   // enforces uniqueness of the pair, not of the id alone.
   if (g_dbSyntax == DB_SYNTAX_TSDB)
   {
      // Each create_hypertable call follows its own CREATE TABLE directly, while the table is
      // still empty; without a request to migrate data, the call refuses a table that has rows. An
      // interval of 86400 seconds makes one chunk a day.
      return CreateStepTable(
                 L"CREATE TABLE ai_operator_observations (id $SQL:INT64 not null, observation_timestamp timestamptz not null, "
                 L"instance_id integer not null, severity integer not null, title varchar(255) null, body $SQL:TEXT null, "
                 L"object_id integer not null, refs $SQL:TEXT null, state char(1) not null, PRIMARY KEY(id,observation_timestamp))") &&
             RunStepQuery(L"SELECT create_hypertable('ai_operator_observations', 'observation_timestamp', chunk_time_interval => interval "
                          L"'86400 seconds')") &&
             CreateStepTable(
                 L"CREATE TABLE ai_operator_execution_log (record_id $SQL:INT64 not null, execution_timestamp timestamptz not null, "
                 L"instance_id integer not null, instance_name varchar(63) null, status char(1) not null, iteration integer not null, "
                 L"duration_ms integer not null, input_tokens integer not null, output_tokens integer not null, explanation $SQL:TEXT "
                 L"null, "
                 L"PRIMARY KEY(record_id,execution_timestamp))") &&
             RunStepQuery(L"SELECT create_hypertable('ai_operator_execution_log', 'execution_timestamp', chunk_time_interval => interval "
                          L"'86400 seconds')");
   }
   // Plain tables keep the time as an integer and not as timestamptz, and the id alone is the key.
   // Code that writes or filters on these columns must therefore tell the two shapes apart.
   return CreateStepTable(L"CREATE TABLE ai_operator_observations (id $SQL:INT64 not null, observation_timestamp integer not null, "
                          L"instance_id integer not null, severity integer not null, title varchar(255) null, body $SQL:TEXT null, "
                          L"object_id integer not null, refs $SQL:TEXT null, state char(1) not null, PRIMARY KEY(id))") &&
          CreateStepTable(
              L"CREATE TABLE ai_operator_execution_log (record_id $SQL:INT64 not null, execution_timestamp integer not null, "
              L"instance_id integer not null, instance_name varchar(63) null, status char(1) not null, iteration integer not null, "
              L"duration_ms integer not null, input_tokens integer not null, output_tokens integer not null, explanation $SQL:TEXT null, "
              L"PRIMARY KEY(record_id))");
}

// The account the AI operator acts as, with read access to the two roots.
bool CreateAiOperatorAccount()
{
   // Filled in by InsertPasswordlessAccount and read only after that call has returned true, so it
   // needs no starting value.
   int32_t id;
   if (!InsertPasswordlessAccount({L"ai-operator", L"AI operator account", L"9007199254740992", 84, 5}, &id))
      return false;
   // An id of 0 ends the routine with success and no access rows. Any other id gets one row for
   // object 1 and one for object 2, each with rights 17, that is bits 16 and 1. Bit 1 matters
   // later: the step to 70.24 adds a further right to rows that have it.
   return (id == 0) ||
          (RunStepQuery(String::format(L"INSERT INTO acl (object_id,user_id,access_rights) VALUES (1,%u,%d)", id, 17).cstr()) &&
           RunStepQuery(String::format(L"INSERT INTO acl (object_id,user_id,access_rights) VALUES (2,%u,%d)", id, 17).cstr()));
}

// The messages refer to parameters by position, so the order of each list is part of the event's
// meaning. In event 173, %2 is instanceName, %4 severity and %5 title; in event 174, %2 is
// instanceName and %3 failureCount. A parameter put in the middle of a list would shift the later
// numbers.
bool CreateAiOperatorEvents()
{
   return CreateStepEventTemplate(173, L"SYS_AI_OPERATOR_OBSERVATION", 0, L"dac53e32-6d7b-48fc-967d-2b8472af88da",
                                  L"AI operator %2 observation (severity %4): %5",
                                  EventDescription(L"Generated when an AI operator instance records an observation.",
                                                   {{L"instanceId", L"AI operator instance ID"},
                                                    {L"instanceName", L"AI operator instance name"},
                                                    {L"observationId", L"Observation ID"},
                                                    {L"severity", L"Observation severity"},
                                                    {L"title", L"Observation title"}})) &&
          CreateStepEventTemplate(
              174, L"SYS_AI_OPERATOR_FAILURE", 3, L"dab20532-cd84-466d-ad31-e3f04d4903f4",
              L"AI operator %2 disabled after %3 consecutive failures",
              EventDescription(L"Generated when an AI operator instance is disabled after a series of consecutive execution failures.",
                               {{L"instanceId", L"AI operator instance ID"},
                                {L"instanceName", L"AI operator instance name"},
                                {L"failureCount", L"Number of consecutive failures"},
                                {L"lastError", L"Last error message"}}));
}

// The first three parameters of every restore event.
#define RESTORE_SOURCE_PARAMETERS                                                                                                          \
   {L"sourceNodeId", L"Source node ID (0 for client-supplied configuration)"}, {L"sourceNodeName", L"Source node name"},                   \
   {                                                                                                                                       \
      L"backupId", L"Source backup ID"                                                                                                     \
   }

// The mask of access bits whose holders gain the right to run scripts on objects.
uint32_t ScriptExecutionMask()
{
   // The comparison with "true" ignores case and gives 2. Other text is read as a number, where
   // base 0 also admits hexadecimal and octal: "1" gives 2, while "0" gives 3. Text that doesn't
   // start with a number, such as "false", converts to 0 and so gives 3 too.
   wchar_t text[64];
   DBMgrConfigReadStr(L"Objects.ScriptExecution.RequireWriteAccess", text, 64, L"true");
   if (wcscasecmp(text, L"true") == 0)
      return 2;
   // Mask 3 matches a row that has bit 1 or bit 2, so holders of either gain the script right;
   // mask 2 limits it to holders of bit 2.
   return (wcstol(text, nullptr, 0) == 0) ? 3 : 2;
}

// Expects the tool's id in column 0 and its name in column 1, the order of the caller's SELECT. It
// prints one line a row, nothing for an empty result, and leaves the result for the caller to
// free.
void WarnAboutInternalTools(db_result_t *tools)
{
   int count = DBGetNumRows(tools);
   for (int row = 0; row < count; row++)
   {
      wchar_t name[256];
      DBGetField(tools, row, 1, name, 256);
      WriteToTerminalEx(L"WARNING: object tool [%u] \"%ls\" uses removed \"internal\" type and will not be executable\n",
                        DBGetFieldUInt32(tools, row, 0), name);
   }
}
} // namespace

// The table is created before its row, and the level is recorded last. The && chain stops at the
// first call that returns false, so minor 1 is not recorded when an earlier part reports failure.
// The other steps here follow the same pattern.
bool UpgradeFrom70_0To70_1()
{
   return CreateHaLease() &&
          RunStepQuery(
              L"INSERT INTO ha_lease (lease_id,format_version,term,holder_guid,holder_incarnation,holder_name,acquired_at,expires_at) "
              L"VALUES (1,1,0,NULL,0,NULL,0,0)") &&
          RecordStepMinor(1);
}

// Replaces the webhook's own port and path with an on/off switch and a secret. The old port
// survives only as that switch: port 0 becomes "0", and any other port becomes "1".
bool UpgradeFrom70_1To70_2()
{
   // Must be read before the DELETE statements below remove the variable. 8008 is the fallback for
   // a database without the variable, so a missing setting counts as enabled.
   int32_t webhookPort = DBMgrConfigReadInt32(L"Jira.Webhook.Port", 8008);
   // The secret is a password, so that clients and exports mask it like the other secrets.
   return RunStepQuery(L"DELETE FROM config WHERE var_name='HelpDeskLink'") &&
          RunStepQuery(L"DELETE FROM config WHERE var_name='Jira.Webhook.Path'") &&
          RunStepQuery(L"DELETE FROM config WHERE var_name='Jira.Webhook.Port'") &&
          CreateStepVariables({{L"Jira.Webhook.Enable", (webhookPort != 0) ? L"1" : L"0", 'B', nullptr, true,
                                L"Enable/disable Jira webhook on the web API listener."},
                               {L"Jira.Webhook.Secret", L"", 'P', nullptr, false,
                                L"Secret used for validation of Jira webhook calls (validation disabled if empty)."}}) &&
          RecordStepMinor(2);
}

// In the message, %1 is nodeName and %2 is term, following the order of the parameter list.
bool UpgradeFrom70_2To70_3()
{
   return CreateStepEventTemplate(172, L"SYS_HA_NODE_ACTIVATED", 0, L"a4f162c9-4e09-4716-9ae8-4a4a2ab59d80",
                                  L"HA cluster node %1 activated (lease term %2)",
                                  EventDescription(L"Generated when a cluster node wins the HA lease and completes server activation.",
                                                   {{L"nodeName", L"Cluster node name"}, {L"term", L"Lease term"}})) &&
          RecordStepMinor(3);
}

bool UpgradeFrom70_3To70_4()
{
   // The column is added without a NOT NULL rule and without a fill, so the lease row inserted by
   // the step to 70.1 simply has a null address until one is written.
   return RunStepQuery(L"ALTER TABLE ha_lease ADD holder_address varchar(255)") && RecordStepMinor(4);
}

// The two tables share one number line: applied_seq has the same 64-bit type as the journal's seq,
// so a node's position can be compared with journal entries directly. With node_guid as the key, a
// node has a single position, which is updated in place and not appended.
bool UpgradeFrom70_4To70_5()
{
   return CreateStepTable(
              L"CREATE TABLE ha_change_journal (seq $SQL:INT64 not null, entity_type char(1) not null, change_type char(1) not null, "
              L"entity_id integer not null, entity_class integer not null, created_at $SQL:INT64 not null, PRIMARY KEY(seq))") &&
          CreateStepTable(L"CREATE TABLE ha_sync_state (node_guid varchar(36) not null, applied_seq $SQL:INT64 not null, "
                          L"updated_at $SQL:INT64 not null, PRIMARY KEY(node_guid))") &&
          RecordStepMinor(5);
}

bool UpgradeFrom70_5To70_6()
{
   // The routine is handed over uncalled, so RunBackPortedWork controls its run. The two levels
   // here belong to different series: 62 and 32 name the level in major 62 that has the same work,
   // while RecordStepMinor(6) records the new minor of major 70. The shared routine records no
   // level itself, which is why this line does.
   return RunBackPortedWork(62, 32, CreateAiTaskLogRetention) && RecordStepMinor(6);
}

// The order matters in several places. The log tables must exist before their indexes, and the
// account's access rows need the id that its insert returns. The level comes last, after tables,
// account, group right, events and variables.
bool UpgradeFrom70_6To70_7()
{
   // The name has the same limit of 63 characters as instance_name in the execution log, so a name
   // that fits here also fits there; widening one calls for widening the other. The columns for
   // scope, persona, focus, watch list and memento may be null, while limits, budgets and times
   // must be given on insert.
   return CreateStepTable(
              L"CREATE TABLE ai_operator_instances (id integer not null, name varchar(63) not null, description varchar(255) null, "
              L"owner_user_id integer not null, enabled char(1) not null, scope_filter $SQL:TEXT null, model_slot varchar(63) null, "
              L"min_interval integer not null, max_interval integer not null, daily_token_budget integer not null, "
              L"tokens_used $SQL:INT64 not null, usage_day integer not null, persona_prompt $SQL:TEXT null, "
              L"current_focus varchar(255) null, watch_list $SQL:TEXT null, memento $SQL:TEXT null, "
              L"observation_retention_days integer not null, observation_max_records integer not null, "
              L"last_execution_time integer not null, next_execution_time integer not null, iteration integer not null, "
              L"created integer not null, modified integer not null, PRIMARY KEY(id))") &&
          CreateAiOperatorLogTables() &&
          RunStepQuery(L"CREATE INDEX idx_ai_op_obs_timestamp ON ai_operator_observations(observation_timestamp)") &&
          RunStepQuery(L"CREATE INDEX idx_ai_op_obs_instance_id ON ai_operator_observations(instance_id)") &&
          RunStepQuery(L"CREATE INDEX idx_ai_op_obs_object_id ON ai_operator_observations(object_id)") &&
          RunStepQuery(L"CREATE INDEX idx_ai_op_exec_log_timestamp ON ai_operator_execution_log(execution_timestamp)") &&
          RunStepQuery(L"CREATE INDEX idx_ai_op_exec_log_instance_id ON ai_operator_execution_log(instance_id)") &&
          CreateAiOperatorAccount() && GrantSystemAccessBit(L"user_groups", L"id=1073741825", L"288230376151711744") &&
          CreateAiOperatorEvents() &&
          CreateStepVariables(
              {{L"AIOperator.Enabled", L"1", 'B', nullptr, false,
                L"Enable/disable AI operator subsystem (global kill switch for all operator instances)."},
               {L"AIOperator.MaxConsecutiveFailures", L"3", 'I', nullptr, false,
                L"Number of consecutive execution failures after which an AI operator instance is automatically disabled."},
               {L"AIOperatorObservations.RetentionTime", L"90", 'I', L"days", false,
                L"Default retention time in days for AI operator observations. All records older than specified will be deleted by "
                L"housekeeping process. Can be overridden per operator instance."},
               {L"AIOperatorObservations.MaxRecordsPerInstance", L"1000", 'I', nullptr, false,
                L"Default maximum number of retained observations per AI operator instance. Can be overridden per operator instance."},
               {L"AIOperatorExecutionLog.RetentionTime", L"90", 'I', L"days", false,
                L"Retention time in days for the records in AI operator execution log. All records older than specified will be deleted "
                L"by housekeeping process."},
               {L"ThreadPool.AIOperator.BaseSize", L"4", 'I', nullptr, true, L"Base size for AI operator thread pool."},
               {L"ThreadPool.AIOperator.MaxSize", L"16", 'I', nullptr, true, L"Maximum size for AI operator thread pool."}}) &&
          RecordStepMinor(7);
}

bool UpgradeFrom70_7To70_8()
{
   return RunBackPortedWork(62, 33, CreateDeploymentJobHistorySize) && RecordStepMinor(8);
}

bool UpgradeFrom70_8To70_9()
{
   // Minor 9 of major 70 stands for the same work as level 34 of major 62. Both numbers must stay
   // paired with AddDeploymentRetries, since a wrong level would tie the routine to other work.
   return RunBackPortedWork(62, 34, AddDeploymentRetries) && RecordStepMinor(9);
}

bool UpgradeFrom70_9To70_10()
{
   // RESTORE_SOURCE_PARAMETERS takes up positions 1 to 3 in each of the three lists, configHash is
   // 4 and userName is 5, which is why the first message can name the user as %5. The failure
   // event adds errorMessage as the sixth, shown as %6. A change to the macro's length would shift
   // these numbers in all three events.
   return CreateStepEventTemplate(175, L"SYS_DEVICE_CONFIG_RESTORE_STARTED", 0, L"7a90ba9a-71dd-4eb6-808f-ec4ae272a10c",
                                  L"Device configuration restore initiated by user %5",
                                  EventDescription(L"Generated when device configuration restore is started.",
                                                   {RESTORE_SOURCE_PARAMETERS,
                                                    {L"configHash", L"SHA-256 hash of configuration being applied"},
                                                    {L"userName", L"Name of user who initiated the restore"}})) &&
          CreateStepEventTemplate(176, L"SYS_DEVICE_CONFIG_RESTORE_COMPLETED", 0, L"44a8f8d3-2b0c-4462-b54e-4898a7d608d2",
                                  L"Device configuration restore completed successfully",
                                  EventDescription(L"Generated when device configuration restore is successfully completed.",
                                                   {RESTORE_SOURCE_PARAMETERS,
                                                    {L"configHash", L"SHA-256 hash of applied configuration"},
                                                    {L"userName", L"Name of user who initiated the restore"},
                                                    {L"newConfigHash", L"SHA-256 hash of device running configuration after restore"}})) &&
          CreateStepEventTemplate(177, L"SYS_DEVICE_CONFIG_RESTORE_FAILED", 3, L"3040d920-a920-46af-adb0-825b9acb99b4",
                                  L"Device configuration restore failed (%6)",
                                  EventDescription(L"Generated when device configuration restore fails.",
                                                   {RESTORE_SOURCE_PARAMETERS,
                                                    {L"configHash", L"SHA-256 hash of configuration being applied"},
                                                    {L"userName", L"Name of user who initiated the restore"},
                                                    {L"errorMessage", L"Error message"}})) &&
          RecordStepMinor(10);
}

// The tables form a chain: an observer has points through observer_id, and a point has hosts
// through point_id. These links are plain integers without foreign keys, so the database does not
// enforce them, and code that deletes an observer or a point has to deal with the dependent rows
// itself.
bool UpgradeFrom70_10To70_11()
{
   // The key of observation_point_hosts allows one row for a host at a point, so a repeated
   // sighting has to update last_seen, with first_seen kept, and not insert again. Its 48
   // characters for an address hold the longest text form of an IPv6 address, which is 45.
   return CreateStepTable(
              L"CREATE TABLE traffic_observers (id integer not null, connector_name varchar(63) not null, credentials varchar(4000) null, "
              L"zone_uin integer not null, node_id integer not null, removal_policy smallint not null, grace_period integer not null, "
              L"sync_config varchar(4000) null, last_discovery_status smallint not null, last_discovery_time integer not null, "
              L"last_discovery_msg varchar(4000) null, PRIMARY KEY(id))") &&
          CreateStepTable(
              L"CREATE TABLE observation_points (id integer not null, observer_id integer not null, external_id varchar(127) not null, "
              L"point_type varchar(31) null, in_scope char(1) not null, zone_uin integer not null, sampling_rate integer not null, "
              L"local_networks varchar(4000) null, state smallint not null, provider_state varchar(255) null, "
              L"last_discovery_time integer not null, PRIMARY KEY(id))") &&
          CreateStepTable(L"CREATE TABLE observation_point_hosts (point_id integer not null, host_key varchar(127) not null, "
                          L"ip_addr varchar(48) not null, vlan integer not null, node_id integer not null, first_seen integer not null, "
                          L"last_seen integer not null, PRIMARY KEY(point_id,host_key))") &&
          CreateStepEventTemplate(
              178, L"SYS_TRAFFIC_OBSERVER_UNREACHABLE", 3, L"e82bba3d-973c-42c6-83ed-056e6184270c",
              L"Traffic analyzer API unreachable (%2)",
              EventDescription(
                  L"Generated when traffic analyzer API becomes unreachable or authentication fails.",
                  {{L"connectorName", L"Traffic connector name"}, {L"reason", L"Failure reason"}, {L"details", L"Error details"}})) &&
          CreateStepEventTemplate(179, L"SYS_TRAFFIC_OBSERVER_RECOVERED", 0, L"3fb646b4-d974-4789-84b1-370977dbe47d",
                                  L"Traffic analyzer API connectivity restored",
                                  EventDescription(L"Generated when connectivity to traffic analyzer API is restored.",
                                                   {{L"connectorName", L"Traffic connector name"}})) &&
          CreateStepEventTemplate(
              180, L"SYS_OBSERVATION_POINT_STATE_CHANGED", 1, L"23e82743-a154-4397-a35a-0b571de1e4a0",
              L"Observation point state changed from %2 to %3",
              EventDescription(L"Generated when observation point state changes.", {{L"externalId", L"Connector-side point identifier"},
                                                                                    {L"oldState", L"Previous state code"},
                                                                                    {L"newState", L"New state code"},
                                                                                    {L"providerState", L"Raw analyzer-side state"}})) &&
          CreateStepEventTemplate(
              181, L"SYS_TRAFFIC_SYNC_FAILED", 2, L"63faf883-caf2-4628-a4b2-a215cdd04d36", L"Configuration sync surface %1 failed: %2",
              EventDescription(L"Generated when a configuration sync surface fails to push data to the traffic analyzer.",
                               {{L"surface", L"Sync surface name"}, {L"error", L"Error message"}})) &&
          CreateStepVariables(
              {{L"TrafficObserver.HostRetentionTime", L"7", 'I', L"days", false,
                L"Retention time in days for observation point host match records. Records not refreshed within this period "
                L"will be deleted by housekeeping process."}}) &&
          RecordStepMinor(11);
}

bool UpgradeFrom70_11To70_12()
{
   // Level 35 of major 62 lines up with minor 12 here, not with a fixed offset: the steps to 70.10
   // and 70.11 have work of their own in between.
   return RunBackPortedWork(62, 35, CreateAgentConnectionTimeout) && RecordStepMinor(12);
}

// The server keeps the NETCONF failure time in full seconds past 2038, as it does the other failure times.
bool UpgradeFrom70_12To70_13()
{
   // The three new node columns are added as nullable, filled by the UPDATE, and only then made
   // NOT NULL. Done the other way round, a table with rows would fail the rule, since its existing
   // nodes would have nulls. Port 830 is the standard port for NETCONF over SSH. Both events take
   // an empty parameter list, and their messages use no placeholders.
   return CreateStepTable(
              L"CREATE TABLE netconf_queries (id integer not null, guid varchar(36) not null, name varchar(63) null, "
              L"description varchar(255) null, datastore integer not null, filter_type integer not null, filter $SQL:TEXT null, "
              L"cache_retention_time integer not null, request_timeout integer not null, flags integer not null, PRIMARY KEY(id))") &&
          RunStepBatch(L"ALTER TABLE nodes ADD netconf_proxy integer\n"
                       L"ALTER TABLE nodes ADD netconf_port integer\n"
                       L"ALTER TABLE nodes ADD fail_time_netconf $SQL:INT64\n"
                       L"UPDATE nodes SET netconf_proxy=0,netconf_port=830,fail_time_netconf=0\n") &&
          SetStepNotNull(L"nodes", L"netconf_proxy") && SetStepNotNull(L"nodes", L"netconf_port") &&
          SetStepNotNull(L"nodes", L"fail_time_netconf") &&
          CreateStepEventTemplate(183, L"SYS_NETCONF_OK", 0, L"1cddc65e-4e92-4e9c-a785-fb2d94357e42", L"Node responds to NETCONF",
                                  EventDescription(L"Generated when node becomes reachable by NETCONF.", {})) &&
          CreateStepEventTemplate(182, L"SYS_NETCONF_UNREACHABLE", 3, L"3183eb51-d148-4c86-bde6-621fa5c1837e",
                                  L"Node does not respond to NETCONF",
                                  EventDescription(L"Generated when node becomes unreachable by NETCONF.", {})) &&
          RecordStepMinor(13);
}

bool UpgradeFrom70_13To70_14()
{
   // A bot is identified by its name, with no separate number. In chat_bot_users the key is the
   // channel and the peer, and user_id stays outside it: a peer in one channel maps to exactly one
   // user, while one user may have several peers or channels. Mapping a peer to another user is
   // therefore an update.
   return CreateStepTable(
              L"CREATE TABLE chat_bots (name varchar(63) not null, driver_name varchar(63) not null, description varchar(255) null, "
              L"configuration $SQL:TEXT null, idle_timeout integer not null, provider_slot varchar(31) null, PRIMARY KEY(name))") &&
          CreateStepTable(L"CREATE TABLE chat_bot_users (channel_name varchar(63) not null, peer_id varchar(127) not null, "
                          L"user_id integer not null, PRIMARY KEY(channel_name,peer_id))") &&
          RecordStepMinor(14);
}

bool UpgradeFrom70_14To70_15()
{
   // Existing actions are set to 0, so they keep being treated as not markdown. The UPDATE has to
   // stay between the ALTER and SetStepNotNull, which would otherwise meet nulls.
   return RunStepBatch(L"ALTER TABLE actions ADD is_markdown integer\nUPDATE actions SET is_markdown=0\n") &&
          SetStepNotNull(L"actions", L"is_markdown") && RecordStepMinor(15);
}

// The pinned fingerprint is the certificate's SHA-256 digest, which the server stores and reads as binary.
bool UpgradeFrom70_15To70_16()
{
   // The mode is filled with '1' for existing nodes and then made NOT NULL, but the fingerprint
   // stays nullable: no certificate has been pinned for these nodes yet, and null expresses that.
   // The messages name their parameters, as in %<fingerprint>, so unlike the numbered ones they do
   // not depend on the order of the list.
   return RunStepBatch(L"ALTER TABLE nodes ADD agent_tls_mode char(1)\n"
                       L"ALTER TABLE nodes ADD agent_cert_fingerprint $SQL:BLOB\n"
                       L"UPDATE nodes SET agent_tls_mode='1'\n") &&
          SetStepNotNull(L"nodes", L"agent_tls_mode") &&
          CreateStepEventTemplate(
              184, L"SYS_AGENT_TLS_CERT_PINNED", 0, L"8f72a4f5-321c-42f4-857f-bfc8808beadc",
              L"Agent TLS certificate fingerprint %<fingerprint> pinned",
              EventDescription(L"Generated when agent certificate fingerprint is stored on first TLS tunnel connection to the agent.",
                               {{L"fingerprint", L"Agent certificate SHA-256 fingerprint"}, {L"ipAddress", L"Agent IP address"}})) &&
          CreateStepEventTemplate(
              185, L"SYS_AGENT_TLS_CERT_MISMATCH", 3, L"912d4c2c-a8f6-4830-8fd9-a48dbbe85907",
              L"Agent TLS certificate fingerprint mismatch (expected %<expectedFingerprint>, actual %<actualFingerprint>)",
              EventDescription(
                  L"Generated when agent certificate does not match fingerprint pinned on the node during TLS tunnel establishment.",
                  {{L"expectedFingerprint", L"Pinned agent certificate SHA-256 fingerprint"},
                   {L"actualFingerprint", L"Actual agent certificate SHA-256 fingerprint"},
                   {L"ipAddress", L"Agent IP address"}})) &&
          RecordStepMinor(16);
}

bool UpgradeFrom70_16To70_17()
{
   // Syslog.TLS.MinVersion stores a code and not the version itself: config_values pairs "0" with
   // 1.0, "1" with 1.1, "2" with 1.2 and "3" with 1.3. The default "2" thus means TLS 1.2. A new
   // default must be one of the listed codes, and a new version needs its own row. Port 6514 is
   // the registered port for syslog over TLS.
   return CreateStepVariables(
              {{L"Syslog.TLS.EnableListener", L"0", 'B', nullptr, true, L"Enable/disable built-in syslog over TLS (RFC 5425) listener."},
               {L"Syslog.TLS.ListenPort", L"6514", 'I', nullptr, true, L"TCP port used by built-in syslog over TLS listener."},
               {L"Syslog.TLS.MinVersion", L"2", 'C', nullptr, true,
                L"Minimal version of TLS protocol accepted by built-in syslog over TLS listener."},
               {L"Syslog.TLS.RequireClientCertificate", L"0", 'B', nullptr, true,
                L"Require valid client certificate on syslog over TLS connections. Connections without client certificate "
                L"will be dropped."}}) &&
          RunStepBatch(L"INSERT INTO config_values (var_name,var_value) VALUES ('Syslog.TLS.ListenPort','65535')\n"
                       L"INSERT INTO config_values (var_name,var_value,var_description) VALUES ('Syslog.TLS.MinVersion','0','1.0')\n"
                       L"INSERT INTO config_values (var_name,var_value,var_description) VALUES ('Syslog.TLS.MinVersion','1','1.1')\n"
                       L"INSERT INTO config_values (var_name,var_value,var_description) VALUES ('Syslog.TLS.MinVersion','2','1.2')\n"
                       L"INSERT INTO config_values (var_name,var_value,var_description) VALUES ('Syslog.TLS.MinVersion','3','1.3')\n") &&
          RecordStepMinor(17);
}

// Gives right 536870912 to each access row that has right 2, so that its holders receive the new
// right along with the one they had.
bool UpgradeFrom70_17To70_18()
{
   // Adding the number acts as setting the bit only because the first condition demands that the
   // bit is clear; without it, the sum would carry into the next bit. Rights 3 become 536870915,
   // rights 1 stay because bit 2 is missing, and 536870914 stays because the bit is already there.
   // A second run of the statement changes nothing. BitAndTest supplies the bit expression as
   // text, since databases write it differently.
   String query = String::format(L"UPDATE acl SET access_rights=access_rights+536870912 WHERE (%ls=0) AND (%ls<>0)",
                                 BitAndTest(L"access_rights", L"536870912").cstr(), BitAndTest(L"access_rights", L"2").cstr());
   return RunStepQuery(query.cstr()) && RecordStepMinor(18);
}

bool UpgradeFrom70_18To70_19()
{
   return RunBackPortedWork(62, 36, CreateTrapCredentialValidation) && RecordStepMinor(19);
}

// Moves the wake-up tool from the internal type to a library script, then lists the tools that
// still have type 0. The script is created before the tool refers to it by name. The UPDATE also
// tests for type 0, so a tool with this GUID that has been given another type is left alone, and a
// database without the tool has no row changed.
bool UpgradeFrom70_19To70_20()
{
   if (!RunUnderSavepoint(
           [] {
              // The name must match the tool_data written below, "Tools::WakeUpNode", because the
              // tool finds its script by that text and not by the id or GUID.
              return CreateLibraryScript(30, L"2f0e5c1b-7a44-4f38-9c2e-6b1d0a7e4c93", L"Tools::WakeUpNode", L"return $node.wakeUp();\r\n");
           }) ||
       !RunStepQuery(L"UPDATE object_tools SET tool_type=8,tool_data='Tools::WakeUpNode' WHERE "
                     L"guid='74cc4d38-9239-7b4f-9905-7f7adc4d489a' "
                     L"AND tool_type=0"))
      return false;
   // Without this list the operator would not learn which tools stopped working, so its failure stops the step even under -X.
   db_result_t *tools = SelectForStep(L"SELECT tool_id,tool_name FROM object_tools WHERE tool_type=0");
   // A null result means the query itself failed. A database with no type 0 tools gives a result
   // with zero rows, which passes through and prints nothing.
   if (tools == nullptr)
      return false;
   // Runs after the UPDATE, so the tool just converted to a script is no longer of type 0 and does
   // not appear among the warnings. The warnings do not stop the step.
   WarnAboutInternalTools(tools);
   DBFreeResult(tools);
   return RecordStepMinor(20);
}

bool UpgradeFrom70_20To70_21()
{
   return RunBackPortedWork(62, 37, CreateAgentConnectionRetries) && RecordStepMinor(21);
}

bool UpgradeFrom70_21To70_22()
{
   return RunBackPortedWork(62, 38, EnforceTwoFactorAuthentication) && RecordStepMinor(22);
}

bool UpgradeFrom70_22To70_23()
{
   // The key makes an agent's name unique within its node, so two nodes can each have an agent of
   // the same name. Items and tables refer to an agent by that name, with the same 63 characters,
   // and not by a number, so renaming an agent means updating them too. Their new column stays
   // null in existing rows, which name no additional agent.
   return CreateStepTable(
              L"CREATE TABLE node_snmp_agents (node_id integer not null, name varchar(63) not null, ip_addr varchar(48) null, "
              L"port integer not null, snmp_version integer not null, auth_name varchar(255) null, auth_password varchar(255) null, "
              L"priv_password varchar(255) null, usm_methods integer not null, context_name varchar(255) null, "
              L"PRIMARY KEY(node_id,name))") &&
          RunStepQuery(L"ALTER TABLE items ADD snmp_agent_name varchar(63)") &&
          RunStepQuery(L"ALTER TABLE dc_tables ADD snmp_agent_name varchar(63)") && RecordStepMinor(23);
}

bool UpgradeFrom70_23To70_24()
{
   // The same bit-setting by addition as in the step to 70.18, here for bit 1073741824 in rows
   // that have bit 1: rights 17 become 1073741841. This is the highest bit a signed 32-bit column
   // can hold, since all bits up to it add up to 2147483647. The next right therefore has to wait
   // until the column is widened.
   String query = String::format(L"UPDATE acl SET access_rights=access_rights+1073741824 WHERE (%ls=0) AND (%ls<>0)",
                                 BitAndTest(L"access_rights", L"1073741824").cstr(), BitAndTest(L"access_rights", L"1").cstr());
   return RunStepQuery(query.cstr()) && RecordStepMinor(24);
}

// Widens the rights columns, grants bit 2147483648 according to the old setting, then deletes that
// setting. The order is fixed: the new bit does not fit a signed 32-bit column, and the mask can
// only be worked out while the variable still exists.
bool UpgradeFrom70_24To70_25()
{
   // The snapshot table is widened with acl, so that a row's rights still fit when they are copied
   // with the new bit set. If the first conversion fails, the second is not tried.
   if (!RunUnderSavepoint([] { return ConvertColumnToInt64(L"acl", L"access_rights", true); }) ||
       !RunUnderSavepoint([] { return ConvertColumnToInt64(L"object_access_snapshot", L"access_rights", true); }))
      return false;
   // Read here, ahead of the DELETE at the end of the step; afterwards the setting could no longer
   // be told from its default.
   uint32_t mask = ScriptExecutionMask();
   // SQL Server reads the literal 2147483648 as numeric, because it is beyond int, and its &
   // operator does not take numeric operands. The cast to bigint gives it a type that works; the
   // other databases use the common expression.
   String bit31 = (g_dbSyntax == DB_SYNTAX_MSSQL) ? String(L"(access_rights & CAST(2147483648 AS bigint))")
                                                  : BitAndTest(L"access_rights", L"2147483648");
   // The mask is 2 or 3. With 3, the test is nonzero when either of the two low bits is set, which
   // gives "read or write" in one expression.
   String maskTest = BitAndTest(L"access_rights", String::format(L"%u", mask).cstr());
   return RunUnderSavepoint(
              [&]
              {
                 // With mask 3, rights 17 pass the second test through bit 1 and become
                 // 2147483665. With mask 2 the same row is left as it is, because 17 lacks bit 2.
                 // The first test keeps rows that already have the bit out of the addition.
                 return SQLQueryFormatted(L"UPDATE acl SET access_rights=access_rights+2147483648 WHERE (%ls=0) AND (%ls<>0)", bit31.cstr(),
                                          maskTest.cstr());
              }) &&
          RunStepQuery(L"DELETE FROM config WHERE var_name='Objects.ScriptExecution.RequireWriteAccess'") && RecordStepMinor(25);
}

bool UpgradeFrom70_25To70_26()
{
   // From here three back-ports follow one another: levels 39, 40 and 41 of major 62 become minors
   // 26, 27 and 28 of major 70.
   return RunBackPortedWork(62, 39, DotInterfaceSystemTags) && RecordStepMinor(26);
}

bool UpgradeFrom70_26To70_27()
{
   return RunBackPortedWork(62, 40, CreateSysNameSynchronization) && RecordStepMinor(27);
}

bool UpgradeFrom70_27To70_28()
{
   return RunBackPortedWork(62, 41, ClampNetworkMapRadius) && RecordStepMinor(28);
}

bool UpgradeFrom70_28To70_29()
{
   // The old and new names differ by a single letter, the "l" in "Single". The old spelling in the
   // WHERE clause must stay as it is, since it has to match the stored row. Where no such row
   // exists, the statement changes nothing and the step still completes.
   return RunStepQuery(L"UPDATE metadata SET var_name='SingleTablePerfData' WHERE var_name='SingeTablePerfData'") && RecordStepMinor(29);
}

bool UpgradeFrom70_29To70_30()
{
   // The API key has type 'P', like the Jira secret, so that it is handled as a password.
   // Certificate verification starts enabled. The priority, project, status and tracker numbers
   // are only starting values: they refer to entries on the Redmine server and have to match what
   // is defined there.
   return CreateStepVariables(
              {{L"Redmine.ApiKey", L"", 'P', nullptr, true, L"API key used for authentication on Redmine server."},
               {L"Redmine.PriorityId", L"2", 'I', nullptr, false, L"Priority ID assigned to issues created in Redmine."},
               {L"Redmine.ProjectId", L"1", 'I', nullptr, false, L"ID of Redmine project where issues will be created."},
               {L"Redmine.ServerURL", L"http://localhost/redmine", 'S', nullptr, true, L"The URL of the Redmine server."},
               {L"Redmine.StatusId", L"1", 'I', nullptr, false, L"Status ID assigned to issues created in Redmine."},
               {L"Redmine.TrackerId", L"3", 'I', nullptr, false, L"Tracker ID assigned to issues created in Redmine."},
               {L"Redmine.VerifyPeer", L"1", 'B', nullptr, true, L"Enable/disable verification of Redmine server TLS certificate."}}) &&
          RecordStepMinor(30);
}

bool UpgradeFrom70_30To70_31()
{
   // The column is nullable and is not filled, so existing policy rules have null here, meaning
   // that no category script is set. Code that loads rules has to accept null as well as text.
   return RunStepQuery(L"ALTER TABLE event_policy ADD alarm_category_script varchar(255)") && RecordStepMinor(31);
}
