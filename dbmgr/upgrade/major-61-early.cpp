// Steps 61.0 to 61.18 of major version 61: threshold behaviour columns,
// configuration change and device replacement events, two-factor
// enforcement, cloud domains and resources, syslog structured fields,
// mapping table GUIDs, notification rate limits, trusted devices, OTLP
// resource matching, object deletion events, per-node trap credentials and
// the MAC address connection history.
#include "../dbmgr.h"
#include "major-60-steps.h"
#include "major-61-steps.h"
#include "step-helpers.h"
#include "steps-61-62.h"
#include <ovdbmgr.h>

namespace
{
// The parameters of every object deletion event.
#define DELETED_OBJECT_PARAMETERS                                                                                                          \
   {L"objectId", L"Object ID"}, {L"objectName", L"Object name"}, {L"objectClassName", L"Object class name"},                              \
   {                                                                                                                                       \
      L"primaryIpAddress", L"Primary IP address"                                                                                           \
   }

// The parameters of the MAC address connect and disconnect events.
#define MAC_PORT_PARAMETERS                                                                                                                \
   {L"macAddress", L"MAC address"}, {L"switchName", L"Switch name"}, {L"portName", L"Port name"}, {L"ipAddress", L"IP address (if known)"}, \
   {                                                                                                                                       \
      L"vlanId", L"VLAN ID"                                                                                                                \
   }

// Adds events 158 and 159, which share one parameter list. The && skips the second event when the
// first call returns false, and the calling step then does not record its level.
bool CreateConfigurationChangeEvents()
{
   // An initializer_list only refers to its elements. Their storage lives as long as this local
   // variable, which covers both calls below, but the list must not be returned or kept after the
   // function ends.
   std::initializer_list<EventParameter> hashes = {{L"previousHash", L"SHA-256 hash of the previous configuration"},
                                                   {L"newHash", L"SHA-256 hash of the new configuration"}};
   return CreateStepEventTemplate(158, L"SYS_RUNNING_CONFIG_CHANGED", 1, L"b3a1e2c4-5d6f-4a8b-9c0e-1f2d3a4b5c6d",
                                  L"Device running configuration changed",
                                  EventDescription(L"Generated when device running configuration change is detected during backup.", hashes)) &&
          CreateStepEventTemplate(159, L"SYS_STARTUP_CONFIG_CHANGED", 1, L"c4b2f3d5-6e7a-4b9c-ad1f-2e3d4a5b6c7e",
                                  L"Device startup configuration changed",
                                  EventDescription(L"Generated when device startup configuration change is detected during backup.", hashes));
}

// The server stores the credentials encrypted, longer than their text, and
// the discovery times in full seconds past 2038.
bool CreateCloudTables()
{
   // These are new tables without rows, so their columns can be declared not null at once, unlike
   // the columns that other steps add to filled tables. No foreign keys are declared: the database
   // will not stop a resource_tags row from naming a missing resource, or a resources row from
   // naming a missing parent or node. The key of resource_tags allows one value for each tag key
   // of a resource, so a second "env" tag for resource 5 is refused while resource 6 may have its
   // own.
   return CreateStepTable(L"CREATE TABLE cloud_domains (id integer not null, connector_name varchar(63) not null, "
                          L"credentials $SQL:TEXT null, discovery_filter varchar(4000) null, removal_policy smallint not null, "
                          L"grace_period integer not null, last_discovery_status smallint not null, last_discovery_time $SQL:INT64 not null, "
                          L"last_discovery_msg varchar(4000) null, PRIMARY KEY(id))") &&
          CreateStepTable(L"CREATE TABLE resources (id integer not null, parent_id integer not null, cloud_resource_id varchar(1024) not null, "
                          L"resource_type varchar(256) not null, region varchar(128) null, state smallint not null, "
                          L"provider_state varchar(256) null, linked_node_id integer not null, account_id varchar(256) null, "
                          L"last_discovery_time $SQL:INT64 not null, connector_data $SQL:TEXT null, PRIMARY KEY(id))") &&
          CreateStepTable(L"CREATE TABLE resource_tags (resource_id integer not null, tag_key varchar(256) not null, "
                          L"tag_value varchar(1024) null, PRIMARY KEY(resource_id,tag_key))");
}

// Works in two parts: events 161 to 165 are new and are inserted from a table, while the subnet
// event already exists as code 19 and has its message and description rewritten in place. The
// subnet part runs only after the five inserts have succeeded.
bool CreateDeletedObjectEvents()
{
   // The pointers refer to string literals, which live as long as the program, so nothing here is
   // owned or freed. The rows below are filled by position, so the order of these members must
   // match the order of the values in each row.
   struct DeletedEvent
   {
      int32_t code;
      const wchar_t *name, *guid, *message, *lead;
   };
   const DeletedEvent events[] = {
       {161, L"SYS_NODE_DELETED", L"b88fedba-faeb-4a06-b671-e7cf515c2e69", L"Node %<objectName> deleted",
        L"Generated when node object deleted from the database."},
       {162, L"SYS_CLUSTER_DELETED", L"f926f25c-4cfc-4fdc-811b-add87ae33d2e", L"Cluster %<objectName> deleted",
        L"Generated when cluster object deleted from the database."},
       {163, L"SYS_SENSOR_DELETED", L"05eadb63-76d5-4cbc-82e5-a23af1ca5b7b", L"Sensor %<objectName> deleted",
        L"Generated when sensor object deleted from the database."},
       {164, L"SYS_ACCESSPOINT_DELETED", L"50cda310-4277-4168-8cb2-873e9dd93c01", L"Access point %<objectName> deleted",
        L"Generated when access point object deleted from the database."},
       {165, L"SYS_OBJECT_DELETED", L"0c9f0861-6546-48b5-9622-ea085261ba7a", L"Object %<objectName> deleted",
        L"Generated when object deleted from the database."},
   };
   // The five events differ only in the values of their row. They share the parameters of
   // DELETED_OBJECT_PARAMETERS, so a message may use %<objectName> whatever the object's class is.
   for (const DeletedEvent &e : events)
   {
      String description = EventDescription(e.lead, {DELETED_OBJECT_PARAMETERS});
      // The first failure ends the loop, and neither the remaining events nor the subnet update is
      // tried. The step that called this function then returns false without recording 61.16.
      if (!CreateStepEventTemplate(e.code, e.name, 0, e.guid, e.message, description, 0))
         return false;
   }
   // The text is kept in a local variable because the query below gets only the pointer from
   // cstr(), which must stay valid until the statement has run.
   String subnetDescription = EventDescription(L"Generated when subnet object deleted from the database.", {DELETED_OBJECT_PARAMETERS});
   // The values are listed in the order of the question marks: message, description, event code.
   // In SQL an UPDATE that matches no row is not an error, so a database without event 19 gains no
   // subnet event here. Where the row exists, its message and description are overwritten,
   // including texts that were edited locally.
   return RunStepBoundQuery(L"UPDATE event_cfg SET message=?,description=? WHERE event_code=?",
                            {L"Subnet %<objectName> deleted", subnetDescription.cstr(), 19});
}

// Creates the table in one of two forms. The column names and their order are the same in both,
// but the type of event_timestamp and the primary key differ. A change to the columns has to be
// made in both statements, or databases of the same schema level would no longer match.
bool CreateConnectionHistoryTable()
{
   // TimescaleDB requires a unique index on a hypertable to include the partitioning column, so
   // the primary key here is (record_id,event_timestamp) and not record_id alone. As a result,
   // this form accepts the same record_id twice if the times differ, which the other form refuses.
   if (g_dbSyntax == DB_SYNTAX_TSDB)
   {
      // The table must exist before create_hypertable can convert it, and doing so right after
      // creation means there are no rows to move. A chunk covers 86400 seconds, which is one day,
      // so 90 days of history spread over about 90 chunks. The conversion is a function call,
      // hence the SELECT.
      return CreateStepTable(L"CREATE TABLE connection_history (record_id $SQL:INT64 not null, event_timestamp timestamptz not null, "
                             L"mac_address varchar(16) not null, ip_address varchar(48) null, node_id integer not null, "
                             L"switch_id integer not null, interface_id integer not null, vlan_id integer not null, event_type integer not null, "
                             L"old_switch_id integer not null, old_interface_id integer not null, PRIMARY KEY(record_id,event_timestamp))") &&
             RunStepQuery(L"SELECT create_hypertable('connection_history', 'event_timestamp', chunk_time_interval => interval '86400 seconds')");
   }
   // Here the time is a plain integer and not a timestamptz, so code that filters or compares
   // event_timestamp has to use a different expression for each form.
   return CreateStepTable(L"CREATE TABLE connection_history (record_id $SQL:INT64 not null, event_timestamp integer not null, "
                          L"mac_address varchar(16) not null, ip_address varchar(48) null, node_id integer not null, "
                          L"switch_id integer not null, interface_id integer not null, vlan_id integer not null, event_type integer not null, "
                          L"old_switch_id integer not null, old_interface_id integer not null, PRIMARY KEY(record_id))");
}

// The connect and disconnect events share MAC_PORT_PARAMETERS, because both concern a single port.
// The move event has its own list, since it needs an old and a new port name in place of portName.
// Step 61.26 to 61.27 rewrites the message and description of event 168, so a change to its
// wording here alone does not reach databases that go on to 61.27.
bool CreateMacAddressEvents()
{
   // The names inside %<...> have to be spelled exactly as in the parameter list. This message
   // uses macAddress, portName and switchName; ipAddress and vlanId are described but do not
   // appear in the text.
   return CreateStepEventTemplate(166, L"SYS_MAC_CONNECTED", 0, L"620b7117-608f-46ad-8172-d235ff4c10e8",
                                  L"MAC address %<macAddress> connected to port %<portName> on switch %<switchName>",
                                  EventDescription(L"Generated when a MAC address is detected on a switch port.", {MAC_PORT_PARAMETERS})) &&
          CreateStepEventTemplate(167, L"SYS_MAC_DISCONNECTED", 0, L"231ed7da-00ae-4616-bb16-bc367ef161b7",
                                  L"MAC address %<macAddress> disconnected from port %<portName> on switch %<switchName>",
                                  EventDescription(L"Generated when a MAC address disappears from a switch port.", {MAC_PORT_PARAMETERS})) &&
          CreateStepEventTemplate(168, L"SYS_MAC_MOVED", 1, L"c44e7313-e083-450f-acd8-e0934e230b9f",
                                  L"MAC address %<macAddress> moved from %<oldPortName> to %<newPortName> on switch %<switchName>",
                                  EventDescription(L"Generated when a MAC address moves between ports on the same switch.",
                                                   {{L"macAddress", L"MAC address"},
                                                    {L"switchName", L"Switch name"},
                                                    {L"oldPortName", L"Previous port name"},
                                                    {L"newPortName", L"New port name"},
                                                    {L"ipAddress", L"IP address (if known)"},
                                                    {L"vlanId", L"VLAN ID"}}));
}
} // namespace

