// Steps 60.19 to 60.38 of major version 60: new system rights, AI
// messages, port stop lists, SNMP contexts, web API token lifetimes, AI
// hints, the new text macro syntax in stored texts, per-user software
// packages, rule change authors, storage class migrations on TimescaleDB,
// the data table templates written again, DNS checks of nodes, and, on
// Oracle, missing per-object data tables. The last step moves to 61.0.
#include "../dbmgr.h"
#include "macro-conversion.h"
#include "major-60-routines.h"
#include "major-60-steps.h"
#include "step-helpers.h"
#include <ovdbmgr.h>

namespace
{
// A WHERE-style condition on user_groups, not a bare id. The two steps that grant new system
// rights pass it on, so both change the same single group.
const wchar_t *const ADMINISTRATORS_GROUP = L"id=1073741825";

// Selects the conversion routine for a column. The kind has to agree with the key given in the
// table of columns: Keyed and the two long kinds name a key column, ByRow has none.
enum class MacroColumnKind
{
   Keyed,       // an integer key
   ByRow,       // the row identifier, or the old text
   LongText,    // tested here, an integer key
   LongTextGuid // tested here, a GUID key
};

// One entry in the list of columns to convert. The pointers refer to string literals, so nothing
// here is owned or freed.
struct MacroColumn
{
   // The key is nullptr for ByRow entries, whose routine is not given a key at all.
   const wchar_t *table, *key, *column;
   MacroColumnKind kind;
   // An SQL condition that limits the rows to convert, or nullptr for no limit. It is passed on
   // for Keyed and the long kinds only; set on a ByRow entry it would have no effect.
   const wchar_t *condition;
};

bool ConvertMacroColumnOfKind(const MacroColumn &c)
{
   // ByRow drops both key and condition, so a column that needs a row filter has to use one of the
   // other kinds.
   switch (c.kind)
   {
   case MacroColumnKind::Keyed:
      return ConvertMacroColumn(c.table, c.key, c.column, c.condition);
   case MacroColumnKind::ByRow:
      return ConvertMacroColumnByRow(c.table, c.column);
   default:
      // Both long kinds land here, and the last argument tells them apart: it is true for
      // ap_common, keyed by guid, and false for actions, keyed by action_id. A kind added to the
      // enum without its own case would also come here and be treated as long text with an integer
      // key.
      return ConvertMacroLongTextColumn(c.table, c.key, c.column, c.condition, c.kind == MacroColumnKind::LongTextGuid);
   }
}

// Every stored text the server expands as macros, in this order; each column as a whole under the guard.
bool ConvertColumnsToBracketedMacros()
{
   using enum MacroColumnKind;
   // Selects rows whose lowest flag bit is set: flags 5 matches, flags 4 does not. Oracle has no &
   // operator for bits in SQL, hence BITAND there. The result is used only for the file_content
   // entry.
   const wchar_t *sharedFile = (g_dbSyntax == DB_SYNTAX_ORACLE) ? L"BITAND(flags,1) = 1" : L"(flags & 1) = 1";
   const MacroColumn columns[] = {
       {L"event_cfg", L"event_code", L"message", Keyed, nullptr},
       {L"event_policy", L"rule_id", L"alarm_message", Keyed, nullptr},
       {L"event_policy", L"rule_id", L"alarm_impact", Keyed, nullptr},
       {L"event_policy", L"rule_id", L"alarm_key", Keyed, nullptr},
       {L"event_policy", L"rule_id", L"incident_title", Keyed, nullptr},
       {L"event_policy", L"rule_id", L"incident_description", Keyed, nullptr},
       {L"policy_action_list", nullptr, L"timer_delay", ByRow, nullptr},
       {L"policy_action_list", nullptr, L"timer_key", ByRow, nullptr},
       {L"policy_action_list", nullptr, L"blocking_timer_key", ByRow, nullptr},
       {L"policy_action_list", nullptr, L"snooze_time", ByRow, nullptr},
       {L"policy_timer_cancellation_list", nullptr, L"timer_key", ByRow, nullptr},
       {L"policy_pstorage_actions", nullptr, L"ps_key", ByRow, nullptr},
       {L"policy_pstorage_actions", nullptr, L"value", ByRow, nullptr},
       {L"policy_cattr_actions", nullptr, L"attribute_name", ByRow, nullptr},
       {L"policy_cattr_actions", nullptr, L"value", ByRow, nullptr},
       {L"actions", L"action_id", L"email_subject", Keyed, nullptr},
       {L"actions", L"action_id", L"action_data", LongText, nullptr},
       {L"actions", L"action_id", L"rcpt_addr", Keyed, nullptr},
       {L"items", L"item_id", L"polling_interval_src", Keyed, nullptr},
       {L"items", L"item_id", L"retention_time_src", Keyed, nullptr},
       {L"thresholds", L"threshold_id", L"fire_value", Keyed, nullptr},
       {L"dc_tables", L"item_id", L"polling_interval_src", Keyed, nullptr},
       {L"dc_tables", L"item_id", L"retention_time_src", Keyed, nullptr},
       {L"object_properties", L"object_id", L"comments_source", LongText, nullptr},
       {L"websvc_definitions", L"id", L"url", Keyed, nullptr},
       {L"websvc_definitions", L"id", L"request_data", Keyed, nullptr},
       {L"websvc_headers", nullptr, L"value", ByRow, nullptr},
       {L"object_tools", L"tool_id", L"tool_data", LongText, nullptr},
       {L"object_tools", L"tool_id", L"confirmation_text", Keyed, nullptr},
       {L"agent_pkg", L"pkg_id", L"command", Keyed, L"command LIKE '@%'"},
       {L"ap_common", L"guid", L"file_content", LongTextGuid, sharedFile},
       {L"dashboard_templates", L"id", L"name_template", Keyed, nullptr},
   };
   // The first column that fails ends the loop with false. The columns after it are not tried, and
   // the calling step then does not record minor version 27.
   for (const MacroColumn &c : columns)
   {
      if (!RunUnderSavepoint([&c] { return ConvertMacroColumnOfKind(c); }))
         return false;
   }
   return true;
}

// Builds the value that becomes part of the new primary key. Name "ab" with version "c" gives
// "ab|c|", while "a" with "bc" gives "a|bc|"; without the bars both would be "abc". The part after
// the last bar stays empty. The text differs by database because MySQL by default reads || as a
// logical OR, and SQL Server joins strings with +.
const wchar_t *PackageIdFill()
{
   switch (g_dbSyntax)
   {
   case DB_SYNTAX_MYSQL:
      return L"UPDATE software_inventory SET package_id = CONCAT(name, '|', version, '|')";
   case DB_SYNTAX_MSSQL:
      return L"UPDATE software_inventory SET package_id = name + '|' + version + '|'";
   default:
      return L"UPDATE software_inventory SET package_id = name || '|' || version || '|'";
   }
}

// Only id, the item, its type, both classes, status, creation time and the record count are
// required. The start and end times, last timestamp and error text may be null, so a row can be
// stored before its migration has begun.
bool CreateStorageClassMigrations()
{
   return CreateStepTable(
              L"CREATE TABLE dc_storage_class_migrations (id integer not null, dci_id integer not null, dci_type char(1) not null, "
              L"old_storage_class char(1) not null, new_storage_class char(1) not null, status char(1) not null, "
              L"create_time integer not null, start_time integer null, end_time integer null, "
              L"last_processed_timestamp $SQL:INT64 null, records_copied integer not null, error_message varchar(255) null, "
              L"PRIMARY KEY(id))") &&
          RunStepQuery(L"CREATE INDEX idx_scm_status ON dc_storage_class_migrations(status)") &&
          RunStepQuery(L"CREATE INDEX idx_scm_dci_id ON dc_storage_class_migrations(dci_id)");
}

// The second template is created only if the first succeeds. Names in %<...> must match the
// parameter names listed with the event; conflictingNodeId is listed but not used in the message.
// The macro conversion belongs to an earlier step, so these messages are stored as written here.
bool CreateDnsEvents()
{
   return CreateStepEventTemplate(
              156, L"SYS_DNS_RESOLUTION_FAILED", 1, L"f5c34845-2e5a-4638-be44-40e498e3c27a",
              L"DNS resolution failed for hostname %<primaryHostName>, IP address cleared (was %<oldIpAddress>)",
              EventDescription(L"Generated when DNS resolution fails for a hostname-based node and its IP address is cleared.",
                               {{L"primaryHostName", L"Primary host name that failed to resolve"},
                                {L"oldIpAddress", L"Previous IP address that was cleared"}})) &&
          CreateStepEventTemplate(
              157, L"SYS_DNS_RESOLVE_CONFLICT", 1, L"a7e3b142-6c1d-4e89-b3f5-71d04a6852c9",
              L"DNS resolved %<primaryHostName> to %<newIpAddress> which is already assigned to node %<conflictingNodeName>, IP address "
              L"not "
              L"updated",
              EventDescription(L"Generated when DNS resolves a hostname to an IP address already assigned to another node.",
                               {{L"primaryHostName", L"Primary host name that was resolved"},
                                {L"newIpAddress", L"Resolved IP address that conflicts"},
                                {L"conflictingNodeName", L"Name of the node that already has this IP"},
                                {L"conflictingNodeId", L"ID of the node that already has this IP"}}));
}
} // namespace

