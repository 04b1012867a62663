// Schema upgrades of major version 44: asset management (attributes, assets,
// their properties and change log, events and alarm rules, access rights),
// interface names and Spanning Tree states, Modbus settings and events, SSH
// keys as long text, the back-port of 43.8 -> 43.9, new configuration
// variables, rewritten event descriptions, and the rule actions without a
// primary key.
#include "../dbmgr.h"
#include "shared-routines.h"
#include "step-helpers.h"
#include "upgrade-dispatchers.h"
#include <ovdbmgr.h>
#include <algorithm>
#include <cwchar>

namespace
{
// Moves a database from level 44.0 up to 45.0, one function per level. A step chains its work with
// &&, and the last link writes the new version, so a failed link ends the step with the old level
// still recorded. The functions named after events build parameter lists as text, and the step to
// 44.24 calls most of them again to overwrite what earlier steps stored; editing one therefore
// changes both places. The table s_major44Steps ties levels to functions, and UpgradeFromV44 hands
// it to RunUpgradeSteps. Later steps rely on tables that earlier ones made, for example assets and
// am_attributes, so their order is fixed.
const wchar_t *const EVERYONE_GROUP = L"id=1073741825";

// Runs the prepared statement once with the texts and the event code bound.
bool UpdateEventTexts(const wchar_t *statement, std::initializer_list<const wchar_t *> texts, int32_t code)
{
   // The lambda captures the initializer list, which refers to its elements without owning them.
   // That works because the statement runs inside this call, while the caller's braces and any
   // temporary strings in them still exist. Do not keep the lambda for later use.
   return RunBoundStatement(statement,
                            [texts, code](db_statement_t *update)
                            {
                               // Placeholders count from 1. With two texts they take positions 1
                               // and 2 and the code gets 3, so in the SQL the event_code
                               // placeholder must come after the text placeholders, and the texts
                               // must be passed in the order of their columns.
                               int position = 1;
                               for (const wchar_t *text : texts)
                                  DBBind(update, position++, DB_SQLTYPE_TEXT, text, DB_BIND_STATIC);
                               DBBind(update, position, DB_SQLTYPE_INTEGER, code);
                            });
}

// The threshold events' parameters as later levels list them, less the
// instance's value and name, which the events of this major do not give.
std::vector<EventParameter> WithoutInstanceDetails(std::vector<EventParameter> parameters)
{
   // Both names are compared in full and case-sensitively, so a parameter that merely starts with
   // "instance" stays in the list.
   auto instanceDetail = [](const EventParameter &p)
   { return (wcscmp(p.name, L"instanceValue") == 0) || (wcscmp(p.name, L"instanceName") == 0); };
   // remove_if moves the kept parameters forward in their old order and returns where the
   // leftovers start; erase then cuts those off. Without the erase the vector would keep its old
   // length, with stale entries at its end. The vector was taken by value, so the caller's list is
   // not touched.
   parameters.erase(std::remove_if(parameters.begin(), parameters.end(), instanceDetail), parameters.end());
   return parameters;
}

// Written to event 17 by the step to 44.4 and again by the step to 44.24, so a change here alters
// what both of them store.
String ThresholdReachedDescription()
{
   // The lead is a temporary object, and the pointer from cstr() is good until the whole
   // expression ends. Keep the call nested; storing that pointer in a variable first would leave
   // it dangling.
   return EventDescription(ThresholdEventLead(L"Generated when threshold value reached for specific data collection item.", true).cstr(),
                           WithoutInstanceDetails(ThresholdReachedParameters()));
}

// The counterpart for event 18, written by the same two steps as the text for event 17. It differs
// in its summary, in the flag passed to ThresholdEventLead and in the parameter list it starts
// from.
String ThresholdRearmedDescription()
{
   return EventDescription(
       ThresholdEventLead(L"Generated when threshold check is rearmed for specific data collection item.", false).cstr(),
       WithoutInstanceDetails(ThresholdRearmedParameters()));
}

// The names listed here are the ones that users can put into macros. The message of event 133 uses
// name, newValue and reason from this list, and the alarm key of its rule uses name, so a renamed
// entry has to be renamed there as well.
String AssetUpdateFailedDescription()
{
   return EventDescription(L"Generated when automatic update of asset management attribute fails.",
                           {{L"name", L"attribute's name"},
                            {L"displayName", L"attribute's display name"},
                            {L"dataType", L"attribute's data type"},
                            {L"currValue", L"current attribute's value"},
                            {L"newValue", L"new attribute's value"},
                            {L"reason", L"failure reason"}});
}

String AssetLinkDescription()
{
   return EventDescription(L"Generated when asset is linked with node.", {{L"assetId", L"asset ID"}, {L"assetName", L"asset name"}});
}

String AssetUnlinkDescription()
{
   return EventDescription(L"Generated when asset is unlinked from node.", {{L"assetId", L"asset ID"}, {L"assetName", L"asset name"}});
}

// Kept as a constant because two steps store it: the one to 44.11 when it creates event 136, and
// the one to 44.24 when it rewrites that event's message along with its description.
const wchar_t *const ASSET_LINK_CONFLICT_MESSAGE =
    L"Automatic linking of asset %<assetName> failed because it is already linked with node %<currentNodeName>";

String AssetLinkConflictDescription()
{
   return EventDescription(L"Generated when asset cannot be automatically linked with a node because of conflict.",
                           {{L"assetId", L"asset ID found by automatic linking process"},
                            {L"assetName", L"asset name found by automatic linking process"},
                            {L"currentNodeId", L"ID of currently linked node"},
                            {L"currentNodeName", L"name of currently linked node"}});
}

String ConfigurationErrorDescription()
{
   return EventDescription(L"Generated on any system configuration error.", {{L"subsystem", L"The subsystem which has the error"},
                                                                             {L"tag", L"Related tag for the error"},
                                                                             {L"descriptipon", L"Description of the error"}});
}

// The message of event 140 takes ifName, oldStateText and newStateText from this list. The numeric
// states are listed beside their texts under names of their own.
String StpStateChangedDescription()
{
   return EventDescription(L"Generated when system detects interface Spanning Tree state change.",
                           {{L"ifIndex", L"Interface index"},
                            {L"ifName", L"Interface name"},
                            {L"oldState", L"Old state"},
                            {L"oldStateText", L"Old state as text"},
                            {L"newState", L"New state"},
                            {L"newStateText", L"New state as text"}});
}

// An alarm rule on one event, with the next free rule identifier.
bool CreateAlarmRule(const wchar_t *guid, const wchar_t *comments, const wchar_t *alarmKey, int32_t eventCode)
{
   // Filled in through the reference captured below. It must be set before the two inserts, whose
   // lambdas copy its value at the moment they are created.
   uint32_t ruleId = 0;
   RunUnderSavepoint(
       [&ruleId]
       {
          // The call returns an identifier and not a success flag, so the lambda stores it outside
          // and reports true by itself.
          ruleId = NextFreeEPPruleID();
          return true;
       },
       StatementKind::Unguarded);
   // The rule is inserted first, and && lets the link to its event follow only if that worked, so
   // no link is written for a rule that could not be stored. The timeout is 0 and the timeout
   // event is 43, the event that major 50 describes as generated when an alarm timeout expires.
   return RunBoundStatement(L"INSERT INTO event_policy (rule_id,rule_guid,flags,comments,alarm_message,alarm_severity,alarm_key,"
                            L"filter_script,alarm_timeout,alarm_timeout_event) VALUES (?,?,7944,?,'%m',5,?,'',0,43)",
                            [=](db_statement_t *rule)
                            {
                               DBBind(rule, 1, DB_SQLTYPE_INTEGER, ruleId);
                               DBBind(rule, 2, DB_SQLTYPE_VARCHAR, guid, DB_BIND_STATIC);
                               DBBind(rule, 3, DB_SQLTYPE_TEXT, comments, DB_BIND_STATIC);
                               DBBind(rule, 4, DB_SQLTYPE_VARCHAR, alarmKey, DB_BIND_STATIC);
                            }) &&
          RunBoundStatement(L"INSERT INTO policy_event_list (rule_id,event_code) VALUES (?,?)",
                            [ruleId, eventCode](db_statement_t *link)
                            {
                               DBBind(link, 1, DB_SQLTYPE_INTEGER, ruleId);
                               DBBind(link, 2, DB_SQLTYPE_INTEGER, eventCode);
                            });
}

bool CreateAssetChangeLog()
{
   // TimescaleDB needs a real timestamp column to split the table by time, and it demands that a
   // primary key contain that column. Hence timestamptz and the two-column key here, while the
   // other databases keep an integer time and a key on record_id alone.
   if (g_dbSyntax == DB_SYNTAX_TSDB)
   {
      // The conversion to a hypertable follows directly on the creation, while the table is still
      // empty; TimescaleDB by default refuses to convert a table that holds rows. A chunk covers
      // 86400 seconds, which is one day.
      return CreateStepTable(L"CREATE TABLE asset_change_log (record_id $SQL:INT64 not null, operation_timestamp timestamptz not null, "
                             L"asset_id integer not null, attribute_name varchar(63) null, operation integer not null, old_value "
                             L"varchar(2000) null, new_value varchar(2000) null, user_id integer not null, linked_object_id integer not "
                             L"null, PRIMARY KEY(record_id,operation_timestamp))") &&
             RunStepQuery(L"SELECT create_hypertable('asset_change_log', 'operation_timestamp', chunk_time_interval => interval '86400 "
                          L"seconds')");
   }
   return CreateStepTable(L"CREATE TABLE asset_change_log (record_id $SQL:INT64 not null, operation_timestamp integer not null, "
                          L"asset_id integer not null, attribute_name varchar(63) null, operation integer not null, old_value "
                          L"varchar(2000) null, new_value varchar(2000) null, user_id integer not null, linked_object_id integer not null, "
                          L"PRIMARY KEY(record_id))");
}

// Each cluster takes the zone of its member with the lowest identifier, or 0
// without members. A failed read of the clusters stops the step unless -X is set.
bool SetClusterZones()
{
   // For a cluster 7 with members 12 and 30, MIN gives 12 and the cluster gets the zone of node
   // 12. Without members MIN gives null, no node matches, the inner query yields null and coalesce
   // turns that into 0. The same happens if the lowest member has no row in nodes.
   return UpdateEachRow(L"SELECT id FROM clusters",
                        L"UPDATE clusters SET zone_guid=coalesce((SELECT zone_guid FROM nodes WHERE id=(SELECT MIN(node_id) FROM "
                        L"cluster_members WHERE cluster_id=?)), 0) WHERE id=?",
                        StatementKind::Checked,
                        [](db_statement_t *update, db_result_t *rows, int row)
                        {
                           // The same identifier is bound twice: once to find the members and once
                           // to pick the cluster row to change.
                           uint32_t id = DBGetFieldUInt32(rows, row, 0);
                           DBBind(update, 1, DB_SQLTYPE_INTEGER, id);
                           DBBind(update, 2, DB_SQLTYPE_INTEGER, id);
                           return true;
                        });
}

bool UpgradeFrom44_0To44_1()
{
   // The bit handed to the everyone group is 562949953421312, which is 2 to the power of 49.
   // EVERYONE_GROUP is passed as a ready SQL condition, not as a bare number. The primary key of
   // am_enum_values lets two attributes share a value but not one attribute hold it twice.
   return CreateStepTable(L"CREATE TABLE am_attributes (attr_name varchar(63) not null, display_name varchar(255) null, data_type integer "
                          L"not null, is_mandatory char(1) not null, is_unique char(1) not null, autofill_script $SQL:TEXT null, "
                          L"range_min integer not null, range_max integer not null, sys_type integer not null, PRIMARY KEY(attr_name))") &&
          CreateStepTable(L"CREATE TABLE am_enum_values (attr_name varchar(63) not null, attr_value varchar(63) not null, display_name "
                          L"varchar(255) not null, PRIMARY KEY(attr_name,attr_value))") &&
          GrantSystemAccessBit(L"user_groups", EVERYONE_GROUP, L"562949953421312") && RecordStepMinor(1);
}

bool UpgradeFrom44_1To44_2()
{
   return CreateStepVariables(
              {{L"Server.Security.2FA.TrustedDeviceTTL", L"0", 'I', L"seconds", false, L"TTL in seconds for 2FA trusted device."}}) &&
          RecordStepMinor(2);
}

bool UpgradeFrom44_2To44_3()
{
   return RenameStepColumn(L"object_properties", L"submap_id", L"drilldown_object_id") && RecordStepMinor(3);
}

bool UpgradeFrom44_3To44_4()
{
   return ReplaceEventDescription(17, ThresholdReachedDescription()) && ReplaceEventDescription(18, ThresholdRearmedDescription()) &&
          RecordStepMinor(4);
}

bool UpgradeFrom44_4To44_5()
{
   // The event template is created before the alarm rule that refers to its code 133. The alarm
   // key contains the attribute's name, so failures of different attributes get different keys.
   return CreateStepEventTemplate(133, L"SYS_ASSET_AUTO_UPDATE_FAILED", 3, L"f4ae5e79-9d39-41d0-b74c-b6c591930d08",
                                  L"Automatic update of asset management attribute \"%<name>\" with value \"%<newValue>\" failed (%<reason>)",
                                  AssetUpdateFailedDescription()) &&
          CreateAlarmRule(L"1499d2d3-2304-4bb1-823b-0c530cbb6224",
                          L"Generate alarm when automatic update of asset management attribute fails", L"ASSET_UPDATE_FAILED_%i_%<name>",
                          133) &&
          RecordStepMinor(5);
}

bool UpgradeFrom44_5To44_6()
{
   // The default '0' is one of the three values listed in config_values, where it is labelled
   // None. A new default would have to be one of the listed values too.
   return CreateStepVariables({{L"Objects.Nodes.Resolver.AddressFamilyHint", L"0", 'C', nullptr, false,
                                L"Address family hint for node DNS name resolver."}}) &&
          RunStepBatch(L"INSERT INTO config_values (var_name,var_value,var_description) VALUES "
                       L"('Objects.Nodes.Resolver.AddressFamilyHint','0','None')\n"
                       L"INSERT INTO config_values (var_name,var_value,var_description) VALUES "
                       L"('Objects.Nodes.Resolver.AddressFamilyHint','1','IPv4')\n"
                       L"INSERT INTO config_values (var_name,var_value,var_description) VALUES "
                       L"('Objects.Nodes.Resolver.AddressFamilyHint','2','IPv6')\n"
                       L"<END>") &&
          RecordStepMinor(6);
}

bool UpgradeFrom44_6To44_7()
{
   // The new column is added as nullable, filled with 0 and only then made NOT NULL. Existing rows
   // would break the constraint if it came first. The later steps of this major that add a
   // mandatory column keep the same order. The access right 524287 is 2 to the power of 19 minus
   // 1, so bits 0 to 18 are set.
   return RunStepBatch(L"INSERT INTO acl (object_id,user_id,access_rights) VALUES (5,1073741825,524287)\n"
                       L"ALTER TABLE object_properties ADD asset_id integer\n"
                       L"UPDATE object_properties SET asset_id=0\n"
                       L"<END>") &&
          SetStepNotNull(L"object_properties", L"asset_id") && RenameStepColumn(L"am_enum_values", L"attr_value", L"value") &&
          CreateStepTable(L"CREATE TABLE assets (id integer not null, linked_object_id integer not null, PRIMARY KEY(id))") &&
          CreateStepTable(L"CREATE TABLE asset_properties (asset_id integer not null, attr_name varchar(63) not null, value varchar(2000) "
                          L"null, PRIMARY KEY(asset_id,attr_name))") &&
          ((DBIsTableExist(g_dbHandle, L"am_object_data") != 1) || RunStepQuery(L"DROP TABLE am_object_data")) && RecordStepMinor(7);
}

bool UpgradeFrom44_7To44_8()
{
   // The table must exist before its two indexes, and on TimescaleDB it has already been converted
   // by then. The bit granted at the end is 1125899906842624, or 2 to the power of 50, the one
   // above the bit granted in the step to 44.1.
   return CreateAssetChangeLog() && RunStepQuery(L"CREATE INDEX idx_srv_asset_log_timestamp ON asset_change_log(operation_timestamp)") &&
          RunStepQuery(L"CREATE INDEX idx_srv_asset_log_asset_id ON asset_change_log(asset_id)") &&
          CreateStepVariables({{L"AssetChangeLog.RetentionTime", L"90", 'I', L"days", false,
                                L"Retention time in days for the records in asset change log. All records older than specified will be "
                                L"deleted by housekeeping process."}}) &&
          GrantSystemAccessBit(L"user_groups", EVERYONE_GROUP, L"1125899906842624") && RecordStepMinor(8);
}

bool UpgradeFrom44_8To44_9()
{
   return RunBackPortedWork(43, 9, UpgradeJournalAndCertificateLog) && RecordStepMinor(9);
}

bool UpgradeFrom44_9To44_10()
{
   return SetClusterZones() && RecordStepMinor(10);
}

bool UpgradeFrom44_10To44_11()
{
   // Event 136 has to exist before the alarm rule at the end refers to it. The alarm key contains
   // the asset ID, so conflicts of two different assets get two different keys. Events 134 and 135
   // get no alarm rule.
   return CreateStepEventTemplate(134, L"SYS_ASSET_LINK", 0, L"8dae7b06-b854-4d88-9eb7-721b6110c200", L"Asset %<assetName> linked",
                                  AssetLinkDescription()) &&
          CreateStepEventTemplate(135, L"SYS_ASSET_UNLINK", 0, L"f149433b-ea2f-4bfd-bf23-35e7778b1b55", L"Asset %<assetName> unlinked",
                                  AssetUnlinkDescription()) &&
          CreateStepEventTemplate(136, L"SYS_ASSET_LINK_CONFLICT", 2, L"2bfd6557-1b88-4cf0-801b-78cffb2afc3c", ASSET_LINK_CONFLICT_MESSAGE,
                                  AssetLinkConflictDescription()) &&
          CreateAlarmRule(L"acbf02d5-3ff1-4235-a8a8-f85755b9a06b", L"Generate alarm when asset linking conflict occurs",
                          L"ASSET_LINK_CONFLICT_%i_%<assetId>", 136) &&
          RecordStepMinor(11);
}

bool UpgradeFrom44_11To44_12()
{
   // Clears both prototype references in checks of type 1 that name their own service as the
   // prototype. Checks that point to another service keep their values.
   return RunStepQuery(L"UPDATE business_service_checks SET prototype_service_id=0,prototype_check_id=0 WHERE type=1 AND "
                       L"prototype_service_id=service_id") &&
          RecordStepMinor(12);
}

bool UpgradeFrom44_12To44_13()
{
   return CreateStepVariables(
              {{L"Objects.Assets.AllowDeleteIfLinked", L"0", 'B', nullptr, false, L"Enable/disable deletion of linked assets."}}) &&
          RecordStepMinor(13);
}

bool UpgradeFrom44_13To44_14()
{
   return CreateStepEventTemplate(137, L"SYS_CONFIGURATION_ERROR", 2, L"762c581c-e9bf-11ed-a05b-0242ac120003",
                                  L"System configuration error (%<description>)", ConfigurationErrorDescription()) &&
          RecordStepMinor(14);
}

bool UpgradeFrom44_14To44_15()
{
   return RunStepBatch(L"ALTER TABLE am_attributes ADD is_hidden char(1)\nUPDATE am_attributes SET is_hidden='0'\n<END>") &&
          SetStepNotNull(L"am_attributes", L"is_hidden") && RecordStepMinor(15);
}

bool UpgradeFrom44_15To44_16()
{
   return RunStepBatch(L"ALTER TABLE assets ADD last_update_timestamp integer\n"
                       L"ALTER TABLE assets ADD last_update_uid integer\n"
                       L"UPDATE assets SET last_update_timestamp=0,last_update_uid=0\n"
                       L"<END>") &&
          SetStepNotNull(L"assets", L"last_update_timestamp") && SetStepNotNull(L"assets", L"last_update_uid") && RecordStepMinor(16);
}

bool UpgradeFrom44_16To44_17()
{
   // Existing nodes get 502, the registered port of Modbus TCP, with unit 255 and proxy 0. The
   // fill must come before the three NOT NULL changes.
   return RunStepBatch(L"ALTER TABLE nodes ADD modbus_proxy integer\n"
                       L"ALTER TABLE nodes ADD modbus_tcp_port integer\n"
                       L"ALTER TABLE nodes ADD modbus_unit_id integer\n"
                       L"UPDATE nodes SET modbus_proxy=0,modbus_tcp_port=502,modbus_unit_id=255\n"
                       L"<END>") &&
          SetStepNotNull(L"nodes", L"modbus_proxy") && SetStepNotNull(L"nodes", L"modbus_tcp_port") &&
          SetStepNotNull(L"nodes", L"modbus_unit_id") && RecordStepMinor(17);
}

bool UpgradeFrom44_17To44_18()
{
   // Deleting a variable that is not there affects no rows and is no error, so databases without
   // it pass as well.
   return RunStepQuery(L"DELETE FROM config WHERE var_name='InternalCA'") && RecordStepMinor(18);
}

bool UpgradeFrom44_18To44_19()
{
   return CreateStepEventTemplate(138, L"SYS_MODBUS_UNREACHABLE", 3, L"f8dc0d5f-0e46-4bbf-a91d-bb3c0412db2e", L"Modbus connectivity failed",
                                  EventDescription(L"Generated when node is not responding to Modbus requests.", {})) &&
          CreateStepEventTemplate(139, L"SYS_MODBUS_OK", 0, L"47584648-fc4e-4757-b4e7-f6f16b146bac", L"Modbus connectivity restored",
                                  EventDescription(L"Generated when Modbus connectivity with the node is restored.", {})) &&
          RecordStepMinor(19);
}

bool UpgradeFrom44_19To44_20()
{
   // Existing interfaces start with state 0. The column is in place before the event that reports
   // changes of this state is created.
   return RunStepBatch(L"ALTER TABLE interfaces ADD stp_port_state integer\nUPDATE interfaces SET stp_port_state=0\n<END>") &&
          SetStepNotNull(L"interfaces", L"stp_port_state") &&
          CreateStepEventTemplate(140, L"SYS_IF_STP_STATE_CHANGED", 0, L"977a5634-d0ec-44a0-a7a5-6e193ca57c38",
                                  L"Interface %<ifName> STP state changed from %<oldStateText> to %<newStateText>",
                                  StpStateChangedDescription()) &&
          RecordStepMinor(20);
}

bool UpgradeFrom44_20To44_21()
{
   // The column stays nullable and is not filled, so existing thresholds have null there until
   // something writes a message.
   return RunStepQuery(L"ALTER TABLE thresholds ADD last_event_message varchar(2000)") && RecordStepMinor(21);
}

bool UpgradeFrom44_21To44_22()
{
   return RunStepQuery(L"ALTER TABLE nodes ADD snmp_context_engine_id varchar(255)") && RecordStepMinor(22);
}

bool UpgradeFrom44_22To44_23()
{
   // The column must be added before the second statement can fill it. That statement copies the
   // object's name as the starting value; an interface without a row in object_properties gets
   // null, which the nullable column accepts.
   return RunStepQuery(L"ALTER TABLE interfaces ADD if_name varchar(255)") &&
          RunStepQuery(L"UPDATE interfaces SET if_name=(SELECT name FROM object_properties WHERE object_properties.object_id=interfaces.id)") &&
          RecordStepMinor(23);
}

bool UpgradeFrom44_23To44_24()
{
   // Stores the present texts over whatever these events hold, including descriptions edited by
   // hand. Event 136 goes through UpdateEventTexts because its message is replaced too: message is
   // bound at 1, description at 2 and the code at 3.
   return ReplaceEventDescription(17, ThresholdReachedDescription()) && ReplaceEventDescription(18, ThresholdRearmedDescription()) &&
          ReplaceEventDescription(133, AssetUpdateFailedDescription()) && ReplaceEventDescription(134, AssetLinkDescription()) &&
          ReplaceEventDescription(135, AssetUnlinkDescription()) &&
          UpdateEventTexts(L"UPDATE event_cfg SET message=?,description=? WHERE event_code=?",
                           {ASSET_LINK_CONFLICT_MESSAGE, AssetLinkConflictDescription().cstr()}, 136) &&
          ReplaceEventDescription(137, ConfigurationErrorDescription()) && ReplaceEventDescription(140, StpStateChangedDescription()) &&
          RecordStepMinor(24);
}

bool UpgradeFrom44_24To44_25()
{
   return CreateStepVariables({{L"Objects.Maintenance.PredefinedPeriods", L"1h,8h,1d", 'S', L"", false,
                                L"Predefined object maintenance periods. Use m for minutes, h for hours and d for days."}}) &&
          RecordStepMinor(25);
}

bool UpgradeFrom44_25To44_26()
{
   return CreateStepEventTemplate(
              141, L"SYS_IF_SPEED_CHANGED", 0, L"3967eab5-71c0-4ba7-aeb9-eb70bcf5caa9",
              L"Interface %<ifName> speed changed from %<oldSpeedText> to %<newSpeedText>",
              EventDescription(L"Generated when system detects interface speed change.",
                               {{L"ifIndex", L"Interface index"},
                                {L"ifName", L"Interface name"},
                                {L"oldSpeed", L"Old speed in bps"},
                                {L"oldSpeedText", L"Old speed in bps with optional multiplier (kbps, Mbps, etc.)"},
                                {L"newSpeed", L"New speed in bps"},
                                {L"newSpeedText", L"New speed in bps with optional multiplier (kbps, Mbps, etc.)"}})) &&
          RecordStepMinor(26);
}

bool UpgradeFrom44_26To44_27()
{
   // Changes the column type by way of temporary columns. The copy must precede the drops or the
   // keys are lost, and the drops must precede the renames because the old names are still taken
   // until then. The step to 50.8 does the same work for databases that did not come through this
   // level.
   return RunStepBatch(L"ALTER TABLE ssh_keys ADD tmp_public_key $SQL:TEXT\n"
                       L"ALTER TABLE ssh_keys ADD tmp_private_key $SQL:TEXT\n"
                       L"UPDATE ssh_keys SET tmp_public_key=public_key, tmp_private_key=private_key\n"
                       L"<END>") &&
          DropStepColumn(L"ssh_keys", L"public_key") &&
          DropStepColumn(L"ssh_keys", L"private_key") &&
          RenameStepColumn(L"ssh_keys", L"tmp_public_key", L"public_key") && RenameStepColumn(L"ssh_keys", L"tmp_private_key", L"private_key") &&
          RecordStepMinor(27);
}

bool UpgradeFrom44_27To44_28()
{
   return CreateStepVariables({{L"Syslog.ParseUnknownSourceMessages", L"0", 'B', nullptr, false,
                                L"Enable or disable parsing of syslog messages received from unknown sources."}}) &&
          RecordStepMinor(28);
}

bool UpgradeFrom44_28To44_29()
{
   // Without the primary key the table accepts rows that repeat the former key values. The step to
   // 45.3 carries the same change as a back-port.
   return RunUnderSavepoint([] { return DBDropPrimaryKey(g_dbHandle, L"policy_action_list"); }) && RecordStepMinor(29);
}

bool UpgradeFrom44_29To45_0()
{
   // Sets major and minor together, which is why RecordStepMinor is not called here. From then on
   // the steps of major 45 apply.
   return RunUnderSavepoint([] { return SetMajorSchemaVersion(45, 0); });
}

// An entry holds the minor level a step starts from, the major and minor it leads to, and its
// function. {28, 44, 29, ...} goes from 44.28 to 44.29. The target must agree with the version the
// function itself records. Entries run from the newest level down to 0; a new step needs an entry
// here as well as a function.
const UpgradeStep s_major44Steps[] = {
    {29, 45, 0, UpgradeFrom44_29To45_0},   {28, 44, 29, UpgradeFrom44_28To44_29}, {27, 44, 28, UpgradeFrom44_27To44_28},
    {26, 44, 27, UpgradeFrom44_26To44_27}, {25, 44, 26, UpgradeFrom44_25To44_26}, {24, 44, 25, UpgradeFrom44_24To44_25},
    {23, 44, 24, UpgradeFrom44_23To44_24}, {22, 44, 23, UpgradeFrom44_22To44_23}, {21, 44, 22, UpgradeFrom44_21To44_22},
    {20, 44, 21, UpgradeFrom44_20To44_21}, {19, 44, 20, UpgradeFrom44_19To44_20}, {18, 44, 19, UpgradeFrom44_18To44_19},
    {17, 44, 18, UpgradeFrom44_17To44_18}, {16, 44, 17, UpgradeFrom44_16To44_17}, {15, 44, 16, UpgradeFrom44_15To44_16},
    {14, 44, 15, UpgradeFrom44_14To44_15}, {13, 44, 14, UpgradeFrom44_13To44_14}, {12, 44, 13, UpgradeFrom44_12To44_13},
    {11, 44, 12, UpgradeFrom44_11To44_12}, {10, 44, 11, UpgradeFrom44_10To44_11}, {9, 44, 10, UpgradeFrom44_9To44_10},
    {8, 44, 9, UpgradeFrom44_8To44_9},     {7, 44, 8, UpgradeFrom44_7To44_8},     {6, 44, 7, UpgradeFrom44_6To44_7},
    {5, 44, 6, UpgradeFrom44_5To44_6},     {4, 44, 5, UpgradeFrom44_4To44_5},     {3, 44, 4, UpgradeFrom44_3To44_4},
    {2, 44, 3, UpgradeFrom44_2To44_3},     {1, 44, 2, UpgradeFrom44_1To44_2},     {0, 44, 1, UpgradeFrom44_0To44_1},
};
} // namespace

bool UpgradeFromV44()
{
   // The number of entries is computed from the array, so adding a step needs no change here.
   return RunUpgradeSteps(44, s_major44Steps, sizeof(s_major44Steps) / sizeof(s_major44Steps[0]));
}