// Adds the new columns in three stages: as nullable, then filled for the existing rows, then set
// to not null. As in the other steps here, RecordStepMinor stands last in the && chain, so the new
// level is recorded only after the calls before it have returned true.
bool UpgradeFrom61_0To61_1()
{
   // The order within the batch matters. A not null column without a default cannot in general be
   // added to a table that has rows, and SetStepNotNull would meet nulls if an UPDATE were left
   // out. After the batch an existing thresholds row holds 1 and 0. For table thresholds the two
   // columns are split: the sample count goes to dct_thresholds and the match count to
   // dct_threshold_instances.
   return RunStepBatch(L"ALTER TABLE thresholds ADD deactivation_sample_count integer\n"
                       L"ALTER TABLE thresholds ADD clear_match_count integer\n"
                       L"UPDATE thresholds SET deactivation_sample_count=1,clear_match_count=0\n"
                       L"ALTER TABLE dct_thresholds ADD deactivation_sample_count integer\n"
                       L"UPDATE dct_thresholds SET deactivation_sample_count=1\n"
                       L"ALTER TABLE dct_threshold_instances ADD clear_match_count integer\n"
                       L"UPDATE dct_threshold_instances SET clear_match_count=0\n") &&
          SetStepNotNull(L"thresholds", L"deactivation_sample_count") && SetStepNotNull(L"thresholds", L"clear_match_count") &&
          SetStepNotNull(L"dct_thresholds", L"deactivation_sample_count") &&
          SetStepNotNull(L"dct_threshold_instances", L"clear_match_count") && RecordStepMinor(1);
}

