// The closing step of every upgrade: where older steps left a table in
// another form than a new database gives it (column types, nullability,
// primary keys, indexes), the table is given the new database's form with
// its values converted, so the server finds one schema whichever version a
// database started from. Each change looks at the column or index as it is
// first: a database created at a later version, or one this step already
// reached, is left as it stands.
#include "major-70-steps.h"
#include "step-helpers.h"
#include "../dbmgr.h"
#include <ovdbmgr.h>
#include <ovterminal.h>
#include <ovtext.h>
#include <algorithm>

namespace
{
// Chosen per column in s_freshColumns and turned into SQL by ConversionOf. It takes effect when
// the live type differs from the declared one; a column that differs just in nullability is
// altered without it.
enum class Conversion
{
   // ConversionOf yields an empty string for this, so DBAlterTable gets no expression for the
   // column.
   None,
   DigitToInteger, // a one-character number or flag
   NumberFromText, // a number kept as text; what is no number becomes -1
   HexToBinary     // hexadecimal text; what is not becomes NULL
};

// A column as the creation script declares it.
struct FreshColumn
{
   const wchar_t *table;
   const wchar_t *column;
   const wchar_t *type; // type macros included
   // Compared with the live column as strictly as the type is: a bigint column that still accepts
   // NULL is altered when this is true.
   bool notNull;
   // Used when notNull is true. It is pasted into an UPDATE as it stands, so text needs its own
   // quotes: L"''" gives an empty string and L"'0'" the character 0, while L"0" is a number.
   const wchar_t *fill; // what NULL becomes before NOT NULL, an SQL literal
   Conversion conversion = Conversion::None;
};

// In table order, so the columns of one table change together.
const FreshColumn s_freshColumns[] = {
    {L"access_points", L"down_since", L"$SQL:INT64", true, L"0"},
    {L"access_points", L"grace_period_start", L"$SQL:INT64", true, L"0"},
    {L"access_points", L"mac_address", L"varchar(24)", false, nullptr},
    {L"acl", L"access_rights", L"$SQL:INT64", true, L"0"},
    {L"active_downtimes", L"start_time", L"$SQL:INT64", true, L"0"},
    {L"address_lists", L"comments", L"$SQL:TEXT", false, nullptr},
    {L"ai_message_recipients", L"read_time", L"integer", true, L"0"},
    {L"ai_messages", L"message_text", L"$SQL:TEXT", false, nullptr},
    {L"ai_messages", L"related_object_id", L"integer", true, L"0"},
    {L"ai_messages", L"source_task_id", L"integer", true, L"0"},
    {L"ai_messages", L"title", L"varchar(255)", false, nullptr},
    {L"ai_operator_checks", L"created", L"$SQL:INT64", true, L"0"},
    {L"ai_operator_checks", L"last_fire", L"$SQL:INT64", true, L"0"},
    {L"ai_operator_checks", L"last_run", L"$SQL:INT64", true, L"0"},
    {L"ai_operator_checks", L"modified", L"$SQL:INT64", true, L"0"},
    {L"ai_operator_instances", L"created", L"$SQL:INT64", true, L"0"},
    {L"ai_operator_instances", L"last_execution_time", L"$SQL:INT64", true, L"0"},
    {L"ai_operator_instances", L"modified", L"$SQL:INT64", true, L"0"},
    {L"ai_operator_instances", L"next_execution_time", L"$SQL:INT64", true, L"0"},
    {L"ai_operator_instr_history", L"change_timestamp", L"$SQL:INT64", true, L"0"},
    {L"ai_tasks", L"last_execution_time", L"$SQL:INT64", true, L"0"},
    {L"ai_tasks", L"next_execution_time", L"$SQL:INT64", true, L"0"},
    {L"alarm_state_changes", L"change_time", L"$SQL:INT64", true, L"0"},
    {L"alarms", L"last_state_change_time", L"$SQL:INT64", true, L"0"},
    {L"alarms", L"rca_script_name", L"varchar(256)", false, nullptr},
    {L"auto_bind_target", L"flags", L"integer", true, L"0"},
    {L"business_service_downtime", L"from_timestamp", L"$SQL:INT64", true, L"0"},
    {L"business_service_downtime", L"to_timestamp", L"$SQL:INT64", true, L"0"},
    {L"certificate_action_log", L"serial", L"$SQL:INT64", true, L"0"},
    {L"connection_history", L"event_timestamp", L"$SQL:INT64", true, L"0"},
    {L"dc_tables", L"grace_period_start", L"$SQL:INT64", true, L"0"},
    {L"dc_tables", L"thresholds_disable_end_time", L"$SQL:INT64", true, L"0"},
    {L"downtime_log", L"end_time", L"$SQL:INT64", true, L"0"},
    {L"downtime_log", L"start_time", L"$SQL:INT64", true, L"0"},
    {L"event_policy", L"modification_time", L"integer", true, L"0"},
    {L"event_policy", L"rca_script_name", L"varchar(256)", false, nullptr},
    {L"idata", L"idata_timestamp", L"$SQL:INT64", true, L"0"},
    {L"incident_activity_log", L"timestamp", L"$SQL:INT64", true, L"0"},
    {L"incident_alarms", L"linked_time", L"$SQL:INT64", true, L"0"},
    {L"incident_comments", L"comment_text", L"$SQL:TEXT", false, nullptr},
    {L"incident_comments", L"creation_time", L"$SQL:INT64", true, L"0"},
    {L"incidents", L"assigned_user_id", L"integer", true, L"0"},
    {L"incidents", L"close_time", L"$SQL:INT64", true, L"0"},
    {L"incidents", L"closed_by_user", L"integer", true, L"0"},
    {L"incidents", L"creation_time", L"$SQL:INT64", true, L"0"},
    {L"incidents", L"last_change_time", L"$SQL:INT64", true, L"0"},
    {L"incidents", L"resolve_time", L"$SQL:INT64", true, L"0"},
    {L"incidents", L"resolved_by_user", L"integer", true, L"0"},
    {L"incidents", L"source_alarm_id", L"integer", true, L"0"},
    {L"incidents", L"title", L"varchar(255)", false, nullptr},
    {L"interfaces", L"mac_addr", L"varchar(24)", false, nullptr},
    {L"interfaces", L"peer_last_updated", L"$SQL:INT64", true, L"0"},
    {L"interfaces", L"state_before_maintenance", L"varchar(4000)", false, nullptr},
    {L"items", L"anomaly_profile_timestamp", L"$SQL:INT64", false, nullptr},
    {L"items", L"grace_period_start", L"$SQL:INT64", true, L"0"},
    {L"items", L"thresholds_disable_end_time", L"$SQL:INT64", true, L"0"},
    {L"maintenance_journal", L"creation_time", L"$SQL:INT64", true, L"0"},
    {L"maintenance_journal", L"modification_time", L"$SQL:INT64", true, L"0"},
    {L"mobile_devices", L"speed", L"$SQL:DOUBLE", true, L"-1", Conversion::NumberFromText},
    {L"nc_persistent_storage", L"entry_value", L"$SQL:TEXT", false, nullptr},
    {L"network_map_links", L"color_provider", L"varchar(4095)", false, nullptr},
    {L"nodes", L"agent_cert_mapping_data", L"varchar(4000)", false, nullptr},
    {L"nodes", L"agent_cert_mapping_method", L"integer", true, L"0", Conversion::DigitToInteger},
    {L"nodes", L"chassis_placement_config", L"$SQL:TEXT", false, nullptr},
    {L"nodes", L"decommission_time", L"$SQL:INT64", true, L"0"},
    {L"nodes", L"fail_time_agent", L"$SQL:INT64", true, L"0"},
    {L"nodes", L"fail_time_snmp", L"$SQL:INT64", true, L"0"},
    {L"nodes", L"fail_time_ssh", L"$SQL:INT64", true, L"0"},
    {L"nodes", L"snmp_context_engine_id", L"$SQL:BLOB", false, nullptr, Conversion::HexToBinary},
    {L"nodes", L"snmp_engine_id", L"$SQL:BLOB", false, nullptr, Conversion::HexToBinary},
    {L"nodes", L"vnc_password", L"$SQL:TEXT", false, nullptr},
    {L"notification_log", L"event_code", L"integer", true, L"0"},
    {L"notification_log", L"event_id", L"$SQL:INT64", true, L"0"},
    {L"notification_log", L"success", L"integer", true, L"0", Conversion::DigitToInteger},
    {L"object_access_snapshot", L"access_rights", L"$SQL:INT64", true, L"0"},
    {L"object_properties", L"creation_time", L"$SQL:INT64", true, L"0"},
    {L"object_properties", L"flags", L"$SQL:INT64", true, L"0"},
    {L"object_properties", L"state", L"$SQL:INT64", true, L"0"},
    {L"object_properties", L"state_before_maint", L"$SQL:INT64", true, L"0"},
    {L"package_deployment_jobs", L"completion_time", L"$SQL:INT64", true, L"0"},
    {L"package_deployment_jobs", L"creation_time", L"$SQL:INT64", true, L"0"},
    {L"package_deployment_jobs", L"execution_time", L"$SQL:INT64", true, L"0"},
    {L"package_deployment_log", L"completion_time", L"$SQL:INT64", true, L"0"},
    {L"package_deployment_log", L"execution_time", L"$SQL:INT64", true, L"0"},
    {L"physical_links", L"description", L"varchar(255)", true, L"''"},
    {L"pollable_objects", L"config_poll_timestamp", L"$SQL:INT64", true, L"0"},
    {L"pollable_objects", L"instance_poll_timestamp", L"$SQL:INT64", true, L"0"},
    {L"radios", L"bssid", L"varchar(12)", true, L"''"},
    {L"raw_dci_values", L"cache_timestamp", L"$SQL:INT64", true, L"0"},
    {L"raw_dci_values", L"last_poll_time", L"$SQL:INT64", true, L"0"},
    {L"sensors", L"mac_address", L"varchar(24)", false, nullptr},
    {L"software_inventory", L"install_date", L"$SQL:INT64", true, L"0"},
    {L"software_inventory", L"name", L"varchar(127)", false, nullptr},
    {L"software_inventory", L"version", L"varchar(63)", false, nullptr},
    {L"ssh_credentials", L"password", L"$SQL:TEXT", false, nullptr},
    {L"thresholds", L"state_before_maint", L"char(1)", true, L"'0'"},
    {L"tdata", L"tdata_timestamp", L"$SQL:INT64", true, L"0"},
    {L"user_agent_notifications", L"creation_time", L"$SQL:INT64", true, L"0"},
    {L"user_agent_notifications", L"end_time", L"$SQL:INT64", true, L"0"},
    {L"user_agent_notifications", L"start_time", L"$SQL:INT64", true, L"0"},
    {L"well_known_ports", L"port", L"integer", false, nullptr},
    {L"win_event_log", L"event_timestamp", L"$SQL:INT64", true, L"0"},
    {L"win_event_log", L"origin_timestamp", L"$SQL:INT64", true, L"0"},
};

// A table whose primary key is checked. Tables without an entry here keep whatever key they have.
struct FreshKey
{
   const wchar_t *table;
   // Compared as plain text with what LivePrimaryKey returns, so the names must be in key order,
   // in the catalogue's case, and joined by a comma without a space.
   const wchar_t *columns; // "" for none
};

const FreshKey s_freshKeys[] = {
    {L"address_lists", L""},
    {L"downtime_log", L""},
    {L"network_map_deleted_nodes", L"map_id,element_index"},
};

struct FreshIndex
{
   // The table must exist for the index to be touched; ReconcileIndex warns and moves on when it
   // does not.
   const wchar_t *table;
   const wchar_t *name;
   // Matched as text against LiveIndexColumns and also pasted into CREATE INDEX. A space after the
   // comma would still make a valid index, but one that never compares equal and so is rebuilt on
   // each run.
   const wchar_t *columns;
   const wchar_t *stepName; // the name older steps gave an index on the same columns, or null
};

// The entries with a stepName amount to a rename: idx_alarms_source_object_id is dropped and
// idx_alarms_source_object is created on the same source_object_id.
const FreshIndex s_freshIndexes[] = {
    {L"alarm_state_changes", L"idx_alarm_state_changes_alarm_id", L"alarm_id", L"idx_alarm_state_changes_by_id"},
    {L"alarms", L"idx_alarms_source_object", L"source_object_id", L"idx_alarms_source_object_id"},
    {L"package_deployment_log", L"idx_pkg_deploy_log_exec_time", L"execution_time", L"idx_pkglog_exec_time"},
    {L"alarms", L"idx_alarms_last_change_time", L"last_change_time", nullptr},
    {L"ap_common", L"idx_ap_common_owner", L"owner_id", nullptr},
    {L"auth_tokens", L"idx_auth_tokens_user_id", L"user_id", nullptr},
    {L"business_service_checks", L"idx_business_service_checks_service", L"service_id", nullptr},
    {L"business_service_downtime", L"idx_business_service_downtime_service", L"service_id", nullptr},
    {L"downtime_log", L"idx_downtime_log_object", L"object_id,downtime_tag", nullptr},
    {L"downtime_log", L"idx_downtime_log_start_time", L"start_time", nullptr},
    {L"ha_change_journal", L"idx_ha_change_journal_created", L"created_at", nullptr},
    {L"observation_point_hosts", L"idx_observation_point_hosts_node", L"node_id", nullptr},
    {L"observation_points", L"idx_observation_points_observer", L"observer_id", nullptr},
    {L"policy_cattr_actions", L"idx_policy_cattr_actions_rule", L"chain_id,rule_id", nullptr},
    {L"policy_pstorage_actions", L"idx_policy_pstorage_actions_rule", L"chain_id,rule_id", nullptr},
    {L"policy_timer_cancellation_list", L"idx_policy_timer_cancellation_rule", L"chain_id,rule_id", nullptr},
};

// Picks between the two dialects used here. Whatever is not SQLite takes the other branch, which
// is written for PostgreSQL and its catalogues.
bool IsSQLite()
{
   return g_dbSyntax == DB_SYNTAX_SQLITE;
}

using Rows = std::vector<std::vector<String>>;

// The rows of a catalogue query whose parameters are the names given; false when it fails.
bool SelectRows(const wchar_t *query, std::initializer_list<const wchar_t *> names, Rows *rows)
{
   // Names are bound as parameters and not pasted into the text, so both catalogue queries of a
   // pair must take the same names in the same order.
   db_statement_t *statement = DBPrepare(g_dbHandle, query);
   if (statement == nullptr)
      return false;
   // Parameter positions count from 1, in the order of the question marks in the query.
   int position = 1;
   for (const wchar_t *name : names)
      DBBind(statement, position++, DB_SQLTYPE_VARCHAR, name, DB_BIND_STATIC);
   db_result_t *result = DBSelectPrepared(statement);
   // Released before the result is tested, so the failing and the succeeding path both free it.
   // The rows are read from the result alone.
   DBFreeStatement(statement);
   if (result == nullptr)
      return false;
   // Rows are appended to what the caller passed, so callers hand in an empty vector. A query that
   // finds nothing still returns true, which keeps "no such object" apart from a failed query.
   for (int row = 0; row < DBGetNumRows(result); row++)
   {
      rows->emplace_back();
      for (int column = 0; column < DBGetNumColumns(result); column++)
         rows->back().push_back(DBGetFieldAsString(result, row, column));
   }
   DBFreeResult(result);
   return true;
}

// The first column of each row joined by commas; "?" when the query fails,
// which matches no form, so the change is tried and its failure reported.
String JoinedFirstColumn(const wchar_t *query, std::initializer_list<const wchar_t *> names)
{
   // No rows give an empty string, which callers read as "no key" or "no index". Two rows, map_id
   // and element_index, give "map_id,element_index", the same spelling the tables above use.
   Rows rows;
   if (!SelectRows(query, names, &rows))
      return String(L"?");
   StringBuffer text;
   // The separator depends on whether anything has been written yet, so the first name gets no
   // leading comma.
   for (const std::vector<String> &row : rows)
      text.append(text.isEmpty() ? L"" : L",").append(row[0]);
   return text;
}

// The column's type spelled as the creation script gives it on this engine,
// and whether it refuses NULL; an empty type when there is no such column.
struct LiveColumn
{
   // Lower case on both engines, to match TypeOnThisEngine. Test it for emptiness before relying
   // on notNull, which stays false when nothing was found.
   String type;
   bool notNull = false;
};

// SQLite reports the type as it was declared, so it just needs lowering. PostgreSQL keeps the
// length apart from the name, so 'character varying' with length 24 is put together as
// varchar(24); types such as bigint pass through unchanged. The column name notnull is quoted for
// SQLite because NOTNULL is also an operator there.
LiveColumn ReadLiveColumn(const wchar_t *table, const wchar_t *column)
{
   Rows rows;
   bool read = IsSQLite() ? SelectRows(L"SELECT lower(type),\"notnull\" FROM pragma_table_info(?) WHERE name=?", {table, column}, &rows)
                          : SelectRows(L"SELECT CASE WHEN data_type='character varying' THEN 'varchar(' || character_maximum_length || ')' "
                                       L"WHEN data_type='character' THEN 'char(' || character_maximum_length || ')' ELSE data_type END,"
                                       L"CASE is_nullable WHEN 'NO' THEN 1 ELSE 0 END FROM information_schema.columns "
                                       L"WHERE table_schema=current_schema() AND table_name=? AND column_name=?",
                                       {table, column}, &rows);
   LiveColumn live;
   if (read && !rows.empty())
   {
      // Both queries return the type first and the NOT NULL flag second as 1 or 0, so the result
      // is read in one way for either engine.
      live.type = rows[0][0];
      live.notNull = rows[0][1].equals(L"1");
   }
   return live;
}

// Gives the declared type in the form ReadLiveColumn reports, so the two can be compared as text.
// A type without a macro, such as varchar(24), comes out as it went in.
String TypeOnThisEngine(const wchar_t *declared)
{
   StringBuffer type(declared);
   ReplaceTypeMacros(type, true);
   return String(type).toLowercase();
}

// Builds an SQL expression over the old column that yields the new value. Each expression tests
// the text before casting it, because PostgreSQL fails the whole statement on text it cannot cast,
// while SQLite silently casts such text to 0.
String ConversionOf(const FreshColumn &c)
{
   switch (c.conversion)
   {
      // Both patterns accept exactly one digit once blanks are trimmed: ' 1 ' becomes 1, while '',
      // 'Y' and '12' become 0. NULL also falls to the ELSE branch, since a test on NULL is not
      // true.
      case Conversion::DigitToInteger:
         return IsSQLite() ? String::format(L"CASE WHEN trim(%ls) GLOB '[0-9]' THEN CAST(trim(%ls) AS integer) ELSE 0 END", c.column, c.column)
                           : String::format(L"CASE WHEN btrim(%ls) ~ '^[0-9]$' THEN CAST(btrim(%ls) AS integer) ELSE 0 END", c.column, c.column);
      // On SQLite the first GLOB asks for at least one digit and the second refuses characters
      // other than digits, minus and point. '12.5' becomes 12.5 on either engine; 'n/a', '-' and
      // an empty string become -1.
      case Conversion::NumberFromText:
         return IsSQLite() ? String::format(L"CASE WHEN trim(%ls) GLOB '*[0-9]*' AND trim(%ls) NOT GLOB '*[^-0-9.]*' THEN "
                                            L"CAST(trim(%ls) AS REAL) ELSE -1 END",
                                            c.column, c.column, c.column)
                           : String::format(L"CASE WHEN btrim(%ls) ~ '^-?[0-9]+([.][0-9]+)?$' THEN CAST(btrim(%ls) AS double precision) "
                                            L"ELSE -1 END",
                                            c.column, c.column);
      // The pattern asks for one or more whole pairs of digits, so decode is not handed text it
      // would reject: '0a1b' becomes two bytes, while '0a1' and an empty string become NULL.
      case Conversion::HexToBinary:
         // SQLite has no hexadecimal decoding before 3.41: its values are decoded row by row afterwards.
         return IsSQLite() ? String()
                           : String::format(L"CASE WHEN %ls ~ '^([0-9A-Fa-f]{2})+$' THEN decode(%ls,'hex') ELSE NULL END", c.column, c.column);
      default:
         return String();
   }
}

// Replaces each hexadecimal text in the column with its bytes, addressing rows by rowid so the
// table's own key does not matter. It stops at the first failed update and returns false.
bool DecodeHexTextRows(const wchar_t *table, const wchar_t *column)
{
   // Values already stored as blobs, and NULL, have another typeof and are passed over, so running
   // this again does not decode a value twice.
   db_result_t *rows = SQLSelect(String::format(L"SELECT rowid,%ls FROM %ls WHERE typeof(%ls)='text'", column, table, column));
   if (rows == nullptr)
      return false;
   db_statement_t *update = DBPrepare(g_dbHandle, String::format(L"UPDATE %ls SET %ls=? WHERE rowid=?", table, column));
   bool success = (update != nullptr);
   for (int row = 0; success && (row < DBGetNumRows(rows)); row++)
   {
      String text = DBGetFieldAsString(rows, row, 1);
      // One byte more than needed, so the buffer is not empty even for empty text. '0a1b' has four
      // characters and gets three bytes.
      std::vector<uint8_t> bytes(text.length() / 2 + 1);
      size_t length = StrToBinW(text, bytes.data(), bytes.size());
      // The length tests reject empty text and odd lengths, and the count must come to two
      // characters per byte. The digit test on each character means the decision does not rest on
      // how StrToBinW treats other characters.
      bool isHex = (text.length() > 0) && (text.length() % 2 == 0) && (length * 2 == text.length()) &&
                   std::all_of(text.cstr(), text.cstr() + text.length(), iswxdigit);
      if (isHex)
         DBBind(update, 1, DB_SQLTYPE_TEXT, bytes.data(), length, DB_BIND_STATIC);
      else
         DBBind(update, 1, DB_SQLTYPE_TEXT, static_cast<const wchar_t *>(nullptr), DB_BIND_STATIC);
      // The bytes bound above belong to this pass of the loop and are bound as static, so the
      // statement has to be executed before the pass ends.
      DBBind(update, 2, DB_SQLTYPE_BIGINT, DBGetFieldInt64(rows, row, 0));
      success = SQLExecute(update);
   }
   // Reached on success and failure alike, with update null when preparing failed; the selected
   // rows are released in both cases.
   if (update != nullptr)
      DBFreeStatement(update);
   DBFreeResult(rows);
   return success;
}

// Lists the key columns in key order, which can differ from their order in the table. In SQLite pk
// is the position within the key, counted from 1, and 0 outside it; in PostgreSQL the ordinality
// of indkey gives the same order. A table without a key gives an empty string.
String LivePrimaryKey(const wchar_t *table)
{
   return IsSQLite() ? JoinedFirstColumn(L"SELECT name FROM pragma_table_info(?) WHERE pk>0 ORDER BY pk", {table})
                  : JoinedFirstColumn(L"SELECT a.attname FROM pg_index x JOIN pg_class t ON t.oid=x.indrelid "
                                L"JOIN pg_namespace n ON n.oid=t.relnamespace JOIN LATERAL unnest(x.indkey) WITH ORDINALITY k(attnum,ord) ON true "
                                L"JOIN pg_attribute a ON a.attrelid=t.oid AND a.attnum=k.attnum "
                                L"WHERE n.nspname=current_schema() AND t.relname=? AND x.indisprimary ORDER BY k.ord",
                                {table});
}

// Finds the index by name alone, not by table, and lists its columns in index order. An empty
// string means that no index has this name, which DropIndexIfPresent relies on.
String LiveIndexColumns(const wchar_t *index)
{
   return IsSQLite() ? JoinedFirstColumn(L"SELECT i.name FROM sqlite_master m JOIN pragma_index_info(m.name) i WHERE m.type='index' AND m.name=? "
                                L"ORDER BY i.seqno",
                                {index})
                  : JoinedFirstColumn(L"SELECT a.attname FROM pg_index x JOIN pg_class i ON i.oid=x.indexrelid "
                                L"JOIN pg_namespace n ON n.oid=i.relnamespace JOIN LATERAL unnest(x.indkey) WITH ORDINALITY k(attnum,ord) ON true "
                                L"JOIN pg_attribute a ON a.attrelid=x.indrelid AND a.attnum=k.attnum "
                                L"WHERE n.nspname=current_schema() AND i.relname=? ORDER BY k.ord",
                                {index});
}

// What one table needs: the columns to change and, when it differs, its key.
struct TableChange
{
   // Filled in step with columns: entry n of both lists describes the same column. This list is
   // what DBAlterTable receives.
   std::vector<DBColumnForm> forms;
   // Points into s_freshColumns, which is static, so the pointers stay valid. Kept beside the
   // forms because the fill literal and the conversion kind are needed before and after the
   // alteration.
   std::vector<const FreshColumn *> columns;
   // Null and empty differ: nullptr means the key needs no change, L"" means the table is to have
   // no primary key.
   const wchar_t *key = nullptr;
};

// TimescaleDB keeps some times as timestamps, which have no 2038 to mend.
bool KeepsItsOwnType(const LiveColumn &live)
{
   // The prefix covers both PostgreSQL spellings, with and without time zone. A column that
   // matches is skipped entirely, so its nullability is left alone too.
   return live.type.startsWith(L"timestamp");
}

// Compares one column with its declaration and queues it when type or nullability differs. Nothing
// is altered here; ApplyTableChange does that once the whole table has been looked at.
void AddColumnChange(const FreshColumn &c, TableChange *change)
{
   LiveColumn live = ReadLiveColumn(c.table, c.column);
   // A missing column is reported but does not fail the step. Returning here also keeps it out of
   // the fill and alter statements, which would fail on an unknown name.
   if (live.type.isEmpty())
   {
      WriteToTerminalEx(L"\033[33;1mWARNING:\033[0m Column %ls.%ls is missing and is left so\n", c.table, c.column);
      return;
   }
   String type = TypeOnThisEngine(c.type);
   // Both type and nullability must match for the column to be left alone, which is what makes a
   // second run over a finished table do nothing.
   if (KeepsItsOwnType(live) || (live.type.equals(type) && (live.notNull == c.notNull)))
      return;
   // With the type already right, the conversion is left empty: the expressions expect text, and
   // PostgreSQL has no btrim for an integer, so a column lacking just NOT NULL would otherwise
   // fail.
   change->forms.push_back(DBColumnForm{c.column, type, c.notNull, live.type.equals(type) ? String() : ConversionOf(c)});
   change->columns.push_back(&c);
}

// Runs while the column still has its old type, so the literal is stored in that type and
// converted along with the other values. Columns that may hold NULL keep it, and true is returned
// without a statement.
bool FillNulls(const FreshColumn &c)
{
   return !c.notNull || (c.fill == nullptr) ||
          RunUnderSavepoint(String::format(L"UPDATE %ls SET %ls=%ls WHERE %ls IS NULL", c.table, c.column, c.fill, c.column));
}

// Carries out a table's change in a fixed order: fill NULLs, alter, then decode hexadecimal text
// on SQLite. It stops at the first failure and returns false.
bool ApplyTableChange(const wchar_t *table, const TableChange &change)
{
   // A table that already has the right form is passed over without a message.
   if (change.forms.empty() && (change.key == nullptr))
      return true;
   WriteToTerminalEx(L"Giving table \033[1m%ls\033[0m the form of a new database\n", table);
   // Has to come before the alteration, because a column that still holds NULL cannot be made NOT
   // NULL.
   for (const FreshColumn *c : change.columns)
   {
      if (!FillNulls(*c))
         return false;
   }
   // The columns and the key go in one call. For address_lists that is the type of comments
   // together with the removal of the primary key.
   if (!RunUnderSavepoint([&] { return DBAlterTable(g_dbHandle, table, change.forms, change.key); }))
      return false;
   // On SQLite ConversionOf gave no expression for these columns, so their values are still
   // hexadecimal text after the alteration and are decoded now.
   for (const FreshColumn *c : change.columns)
   {
      if ((c->conversion == Conversion::HexToBinary) && IsSQLite() && !RunUnderSavepoint([c] { return DecodeHexTextRows(c->table, c->column); }))
         return false;
   }
   return true;
}

// Returns the key to set, or nullptr both when the table is not listed and when its key is already
// right. A failed catalogue query reads as "?", which equals no entry, not even the empty one, so
// the key change is then attempted.
const wchar_t *KeyChangeOf(const wchar_t *table)
{
   for (const FreshKey &k : s_freshKeys)
   {
      if (!wcscmp(k.table, table))
         return LivePrimaryKey(table).equals(k.columns) ? nullptr : k.columns;
   }
   return nullptr;
}

// Visits each table once, gathering its column changes and its key change before applying them
// together.
bool ReconcileTables()
{
   std::vector<const wchar_t *> tables;
   // Compares with the last name added and no further, so it depends on s_freshColumns keeping the
   // rows of a table together. A new row belongs next to the others of its table.
   for (const FreshColumn &c : s_freshColumns)
      if (tables.empty() || wcscmp(tables.back(), c.table))
         tables.push_back(c.table);
   // Adds tables that have a key to check but no listed column, such as network_map_deleted_nodes.
   // downtime_log is in both lists and is not added again.
   for (const FreshKey &k : s_freshKeys)
      if (std::none_of(tables.begin(), tables.end(), [&k](const wchar_t *t) { return !wcscmp(t, k.table); }))
         tables.push_back(k.table);
   for (const wchar_t *table : tables)
   {
      TableChange change;
      for (const FreshColumn &c : s_freshColumns)
         if (!wcscmp(c.table, table))
            AddColumnChange(c, &change);
      change.key = KeyChangeOf(table);
      // With g_ignoreErrors set, a failed table is passed over and the next one is still tried.
      if (!ApplyTableChange(table, change) && !g_ignoreErrors)
         return false;
   }
   return true;
}

// An absent index counts as success. When the lookup itself fails it returns "?", which is not
// empty, so the drop is attempted and its outcome decides.
bool DropIndexIfPresent(const wchar_t *table, const wchar_t *index)
{
   return LiveIndexColumns(index).isEmpty() || RunUnderSavepoint([=] { return DBDropIndex(g_dbHandle, table, index); });
}

// Leaves one index with the given name on the given columns, removing the one under the older name
// first.
bool ReconcileIndex(const FreshIndex &index)
{
   // Anything but 1 counts as missing. It warns and returns true, so one absent table does not
   // stop the upgrade.
   if (DBIsTableExist(g_dbHandle, index.table) != 1)
   {
      WriteToTerminalEx(L"\033[33;1mWARNING:\033[0m Table %ls is missing, index %ls is not created\n", index.table, index.name);
      return true;
   }
   // Dropped even when the new index already exists, so the table does not carry two indexes on
   // the same columns.
   if ((index.stepName != nullptr) && !DropIndexIfPresent(index.table, index.stepName))
      return false;
   // Column order counts: an index on rule_id,chain_id does not match chain_id,rule_id and is
   // built anew.
   if (LiveIndexColumns(index.name).equals(index.columns))
      return true;
   // An index of this name on other columns has to go first, or CREATE INDEX would fail on the
   // name already in use.
   return DropIndexIfPresent(index.table, index.name) &&
          RunUnderSavepoint(String::format(L"CREATE INDEX %ls ON %ls(%ls)", index.name, index.table, index.columns));
}
} // namespace

// Tables come before indexes, so that an index such as the one on downtime_log.start_time is
// checked or built on the column in its final type. When a step fails and errors are not ignored,
// the function returns before minor version 65 is recorded; a later run then finds the finished
// tables matching and goes on with the rest.
bool UpgradeFrom70_64To70_65()
{
   if (!ReconcileTables())
      return false;
   for (const FreshIndex &index : s_freshIndexes)
   {
      if (!ReconcileIndex(index) && !g_ignoreErrors)
         return false;
   }
   return RecordStepMinor(65);
}