// The right is passed as decimal text with one bit set, 2 to the power 51. As in the other steps,
// the minor version comes last in the && chain, so a failure before it leaves the version
// unchanged.
bool UpgradeFrom60_19To60_20()
{
   return GrantSystemAccessBit(L"user_groups", ADMINISTRATORS_GROUP, L"2251799813685248") && RecordStepMinor(20);
}

// The recipients' key allows one row per user for each message. It starts with message_id, so it
// does not help a search by user alone; the separate index on user_id does.
bool UpgradeFrom60_20To60_21()
{
   return CreateStepTable(
              L"CREATE TABLE ai_messages (id integer not null, message_guid varchar(36) not null, message_type integer not null, "
              L"creation_time integer not null, expiration_time integer not null, source_task_id integer null, "
              L"source_task_type varchar(63) null, related_object_id integer null, title varchar(255) not null, "
              L"message_text $SQL:TEXT not null, spawn_task_data $SQL:TEXT null, status integer not null, PRIMARY KEY(id))") &&
          RunStepQuery(L"CREATE INDEX idx_ai_messages_expiration ON ai_messages(expiration_time)") &&
          CreateStepTable(L"CREATE TABLE ai_message_recipients (message_id integer not null, user_id integer not null, "
                          L"is_initiator char(1) not null, read_time integer null, PRIMARY KEY(message_id,user_id))") &&
          RunStepQuery(L"CREATE INDEX idx_ai_msg_recipients_user ON ai_message_recipients(user_id)") && RecordStepMinor(21);
}