// Level 2 is recorded only if both events were created; otherwise the database stays at 61.1 and
// the step returns false.
bool UpgradeFrom61_1To61_2()
{
   return CreateConfigurationChangeEvents() && RecordStepMinor(2);
}

// The flag is a character, so the value is the quoted '0' and not a number. Existing thresholds
// get '0' before the column is set to not null. Unlike the first step, this one leaves
// dct_thresholds as it is.
bool UpgradeFrom61_2To61_3()
{
   return RunStepBatch(L"ALTER TABLE thresholds ADD regenerate_on_value_change char(1)\n"
                       L"UPDATE thresholds SET regenerate_on_value_change='0'\n") &&
          SetStepNotNull(L"thresholds", L"regenerate_on_value_change") && RecordStepMinor(3);
}

// Accounts that exist at this point get 5 grace logins. The column has no default in the database,
// so once it is not null, an INSERT into users has to supply a value. The enforcement variables
// are created after the column is ready.
bool UpgradeFrom61_3To61_4()
{
   return RunStepBatch(L"ALTER TABLE users ADD tfa_grace_logins integer\nUPDATE users SET tfa_grace_logins=5\n") &&
          SetStepNotNull(L"users", L"tfa_grace_logins") && CreateTwoFactorEnforcementVariables() && RecordStepMinor(4);
}

bool UpgradeFrom61_4To61_5()
{
   return CreateCloudTables() && RecordStepMinor(5);
}

// The new columns stay nullable, because messages stored earlier have no such values and need no
// filling. The sizes 128 and 32 are the longest PROCID and MSGID that RFC 5424 allows. The
// standard sets no such limit for structured data, which is why msg_sd is a text column.
bool UpgradeFrom61_5To61_6()
{
   // DBResizeColumn is called on the database handle directly and takes arguments, so it is
   // wrapped in a lambda that RunUnderSavepoint can call. The columns are added only if the resize
   // has succeeded.
   return RunUnderSavepoint([] { return DBResizeColumn(g_dbHandle, L"syslog", L"msg_tag", 48, true); }) &&
          RunStepBatch(L"ALTER TABLE syslog ADD msg_procid varchar(128)\n"
                       L"ALTER TABLE syslog ADD msg_msgid varchar(32)\n"
                       L"ALTER TABLE syslog ADD msg_sd $SQL:TEXT\n") &&
          RecordStepMinor(6);
}

// Each row needs a GUID of its own, so one UPDATE over the whole table, as used for constant
// values elsewhere, will not do. The column is added as nullable, the rows are walked by id, and
// only then is it set to not null. If the table is empty, there is nothing to fill and the column
// is simply tightened.
bool UpgradeFrom61_6To61_7()
{
   return RunStepQuery(L"ALTER TABLE mapping_tables ADD guid varchar(36)") &&
          SetNewGuidPerRow(L"SELECT id FROM mapping_tables", L"UPDATE mapping_tables SET guid=? WHERE id=?",
                           [](db_statement_t *update, db_result_t *rows, int row)
                           {
                              // The callback binds only the second question mark, the id taken
                              // from column 0 of the SELECT. The first one, the GUID, is left to
                              // SetNewGuidPerRow.
                              DBBind(update, 2, DB_SQLTYPE_INTEGER, DBGetFieldInt32(rows, row, 0));
                              return true;
                           }) &&
          SetStepNotNull(L"mapping_tables", L"guid") && RecordStepMinor(7);
}

// Major 60 does the same work at 60.35. A database that climbs through 60.38 enters this major at
// 61.0 and so reaches this step with the setting already created. The work is therefore passed as
// a function together with the level 60.35, and not called directly.
bool UpgradeFrom61_7To61_8()
{
   return RunBackPortedWork(60, 35, CreateUploadBandwidthLimit) && RecordStepMinor(8);
}

// Event 160 offers six parameters, but its message shows just the two serial numbers. The hardware
// and SNMP object IDs are listed in the description for those who want to use them in their own
// message or rule.
bool UpgradeFrom61_8To61_9()
{
   return CreateStepEventTemplate(160, L"SYS_DEVICE_REPLACED", 3, L"d5a3f1e6-7b8c-4d9a-be2f-3c4d5e6f7a8b",
                                  L"Device replaced (serial number: %<oldSerialNumber> -> %<newSerialNumber>)",
                                  EventDescription(L"Generated when device replacement is detected during configuration poll.",
                                                   {{L"oldSerialNumber", L"Serial number of the old device"},
                                                    {L"newSerialNumber", L"Serial number of the new device"},
                                                    {L"oldHardwareId", L"Hardware ID of the old device"},
                                                    {L"newHardwareId", L"Hardware ID of the new device"},
                                                    {L"oldSnmpObjectId", L"SNMP object ID of the old device"},
                                                    {L"newSnmpObjectId", L"SNMP object ID of the new device"}})) &&
          RecordStepMinor(9);
}