// The key is the pair of object_id and id, so id needs to be unique only within one object:
// objects 10 and 11 can both have an entry 1.
bool UpgradeFrom60_21To60_22()
{
   return CreateStepTable(L"CREATE TABLE port_stop_list (object_id integer not null, id integer not null, port integer not null, "
                          L"protocol char(1) not null, PRIMARY KEY(object_id,id))") &&
          RunStepQuery(L"CREATE INDEX idx_psl_object ON port_stop_list(object_id)") && RecordStepMinor(22);
}

// The new columns accept null, so existing rows need no fill.
bool UpgradeFrom60_22To60_23()
{
   return RunStepQuery(L"ALTER TABLE items ADD snmp_context varchar(255)") &&
          RunStepQuery(L"ALTER TABLE dc_tables ADD snmp_context varchar(255)") && RecordStepMinor(23);
}

// One bit again, 2 to the power 52, the next one above the right granted by the step to 60.20.
bool UpgradeFrom60_23To60_24()
{
   return GrantSystemAccessBit(L"user_groups", ADMINISTRATORS_GROUP, L"4503599627370496") && RecordStepMinor(24);
}

// The two defaults work together: with a lifetime of 86400 seconds and a threshold of 3600,
// warnings start 82800 seconds after a token is first issued, in its last hour.
bool UpgradeFrom60_24To60_25()
{
   return RunStepQuery(L"CREATE INDEX idx_auth_tokens_user_id ON auth_tokens(user_id)") &&
          CreateStepVariables(
              {{L"RestAPI.AuthTokenMaxLifetime", L"86400", 'I', L"seconds", false,
                L"Maximum absolute lifetime for RestAPI authentication tokens in seconds. Tokens cannot be refreshed beyond "
                L"this time from initial issuance. Set to 0 to disable (allow unlimited refresh)."},
               {L"RestAPI.AuthTokenWarningThreshold", L"3600", 'I', L"seconds", false,
                L"Time in seconds before token maximum expiration when warning headers (X-Token-Expires-In, "
                L"X-Token-Refresh-Recommended) are sent to clients. Set to 0 to disable warning headers."}}) &&
          RecordStepMinor(25);
}