// The bursts and rates start at 0, which their descriptions define as disabled, so the upgrade
// itself sets no limit. A rate has to be read together with its unit: 120 with "minute" means 120
// messages a minute, or two a second. The two unit settings are created here as free strings
// ('S'); step 61.25 to 61.26 turns them into choices.
bool UpgradeFrom61_9To61_10()
{
   return CreateStepVariables(
              {{L"NotificationChannels.RateLimit.ChannelBurst", L"0", 'I', L"messages", false,
                L"Default channel-level burst size for rate limiting (0 = disabled)."},
               {L"NotificationChannels.RateLimit.ChannelRate", L"0", 'I', L"messages", false,
                L"Default channel-level sustained rate for rate limiting (0 = disabled)."},
               {L"NotificationChannels.RateLimit.ChannelRateUnit", L"minute", 'S', nullptr, false,
                L"Time unit for channel rate limit: second, minute, or hour."},
               {L"NotificationChannels.RateLimit.DigestInterval", L"300", 'I', L"seconds", false,
                L"Interval in seconds between digest notification deliveries."},
               {L"NotificationChannels.RateLimit.DigestThreshold", L"50", 'I', L"messages", false,
                L"Queue depth that triggers digest mode. When throttled messages accumulate beyond this count, they are batched into a "
                L"digest instead of being delivered individually (0 = disabled)."},
               {L"NotificationChannels.RateLimit.RecipientBurst", L"0", 'I', L"messages", false,
                L"Default per-recipient burst size for rate limiting (0 = disabled)."},
               {L"NotificationChannels.RateLimit.RecipientRate", L"0", 'I', L"messages", false,
                L"Default per-recipient sustained rate for rate limiting (0 = disabled)."},
               {L"NotificationChannels.RateLimit.RecipientRateUnit", L"minute", 'S', nullptr, false,
                L"Time unit for recipient rate limit: second, minute, or hour."}}) &&
          RecordStepMinor(10);
}

// The column stays nullable and is not filled, so tools that exist already have null as their
// remote host.
bool UpgradeFrom61_10To61_11()
{
   return RunStepQuery(L"ALTER TABLE object_tools ADD remote_host varchar(255)") && RecordStepMinor(11);
}

// The counterpart of the work at 60.36, passed on in the same way as in the step to 61.8. The
// level recorded here is that of major 61 only.
bool UpgradeFrom61_11To61_12()
{
   return RunBackPortedWork(60, 36, CreateSyslogResolverCacheTtl) && RecordStepMinor(12);
}

// The primary key covers id alone, so the second statement adds an index for finding the devices
// of one user. Neither user_id nor token_hash is unique in the database, and a user may have
// several devices.
bool UpgradeFrom61_12To61_13()
{
   return CreateStepTable(L"CREATE TABLE trusted_devices (id integer not null, user_id integer not null, token_hash char(64) not null, "
                          L"description varchar(255) null, creation_time integer not null, PRIMARY KEY(id))") &&
          RunStepQuery(L"CREATE INDEX idx_trusted_devices_user_id ON trusted_devices(user_id)") && RecordStepMinor(13);
}

// The table has to exist before the three rules are inserted. Rules 1 and 2 read the same
// attribute, host.name, and differ in node_property (0 and 1); rule 3 reads host.ip with
// node_property 2. None of them has a transform or a custom attribute name. The ids and sequence
// numbers can be fixed because the table has just been created and is empty.
bool UpgradeFrom61_13To61_14()
{
   return CreateStepVariables({{L"OTLP.MatchCacheTTL", L"300", 'I', L"seconds", false, L"TTL in seconds for OTLP resource-to-node match cache."},
                               {L"OTLP.LogUnmatchedResources", L"0", 'B', nullptr, false,
                                L"Log warning when OTLP resources cannot be matched to any node."}}) &&
          CreateStepTable(L"CREATE TABLE otlp_matching_rules (id integer not null, sequence_number integer not null, "
                          L"otel_attribute varchar(255) not null, regex_transform varchar(255) null, node_property integer not null, "
                          L"custom_attr_name varchar(127) null, PRIMARY KEY(id))") &&
          RunStepQuery(L"INSERT INTO otlp_matching_rules (id,sequence_number,otel_attribute,regex_transform,node_property,custom_attr_name) "
                       L"VALUES (1,1,'host.name',NULL,0,NULL)") &&
          RunStepQuery(L"INSERT INTO otlp_matching_rules (id,sequence_number,otel_attribute,regex_transform,node_property,custom_attr_name) "
                       L"VALUES (2,2,'host.name',NULL,1,NULL)") &&
          RunStepQuery(L"INSERT INTO otlp_matching_rules (id,sequence_number,otel_attribute,regex_transform,node_property,custom_attr_name) "
                       L"VALUES (3,3,'host.ip',NULL,2,NULL)") &&
          RecordStepMinor(14);
}

// WidenNodeSerialNumber is also the work of 60.37, so that level goes with it. The function
// records no level itself, which is why RecordStepMinor(15) follows.
bool UpgradeFrom61_14To61_15()
{
   return RunBackPortedWork(60, 37, WidenNodeSerialNumber) && RecordStepMinor(15);
}

// Besides the events, this step adds the hook script under the fixed id 28; the discovery filter
// hook added at 61.30 takes 29. Such ids are assigned by hand, so a further script must not reuse
// one of them.
bool UpgradeFrom61_15To61_16()
{
   return CreateDeletedObjectEvents() &&
          InsertLibraryScript(28, L"ab3547c6-ec79-4ff8-83f4-cb8708fae3dd", L"Hook::ObjectDelete", L"") && RecordStepMinor(16);
}

// No default is set for existing input fields; their default_value is null.
bool UpgradeFrom61_16To61_17()
{
   return RunStepQuery(L"ALTER TABLE input_fields ADD default_value varchar(255)") && RecordStepMinor(17);
}

// The server stores the trap credentials encrypted, longer than their 127 characters of text.
bool UpgradeFrom61_17To61_18()
{
   // The two integer columns are filled with 0 and then set to not null. The community and the two
   // passwords stay nullable and are not filled, so existing nodes have null there, and code that
   // reads them must expect it.
   return RunStepBatch(L"ALTER TABLE nodes ADD trap_snmp_version integer\n"
                       L"ALTER TABLE nodes ADD trap_community $SQL:TEXT\n"
                       L"ALTER TABLE nodes ADD trap_usm_auth_password $SQL:TEXT\n"
                       L"ALTER TABLE nodes ADD trap_usm_priv_password $SQL:TEXT\n"
                       L"ALTER TABLE nodes ADD trap_usm_methods integer\n"
                       L"UPDATE nodes SET trap_snmp_version=0,trap_usm_methods=0\n") &&
          SetStepNotNull(L"nodes", L"trap_snmp_version") && SetStepNotNull(L"nodes", L"trap_usm_methods") && RecordStepMinor(18);
}

// The table comes first because the indexes need it. On TimescaleDB it is already a hypertable by
// the time the indexes are created. EnableCollection starts at 1, so collection is on after the
// upgrade, and RetentionTime starts at 90 days.
bool UpgradeFrom61_18To61_19()
{
   // The primary key starts with record_id in both forms of the table and does not help a search
   // by address, time, switch or node, so each of these gets its own index. The one on
   // event_timestamp also suits finding records older than the retention time.
   return CreateConnectionHistoryTable() && RunStepQuery(L"CREATE INDEX idx_conn_history_mac ON connection_history(mac_address)") &&
          RunStepQuery(L"CREATE INDEX idx_conn_history_timestamp ON connection_history(event_timestamp)") &&
          RunStepQuery(L"CREATE INDEX idx_conn_history_switch ON connection_history(switch_id)") &&
          RunStepQuery(L"CREATE INDEX idx_conn_history_node ON connection_history(node_id)") &&
          CreateStepVariables({{L"ConnectionHistory.RetentionTime", L"90", 'I', L"days", false,
                                L"Number of days to keep connection history records."},
                               {L"ConnectionHistory.EnableCollection", L"1", 'B', nullptr, false,
                                L"Enable or disable collection of MAC address connection history during topology polls."}}) &&
          CreateMacAddressEvents() && RecordStepMinor(19);
}