// The order matters for anomaly_profile_timestamp: it is added as nullable, filled with 0, and
// only then made NOT NULL, which existing rows holding null would prevent. The other new columns
// stay nullable. Statements in the batch are separated by line breaks.
bool UpgradeFrom60_25To60_26()
{
   return RunStepBatch(L"ALTER TABLE object_properties ADD ai_hint varchar(2000)\nALTER TABLE items ADD ai_hint varchar(2000)\n"
                       L"ALTER TABLE items ADD anomaly_profile $SQL:TEXT\nALTER TABLE items ADD anomaly_profile_timestamp integer\n"
                       L"UPDATE items SET anomaly_profile_timestamp=0\n") &&
          SetStepNotNull(L"items", L"anomaly_profile_timestamp") && RecordStepMinor(26);
}

bool UpgradeFrom60_26To60_27()
{
   return ConvertColumnsToBracketedMacros() && RecordStepMinor(27);
}

// The old primary key goes first, as a table can have only one. package_id is then added, filled
// and made NOT NULL before it enters the new key, which needs a value in every row and no repeated
// pair of node_id and package_id. Existing rows keep a null user_name.
bool UpgradeFrom60_27To60_28()
{
   return RunUnderSavepoint([] { return DBDropPrimaryKey(g_dbHandle, L"software_inventory"); }) &&
          RunStepQuery(L"ALTER TABLE software_inventory ADD user_name varchar(127)") &&
          RunStepQuery(L"ALTER TABLE software_inventory ADD package_id varchar(319)") && RunStepQuery(PackageIdFill()) &&
          SetStepNotNull(L"software_inventory", L"package_id") &&
          RunUnderSavepoint([] { return DBAddPrimaryKey(g_dbHandle, L"software_inventory", L"node_id,package_id"); }) &&
          RecordStepMinor(28);
}

// Existing rules get null in all three columns, as nothing is known here about who changed them
// last.
bool UpgradeFrom60_28To60_29()
{
   return RunStepBatch(
              L"ALTER TABLE event_policy ADD modified_by_guid varchar(36)\nALTER TABLE event_policy ADD modified_by_name varchar(63)\n"
              L"ALTER TABLE event_policy ADD modification_time integer\n") &&
          RecordStepMinor(29);
}

// On other databases the first test is already true, so no table is created, but the minor version
// still moves to 30 and the chain of steps stays the same everywhere.
bool UpgradeFrom60_29To60_30()
{
   return ((g_dbSyntax != DB_SYNTAX_TSDB) || CreateStorageClassMigrations()) && RecordStepMinor(30);
}

// The parentheses around the ?: are needed: && binds tighter, so without them the condition and
// both branches would group differently. Oracle has its own idata template, while the tdata
// template is written by the same routine for all databases.
bool UpgradeFrom60_30To60_31()
{
   return WriteTDataTableTemplate() && ((g_dbSyntax == DB_SYNTAX_ORACLE) ? UpdateOracleIDataTableTemplate() : WriteIDataTableTemplate()) &&
          DeleteDataIndexTemplates() && RecordStepMinor(31);
}

// Both variables start at 0, so the upgrade itself does not switch on clearing or blocking of
// addresses.
bool UpgradeFrom60_31To60_32()
{
   return CreateStepVariables(
              {{L"Objects.Nodes.ClearIPAddressOnDNSFailure", L"0", 'B', nullptr, false,
                L"If DNS resolution fails for a hostname-based node, clear its primary IP address and generate an event."},
               {L"Objects.Nodes.CheckIPConflictOnDNSResolve", L"0", 'B', nullptr, false,
                L"If DNS resolves to an IP address already assigned to another node, block the update and generate an event."}}) &&
          CreateDnsEvents() && RecordStepMinor(32);
}

// The variable is of the choice type 'C', and the rows in config_values give its allowed values.
// The default "0" has to be one of them; here it means Enable.
bool UpgradeFrom60_32To60_33()
{
   return CreateStepVariables({{L"Client.ObjectBrowser.DragAndDropMode", L"0", 'C', nullptr, false,
                                L"Controls drag and drop behavior in the object browser: Enable allows unrestricted drag and drop, Confirm "
                                L"shows a confirmation dialog, Disable prevents drag and drop entirely."}}) &&
          RunStepBatch(L"INSERT INTO config_values (var_name,var_value,var_description) VALUES "
                       L"('Client.ObjectBrowser.DragAndDropMode','0','Enable')\n"
                       L"INSERT INTO config_values (var_name,var_value,var_description) VALUES "
                       L"('Client.ObjectBrowser.DragAndDropMode','1','Confirm')\n"
                       L"INSERT INTO config_values (var_name,var_value,var_description) VALUES "
                       L"('Client.ObjectBrowser.DragAndDropMode','2','Disable')\n") &&
          RecordStepMinor(33);
}

// Oracle stores an empty string as null, so under the old constraint it would refuse an attribute
// with an empty value.
bool UpgradeFrom60_33To60_34()
{
   return RunUnderSavepoint([] { return DBRemoveNotNullConstraint(g_dbHandle, L"userdb_custom_attributes", L"attr_value"); }) &&
          RecordStepMinor(34);
}

// This helper and the three after it stand outside the unnamed namespace, so other source files
// can link to them. They do not record a minor version; that is left to the caller.
bool CreateUploadBandwidthLimit()
{
   return CreateStepVariables({{L"Agent.UploadBandwidthLimit", L"0", 'I', L"KB/s", false,
                                L"Bandwidth limit for file uploads from server to agent (0 = unlimited)."}});
}

bool CreateSyslogResolverCacheTtl()
{
   return CreateStepVariables({{L"Syslog.ResolverCacheTTL", L"300", 'I', L"seconds", false,
                                L"TTL in seconds for syslog hostname resolver cache. Caches DNS resolution results to avoid repeated lookups "
                                L"for the same hostname. Set to 0 to disable caching."}});
}

// 127 is the new column width. The change runs under the guard, like the other direct calls that
// alter the schema.
bool WidenNodeSerialNumber()
{
   return RunUnderSavepoint([] { return DBResizeColumn(g_dbHandle, L"nodes", L"serial_number", 127, true); });
}

// Returns true without doing anything on databases other than Oracle, so the calling step still
// records its version there.
bool CreateMissingDataTablesOnOracle()
{
   return (g_dbSyntax != DB_SYNTAX_ORACLE) || CreateMissingOracleDataTables();
}

bool UpgradeFrom60_34To60_35()
{
   return CreateUploadBandwidthLimit() && RecordStepMinor(35);
}

bool UpgradeFrom60_35To60_36()
{
   return CreateSyslogResolverCacheTtl() && RecordStepMinor(36);
}

bool UpgradeFrom60_36To60_37()
{
   return WidenNodeSerialNumber() && RecordStepMinor(37);
}

bool UpgradeFrom60_37To60_38()
{
   return CreateMissingDataTablesOnOracle() && RecordStepMinor(38);
}

// Sets major and minor version together, so RecordStepMinor is not used. No schema change belongs
// to this step.
bool UpgradeFrom60_38To61_0()
{
   return RunUnderSavepoint([] { return SetMajorSchemaVersion(61, 0); });
}
