// Steps 70.31 to 70.64 of major version 70: DCI summary table access lists,
// the racks' data tables, facilities and rooms, AI operator checks and the
// shared AI memory, rule chains, user profiles, device configuration
// backups, the back-ports of major 62's levels 42 to 47, the rebuild of
// the TimescaleDB aggregates outside a transaction, the age at which the
// data writers commit, and times in 64-bit columns.
#include "../dbmgr.h"
#include "major-62-steps.h"
#include "major-70-steps.h"
#include "shared-routines.h"
#include "step-helpers.h"
#include <ovdbmgr.h>
#include <ovterminal.h>
#include <ctime>
#include <memory>

namespace
{
// The name pattern and the creator function must belong to the same kind of table, since nothing
// here ties them together. With L"idata_%u" and id 42 the name tested is idata_42, while create
// receives only the number 42 and builds the name by itself.
bool CreateMissingDataTable(const wchar_t *format, uint32_t id, bool (*create)(db_handle_t *, uint32_t))
{
   String name = String::format(format, id);
   // Only the answer 1 counts as "exists". Every other result goes on to creation, so a lookup
   // that gives no clear answer shows up as a failed creation and is not passed over as a table
   // already in place.
   if (DBIsTableExist(g_dbHandle, name.cstr()) == 1)
      return true;
   WriteToTerminalEx(L"Creating missing table \33[1m%ls\33[0m...\n", name.cstr());
   return RunUnderSavepoint([create, id] { return create(g_dbHandle, id); });
}

// A policy table and the comma-separated columns of the primary key it gets once chain_id has been
// added. Both strings are pasted into SQL unquoted, so they must stay plain identifiers from this
// file.
struct ChainKey
{
   const wchar_t *table;
   const wchar_t *primaryKey;
};
// Each new key starts with chain_id, so the same rule_id can occur in several chains. The
// alarm_category_map entry names rule_id, a column that exists only after the step to 70.36 has
// renamed alarm_id, so that rename has to come before this list is used.
const ChainKey s_chainKeys[] = {
    {L"event_policy", L"chain_id,rule_id"},
    {L"policy_source_list", L"chain_id,rule_id,object_id,exclusion"},
    {L"policy_event_list", L"chain_id,rule_id,event_code"},
    {L"policy_time_frame_list", L"chain_id,rule_id,time_frame_id"},
    {L"policy_action_list", L"chain_id,record_id,rule_id"},
    {L"policy_timer_cancellation_list", L"chain_id,rule_id,timer_key"},
    {L"policy_pstorage_actions", L"chain_id,rule_id,ps_key,action"},
    {L"policy_cattr_actions", L"chain_id,rule_id,attribute_name,action"},
    {L"alarm_category_map", L"chain_id,rule_id,category_id"},
};

// Every existing rule and its lists join the main chain 0.
bool AddChainToPolicyTable(const ChainKey &k)
{
   // The order is fixed. The old key goes first because the table can hold only one primary key,
   // and chain_id is added nullable because existing rows have no value for it yet. The UPDATE
   // fills it with 0, and only then can it become not null, which a primary key column has to be.
   // The && chain stops at the first part that reports failure, so the new key is never tried on a
   // column that was not prepared.
   return RunUnderSavepoint([&k] { return DBDropPrimaryKey(g_dbHandle, k.table); }) &&
          RunUnderSavepoint([&k] { return SQLQueryFormatted(L"ALTER TABLE %ls ADD chain_id integer", k.table); }) &&
          RunUnderSavepoint([&k] { return SQLQueryFormatted(L"UPDATE %ls SET chain_id=0", k.table); }) &&
          SetStepNotNull(k.table, L"chain_id") && RunUnderSavepoint([&k] { return DBAddPrimaryKey(g_dbHandle, k.table, k.primaryKey); });
}

using HeapText = std::unique_ptr<wchar_t, decltype(&MemFree)>;

// True only when every row went in. Under -X a failed row does not end the
// copy, so the other rows still go in; the caller keeps the source table
// unless all of them did.
bool CopyObjectAiDataToMemory()
{
   db_result_t *rows = SelectForStep(L"SELECT object_id,data_key,data_value FROM object_ai_data");
   if (rows == nullptr)
      return false;
   // An empty object_ai_data leaves allCopied true without preparing any statement, so the caller
   // treats it as fully copied and goes on to drop it.
   int count = DBGetNumRows(rows);
   bool allCopied = true;
   if (count > 0)
   {
      db_statement_t *insert = PrepareForStep(
          L"INSERT INTO ai_memory (id,scope_type,scope_id,title,content,created_by,source_user_id,source_type,source_id,created_at,"
          L"updated_at,locked,pending) VALUES (?,'2',?,?,?,'M',0,'C',0,?,?,'0','0')",
          count > 1);
      // A failed prepare has to count as a failed copy; otherwise the caller would drop the source
      // table with nothing copied. The loop tests insert separately because under -X a false
      // allCopied alone would not keep it from running with a null statement.
      allCopied = (insert != nullptr);
      // Read once before the loop, so all copied entries share one creation and update time.
      uint32_t now = static_cast<uint32_t>(time(nullptr));
      // Without -X the first failed row ends the loop through allCopied. With -X the loop goes on,
      // but allCopied is never set back to true: if the fourth of ten rows fails, the other six
      // are still tried and the result is false.
      for (int row = 0; (insert != nullptr) && (row < count) && (allCopied || g_ignoreErrors); row++)
      {
         // With no buffer given, DBGetField returns a heap string the caller owns, and HeapText
         // frees it at the end of each pass. Both strings are bound as static, so the statement
         // must not free them, and they have to live until ExecuteForStep has run. Moving these
         // declarations into a narrower block would leave the bindings pointing at freed memory.
         HeapText key(DBGetField(rows, row, 1, nullptr, 0), MemFree);
         HeapText value(DBGetField(rows, row, 2, nullptr, 0), MemFree);
         // The ids are numbered by position: row 0 becomes id 1, row 1 becomes id 2. This works
         // because the caller has just created ai_memory. A row that fails under -X leaves a gap
         // in the numbers and does not shift the later ones.
         DBBind(insert, 1, DB_SQLTYPE_INTEGER, static_cast<uint32_t>(row + 1));
         DBBind(insert, 2, DB_SQLTYPE_INTEGER, DBGetFieldUInt32(rows, row, 0));
         DBBind(insert, 3, DB_SQLTYPE_VARCHAR, key.get(), DB_BIND_STATIC);
         DBBind(insert, 4, DB_SQLTYPE_TEXT, value.get(), DB_BIND_STATIC);
         DBBind(insert, 5, DB_SQLTYPE_INTEGER, now);
         DBBind(insert, 6, DB_SQLTYPE_INTEGER, now);
         if (!ExecuteForStep(insert))
            allCopied = false;
      }
      if (insert != nullptr)
         DBFreeStatement(insert);
   }
   DBFreeResult(rows);
   return allCopied;
}

// Zero is returned both when there is no such user and when the query failed, so the caller has to
// look at *failed to tell the two apart. The flag is written on every path.
uint32_t AiOperatorUserId(bool *failed)
{
   db_result_t *result = SelectForStep(L"SELECT id FROM users WHERE name='ai-operator'");
   *failed = (result == nullptr);
   if (result == nullptr)
      return 0;
   uint32_t id = (DBGetNumRows(result) > 0) ? DBGetFieldUInt32(result, 0, 0) : 0;
   DBFreeResult(result);
   return id;
}

// A user attribute ".name" becomes the profile variable "name" of that user, replacing one there.
bool MoveAttributeToProfile(db_result_t *rows, int row, db_statement_t *remove, db_statement_t *insert)
{
   uint32_t userId = DBGetFieldUInt32(rows, row, 0);
   wchar_t name[128];
   DBGetField(rows, row, 1, name, 128);
   HeapText value(DBGetField(rows, row, 2, nullptr, 0), MemFree);
   // Skips the leading dot, so ".theme" is stored as "theme". The test for an empty name keeps the
   // pointer inside the buffer: name + 1 would otherwise step past the terminator and read
   // whatever follows it.
   const wchar_t *variable = (name[0] != 0) ? name + 1 : name;
   DBBind(remove, 1, DB_SQLTYPE_INTEGER, userId);
   DBBind(remove, 2, DB_SQLTYPE_VARCHAR, variable, DB_BIND_STATIC);
   DBBind(insert, 1, DB_SQLTYPE_INTEGER, userId);
   DBBind(insert, 2, DB_SQLTYPE_VARCHAR, variable, DB_BIND_STATIC);
   DBBind(insert, 3, DB_SQLTYPE_TEXT, (value != nullptr) ? value.get() : L"", DB_BIND_STATIC);
   // The delete has to come first, because user_profiles has the primary key (user_id,var_name)
   // and an existing variable of that name would make the insert fail. If the delete fails the
   // insert is not tried, and the row counts as not moved. The name buffer and value are bound as
   // static, so both statements must run before this function returns.
   return ExecuteForStep(remove) && ExecuteForStep(insert);
}

// True only when every attribute was moved. Under -X a failed row does not
// end the move; the caller then keeps the attributes, so none is lost.
bool MoveUserAttributesToProfiles()
{
   db_result_t *rows = SelectForStep(L"SELECT a.object_id,a.attr_name,a.attr_value FROM userdb_custom_attributes a "
                                     L"INNER JOIN users u ON u.id=a.object_id WHERE a.attr_name LIKE '.%'");
   if (rows == nullptr)
      return false;
   int count = DBGetNumRows(rows);
   bool allMoved = true;
   if (count > 0)
   {
      db_statement_t *remove = PrepareForStep(L"DELETE FROM user_profiles WHERE user_id=? AND var_name=?", count > 1);
      db_statement_t *insert = PrepareForStep(L"INSERT INTO user_profiles (user_id,var_name,var_value) VALUES (?,?,?)", count > 1);
      allMoved = (remove != nullptr) && (insert != nullptr);
      // Keeps the outcome of the two prepares apart from allMoved, which turns false as soon as a
      // row fails. Under -X the loop may go on after a failed row, but it must never start when
      // either statement is null.
      bool prepared = allMoved;
      for (int row = 0; prepared && (row < count) && (allMoved || g_ignoreErrors); row++)
      {
         if (!MoveAttributeToProfile(rows, row, remove, insert))
            allMoved = false;
      }
      // One prepare can succeed while the other fails, so each statement is tested and freed on
      // its own.
      if (remove != nullptr)
         DBFreeStatement(remove);
      if (insert != nullptr)
         DBFreeStatement(insert);
   }
   DBFreeResult(rows);
   return allMoved;
}

// Brings device_configs to one layout from two starting points: a table that is already there is
// extended in place and keeps its rows, otherwise the table is created with its indexes. Both ways
// end with last_check_time as a not null column.
bool UpgradeDeviceConfigs()
{
   if (DBIsTableExist(g_dbHandle, L"device_configs") == 1)
   {
      // An absent version entry reads as 0. At 0 or 1 the column last_check_time is added and
      // filled from backup_time, so a backup taken at 1700000000 counts as last checked at that
      // moment. From 2 upwards the column is taken to be there already, and adding it again would
      // fail.
      if ((DBMgrMetaDataReadInt32(L"CfgbackupSchemaVersion", 0) <= 1) &&
          (!RunStepQuery(L"ALTER TABLE device_configs ADD last_check_time integer") ||
           !RunStepQuery(L"UPDATE device_configs SET last_check_time=backup_time")))
         return false;
      // Runs for every version of an existing table, whether or not the column was just added. The
      // version entry is deleted last, so it is still there to be read if the not null change
      // stops the step.
      return SetStepNotNull(L"device_configs", L"last_check_time") &&
             RunStepQuery(L"DELETE FROM metadata WHERE var_name='CfgbackupSchemaVersion'");
   }
   // The $SQL: words are not SQL. They mark column types whose names differ between databases and
   // have to be replaced before the statement is sent, so such text must go through the step
   // helpers and not straight to the driver.
   return CreateStepTable(L"CREATE TABLE device_configs (id $SQL:INT64 not null, node_id integer not null, backup_time integer not null, "
                          L"last_check_time integer not null, running_config $SQL:TEXT null, running_config_hash varchar(64) null, "
                          L"startup_config $SQL:TEXT null, startup_config_hash varchar(64) null, PRIMARY KEY(id))") &&
          RunStepQuery(L"CREATE INDEX idx_device_configs_node ON device_configs(node_id)") &&
          RunStepQuery(L"CREATE INDEX idx_device_configs_time ON device_configs(backup_time)");
}

bool ReplaceAssetEventDescription(const wchar_t *guid, const String &description)
{
   // The two values are treated differently. DBPrepareString supplies the quotes and escaping for
   // the description, so its %ls stands bare; adding quotes around it would break the statement.
   // The guid is put between quotes as it is, so pass only constant GUIDs.
   String query = String::format(L"UPDATE event_cfg SET description=%ls WHERE guid='%ls'",
                                 DBPrepareString(g_dbHandle, description.cstr()).cstr(), guid);
   return RunStepQuery(query.cstr());
}
bool MoveProfilesAndReach70_53()
{
   // The result is kept because it is needed twice: it stops the step when errors are not ignored,
   // and it decides whether the source rows may be deleted. The delete must follow the move, as it
   // removes the only other copy of the values.
   bool allMoved = MoveUserAttributesToProfiles();
   if (!allMoved && !g_ignoreErrors)
      return false;
   // Under -X attributes that were not moved stay where they are, so they are not lost.
   return (!allMoved || RunStepQuery(L"DELETE FROM userdb_custom_attributes WHERE attr_name LIKE '.%'")) && RecordStepMinor(53);
}

} // namespace

// Like the steps after it, this one records its new minor version as its last act. Because of the
// && chain, a part that returns false ends the step before that, so the recorded version never
// gets ahead of the work. Every helper in the chain therefore has to return true for an error that
// -X allows to be passed over.
bool UpgradeFrom70_31To70_32()
{
   // The INSERT gives each summary table that exists at this moment one access row, for user id
   // 1073741824. With table ids 3 and 7 the result is (3,1073741824) and (7,1073741824).
   return CreateStepTable(
              L"CREATE TABLE dci_summary_table_acl (table_id integer not null, user_id integer not null, PRIMARY KEY(table_id,user_id))") &&
          RunStepQuery(L"INSERT INTO dci_summary_table_acl (table_id,user_id) SELECT id,1073741824 FROM dci_summary_tables") &&
          RecordStepMinor(32);
}

bool UpgradeFrom70_32To70_33()
{
   // The per-object tables matter only when SingleTablePerfData is 0, which is also the value
   // taken when the entry is absent. Otherwise the step just records its version.
   if (DBMgrMetaDataReadInt32(L"SingleTablePerfData", 0) == 0)
   {
      // Without the list of racks no table could be checked, so its failure stops the step even under -X.
      db_result_t *racks = SelectForStep(L"SELECT id FROM racks");
      if (racks == nullptr)
         return false;
      // The ids are copied out and the result freed before any table is created, so no result set
      // is open while the schema changes.
      std::vector<uint32_t> ids;
      for (int row = 0; row < DBGetNumRows(racks); row++)
         ids.push_back(DBGetFieldUInt32(racks, row, 0));
      DBFreeResult(racks);
      for (uint32_t id : ids)
      {
         if (!CreateMissingDataTable(L"idata_%u", id, CreateIDataTable) || !CreateMissingDataTable(L"tdata_%u", id, CreateTDataTable))
            return false;
      }
   }
   return RecordStepMinor(33);
}

bool UpgradeFrom70_33To70_34()
{
   // Facilities get only their table here. Their two auto-bind and auto-apply variables are
   // created by the step to 70.40, while those of the other object types come at once.
   return CreateStepTable(L"CREATE TABLE facilities (id integer not null, settlement_lag integer not null, provider_id varchar(63) null, "
                          L"PRIMARY KEY(id))") &&
          CreateStepTable(L"CREATE TABLE power_domains (id integer not null, domain_type integer not null, feed_tag varchar(15) null, "
                          L"rated_power integer not null, PRIMARY KEY(id))") &&
          CreateStepTable(L"CREATE TABLE cooling_zones (id integer not null, zone_type integer not null, rated_capacity integer not null, "
                          L"PRIMARY KEY(id))") &&
          CreateStepVariables(
              {{L"Objects.CoolingZones.ContainerAutoBind", L"0", 'B', nullptr, false,
                L"Enable/disable container auto binding for cooling zones."},
               {L"Objects.CoolingZones.TemplateAutoApply", L"0", 'B', nullptr, false,
                L"Enable/disable template auto apply for cooling zones."},
               {L"Objects.PowerDomains.ContainerAutoBind", L"0", 'B', nullptr, false,
                L"Enable/disable container auto binding for power domains."},
               {L"Objects.PowerDomains.TemplateAutoApply", L"0", 'B', nullptr, false,
                L"Enable/disable template auto apply for power domains."},
               {L"Objects.Racks.ContainerAutoBind", L"0", 'B', nullptr, false, L"Enable/disable container auto binding for racks."},
               {L"Objects.Racks.TemplateAutoApply", L"0", 'B', nullptr, false, L"Enable/disable template auto apply for racks."}}) &&
          RecordStepMinor(34);
}

bool UpgradeFrom70_34To70_35()
{
   // An added column starts out null in the rows already there, so instructions_locked is filled
   // with '0' before it is made not null. The same add, fill, restrict order is used wherever
   // these steps add a required column; in another order the restriction fails on any table that
   // has rows.
   return RunStepQuery(L"ALTER TABLE ai_operator_instances ADD instructions $SQL:TEXT null") &&
          RunStepQuery(L"ALTER TABLE ai_operator_instances ADD instructions_locked char(1)") &&
          RunStepQuery(L"UPDATE ai_operator_instances SET instructions_locked='0'") &&
          SetStepNotNull(L"ai_operator_instances", L"instructions_locked") &&
          CreateStepTable(
              L"CREATE TABLE ai_operator_checks (id integer not null, instance_id integer not null, name varchar(63) not null, "
              L"description varchar(255) null, enabled char(1) not null, locked char(1) not null, created_by char(1) not null, "
              L"source $SQL:TEXT null, check_interval integer not null, object_id integer not null, check_action char(1) not null, "
              L"cooldown integer not null, renotify_interval integer not null, last_run integer not null, last_verdict char(1) not null, "
              L"last_fire integer not null, last_payload $SQL:TEXT null, consecutive_errors integer not null, run_count integer not null, "
              L"created integer not null, modified integer not null, PRIMARY KEY(id))") &&
          RunStepQuery(L"CREATE INDEX idx_ai_op_checks_instance_id ON ai_operator_checks(instance_id)") &&
          CreateStepTable(
              L"CREATE TABLE ai_operator_instr_history (record_id $SQL:INT64 not null, instance_id integer not null, "
              L"iteration integer not null, change_timestamp integer not null, previous_text $SQL:TEXT null, PRIMARY KEY(record_id))") &&
          RunStepQuery(L"CREATE INDEX idx_ai_op_instr_hist_inst_id ON ai_operator_instr_history(instance_id)") &&
          CreateStepVariables(
              {{L"AIOperator.Checks.ExecutionTimeLimit", L"10", 'I', L"seconds", false,
                L"Maximum execution time for a single run of an AI operator standing check script."},
               {L"AIOperator.Checks.MaxConsecutiveErrors", L"5", 'I', nullptr, false,
                L"Number of consecutive script errors after which an AI operator standing check is automatically disabled."},
               {L"AIOperator.Checks.MaxPerInstance", L"32", 'I', nullptr, false,
                L"Maximum number of standing checks per AI operator instance."},
               {L"AIOperator.Instructions.HistoryDepth", L"20", 'I', nullptr, false,
                L"Number of standing instructions history records kept per AI operator instance."},
               {L"AIOperator.Instructions.MaxSize", L"8192", 'I', L"characters", false,
                L"Maximum size of AI operator standing instructions text. Longer text returned by the model is truncated."}}) &&
          RecordStepMinor(35);
}

// Chain access rights are 64-bit like the object access rights, as the server writes them.
bool UpgradeFrom70_35To70_36()
{
   // The main chain's row uses id 0, the same value AddChainToPolicyTable writes into each policy
   // table, so existing rules point to a chain that exists. The column rename closes this group
   // because the loop below builds a key on alarm_category_map from the new name.
   if (!CreateStepTable(
           L"CREATE TABLE event_policy_chain (chain_id integer not null, chain_guid varchar(36) not null, name varchar(63) not null, "
           L"description varchar(255) null, PRIMARY KEY(chain_id))") ||
       !CreateStepTable(
           L"CREATE TABLE policy_chain_call_list (chain_id integer not null, rule_id integer not null, target_chain_id integer not null, "
           L"sequence_number integer not null, PRIMARY KEY(chain_id,rule_id,sequence_number))") ||
       !CreateStepTable(
           L"CREATE TABLE policy_chain_acl (chain_id integer not null, user_id integer not null, access_rights $SQL:INT64 not null, "
           L"PRIMARY KEY(chain_id,user_id))") ||
       !RunStepQuery(L"INSERT INTO event_policy_chain (chain_id,chain_guid,name,description) "
                     L"VALUES (0,'a7f4c1e2-3b8d-4f6a-9c5e-1d2b3a4c5e6f','Main','Main rule chain')") ||
       !RunUnderSavepoint([] { return DBRenameColumn(g_dbHandle, L"alarm_category_map", L"alarm_id", L"rule_id"); }))
      return false;
   for (const ChainKey &k : s_chainKeys)
   {
      if (!AddChainToPolicyTable(k))
         return false;
   }
   // The order of the parameter list carries meaning, because the message refers to parameters by
   // position: %1 is the calling chain, %2 the target chain and %3 the rule number. Moving an
   // entry in the list means renumbering the message as well.
   return CreateStepEventTemplate(
              186, L"SYS_EPP_CHAIN_LOOP", 1, L"c3e1b9d4-6f2a-4b8c-a7e5-9d0f1a2b3c4d",
              L"Event processing rule chain loop detected (chain \"%2\" called from rule %3 in chain \"%1\" is already active)",
              EventDescription(
                  L"Generated when the event processing policy detects a loop while entering rule chains during event processing.\r\n"
                  L"The chain that would be reentered is skipped to break the loop. The event is generated at most once per day "
                  L"for each calling rule.",
                  {{L"callingChainName", L"Calling chain name"},
                   {L"targetChainName", L"Target chain name (skipped)"},
                   {L"ruleNumber", L"Calling rule number within its chain"},
                   {L"ruleGuid", L"Calling rule GUID"}})) &&
          RecordStepMinor(36);
}

bool UpgradeFrom70_36To70_37()
{
   // The access bit is passed as text. 576460752303423488 is 2 to the power 59, a single bit far
   // above what a 32-bit integer can hold. The bits granted on the way to 70.46 are one position
   // higher.
   return GrantSystemAccessBit(L"user_groups", L"id=1073741825", L"576460752303423488") &&
          CreateStepVariables(
              {{L"OVSL.HttpRequests.Enabled", L"1", 'B', nullptr, false,
                L"Enable/disable HTTP client classes (HttpRequest, HttpSession) in server-side OVSL scripts."},
               {L"OVSL.HttpRequests.DefaultTimeout", L"30", 'I', L"seconds", false,
                L"Timeout for HTTP requests issued from OVSL scripts when script does not set one."},
               {L"OVSL.HttpRequests.MaxTimeout", L"300", 'I', L"seconds", false,
                L"Maximum timeout for HTTP requests issued from OVSL scripts (larger values set by scripts are reduced to this "
                L"limit)."}}) &&
          RecordStepMinor(37);
}

bool UpgradeFrom70_37To70_38()
{
   return RunStepBatch(L"ALTER TABLE network_maps ADD link_merge_threshold integer\nUPDATE network_maps SET link_merge_threshold=2\n") &&
          SetStepNotNull(L"network_maps", L"link_merge_threshold") && RecordStepMinor(38);
}

bool UpgradeFrom70_38To70_39()
{
   // The two numbers name the major 62 level that the function after them belongs to. The levels
   // are taken over in rising order across this file: 42 at 70.39, 43 at 70.44, 44 at 70.45, 45 at
   // 70.48, 46 at 70.55 and 47 at 70.57.
   return RunBackPortedWork(62, 42, DescribeDefaultDciSettings) && RecordStepMinor(39);
}

bool UpgradeFrom70_39To70_40()
{
   return CreateStepVariables({{L"Objects.Facilities.ContainerAutoBind", L"0", 'B', nullptr, false,
                                L"Enable/disable container auto binding for facilities."},
                               {L"Objects.Facilities.TemplateAutoApply", L"0", 'B', nullptr, false,
                                L"Enable/disable template auto apply for facilities."}}) &&
          RecordStepMinor(40);
}

bool UpgradeFrom70_40To70_41()
{
   // One row per item and sample time. In kpi_methods the pair of method_id and version is unique,
   // so the same method may be registered in several versions, each under its own id.
   return CreateStepTable(
              L"CREATE TABLE dci_sample_attributes (item_id integer not null, sample_timestamp $SQL:INT64 not null, "
              L"quality integer not null, flags integer not null, lower_bound $SQL:DOUBLE not null, upper_bound $SQL:DOUBLE not null, "
              L"completeness $SQL:DOUBLE not null, method_id integer not null, PRIMARY KEY(item_id,sample_timestamp))") &&
          CreateStepTable(
              L"CREATE TABLE kpi_methods (id integer not null, method_id varchar(63) not null, version varchar(31) not null, "
              L"engine varchar(63) not null, display_name varchar(255) not null, tier char(1) not null, "
              L"coverage_level $SQL:DOUBLE not null, registered_at $SQL:INT64 not null, PRIMARY KEY(id), UNIQUE(method_id,version))") &&
          RecordStepMinor(41);
}

bool UpgradeFrom70_41To70_42()
{
   // Existing racks all get the same size, 600 by 1000, and the same position, 0,0 with no
   // rotation. All five columns are filled by one UPDATE before the first of them is made not
   // null.
   return CreateStepTable(
              L"CREATE TABLE rooms (id integer not null, room_type integer not null, outline $SQL:TEXT null, height integer not null, "
              L"grid_origin_x integer not null, grid_origin_y integer not null, grid_tile_size integer not null, "
              L"grid_labels integer not null, background_image varchar(36) null, background_scale integer not null, "
              L"background_x integer not null, background_y integer not null, PRIMARY KEY(id))") &&
          CreateStepTable(
              L"CREATE TABLE room_passive_elements (id integer not null, room_id integer not null, name varchar(255) null, "
              L"type integer not null, x integer not null, y integer not null, rotation integer not null, width integer not null, "
              L"depth integer not null, PRIMARY KEY(id))") &&
          RunStepBatch(L"ALTER TABLE racks ADD width integer\n"
                       L"ALTER TABLE racks ADD depth integer\n"
                       L"ALTER TABLE racks ADD room_x integer\n"
                       L"ALTER TABLE racks ADD room_y integer\n"
                       L"ALTER TABLE racks ADD room_rotation integer\n"
                       L"UPDATE racks SET width=600,depth=1000,room_x=0,room_y=0,room_rotation=0\n") &&
          SetStepNotNull(L"racks", L"width") && SetStepNotNull(L"racks", L"depth") && SetStepNotNull(L"racks", L"room_x") &&
          SetStepNotNull(L"racks", L"room_y") && SetStepNotNull(L"racks", L"room_rotation") &&
          CreateStepVariables(
              {{L"Objects.Rooms.ContainerAutoBind", L"0", 'B', nullptr, false, L"Enable/disable container auto binding for rooms."},
               {L"Objects.Rooms.TemplateAutoApply", L"0", 'B', nullptr, false, L"Enable/disable template auto apply for rooms."}}) &&
          RecordStepMinor(42);
}

bool UpgradeFrom70_42To70_43()
{
   return RunStepBatch(L"ALTER TABLE actions ADD send_geolocation integer\nUPDATE actions SET send_geolocation=0\n") &&
          SetStepNotNull(L"actions", L"send_geolocation") && RecordStepMinor(43);
}

bool UpgradeFrom70_43To70_44()
{
   return RunBackPortedWork(62, 43, PublishDecommissionExpiration) && RecordStepMinor(44);
}

bool UpgradeFrom70_44To70_45()
{
   return RunBackPortedWork(62, 44, ConvertNodeAndUserKeyMappings) && RecordStepMinor(45);
}

// The server reads and writes ai_memory.pending, so the table has it from the start and copied entries await no review.
bool UpgradeFrom70_45To70_46()
{
   if (!CreateStepTable(
           L"CREATE TABLE ai_memory (id integer not null, scope_type char(1) not null, scope_id integer not null, "
           L"title varchar(127) not null, content $SQL:TEXT null, created_by char(1) not null, source_user_id integer not null, "
           L"source_type char(1) not null, source_id integer not null, created_at integer not null, updated_at integer not null, "
           L"locked char(1) not null, pending char(1) not null, PRIMARY KEY(id))") ||
       !RunStepQuery(L"CREATE INDEX idx_ai_memory_scope ON ai_memory(scope_type,scope_id)") ||
       !CreateStepVariables(
           {{L"AI.Memory.EnvironmentMaxSize", L"16384", 'I', L"bytes", false,
             L"Maximum total size of environment memory entries injected into AI assistant prompts. Entries beyond this size "
             L"are available to the model only on request."},
            {L"AI.Memory.UserMaxSize", L"8192", 'I', L"bytes", false,
             L"Maximum total size of per-user memory entries injected into AI assistant prompts. Entries beyond this size are "
             L"available to the model only on request."},
            {L"AI.Memory.ObjectMaxSize", L"8192", 'I', L"bytes", false,
             L"Maximum total size of per-object memory entries injected into AI assistant prompts. Entries beyond this size "
             L"are available to the model only on request."}}))
      return false;
   // The result of the copy is caught in a variable of its own, because RunUnderSavepoint may
   // report success under -X even though the copy returned false. Testing only its return value
   // would let the DROP below remove rows that were never copied.
   bool allCopied = false;
   if (!RunUnderSavepoint([&allCopied] { return allCopied = CopyObjectAiDataToMemory(); }))
      return false;
   // Under -X a copy that missed rows keeps the table, so those rows are not lost.
   return (!allCopied || RunStepQuery(L"DROP TABLE object_ai_data")) &&
          GrantSystemAccessBit(L"user_groups", L"id=1073741825", L"1152921504606846976") &&
          GrantSystemAccessBit(L"users", L"name='ai-operator'", L"1152921504606846976") && RecordStepMinor(46);
}

bool UpgradeFrom70_46To70_47()
{
   String state = BitAndTest(L"state", L"16777216"), beforeMaintenance = BitAndTest(L"state_before_maint", L"16777216");
   // This statement must run before the other two. It clears decommission_time on nodes that have
   // bit 16777216 in neither state nor state_before_maint; once the later statements have removed
   // the bit, every node would match and all the times would be lost. The subtraction is limited
   // to rows where the bit is set: a state of 16777221 becomes 5, whereas subtracting from a plain
   // 5 would give a negative number.
   return RunUnderSavepoint(
              [&]
              {
                 return SQLQueryFormatted(
                     L"UPDATE nodes SET decommission_time=0 WHERE decommission_time<>0 AND id IN (SELECT object_id FROM "
                     L"object_properties WHERE %ls=0 AND %ls=0)",
                     state.cstr(), beforeMaintenance.cstr());
              }) &&
          RunUnderSavepoint(
              [&]
              {
                 return SQLQueryFormatted(
                     L"UPDATE object_properties SET state=state-16777216 WHERE %ls<>0 AND object_id IN (SELECT id FROM nodes)",
                     state.cstr());
              }) &&
          RunUnderSavepoint(
              [&]
              {
                 return SQLQueryFormatted(L"UPDATE object_properties SET state_before_maint=state_before_maint-16777216 WHERE %ls<>0 AND "
                                          L"object_id IN (SELECT id FROM nodes)",
                                          beforeMaintenance.cstr());
              }) &&
          RecordStepMinor(47);
}

bool UpgradeFrom70_47To70_48()
{
   return RunBackPortedWork(62, 45, WidenScheduledTaskParameters) && RecordStepMinor(48);
}

bool UpgradeFrom70_48To70_49()
{
   return CreateStepVariables(
              {{L"AIOperator.InterruptCooldown", L"60", 'I', L"seconds", false,
                L"Minimum time between an AI operator instance iteration and the next iteration started by a fired standing "
                L"check with 'wake' action. Interrupts arriving sooner are queued until it elapses."}}) &&
          RecordStepMinor(49);
}

bool UpgradeFrom70_49To70_50()
{
   // All operator instances get the same owner. It is 0 when there is no user named ai-operator,
   // and also when the lookup failed and -X lets the step go on.
   bool failed;
   uint32_t owner = AiOperatorUserId(&failed);
   if (failed && !g_ignoreErrors)
      return false;
   String query = String::format(L"UPDATE ai_operator_instances SET owner_user_id=%u", owner);
   return RunStepQuery(query.cstr()) && RecordStepMinor(50);
}

bool UpgradeFrom70_50To70_51()
{
   return CreateStepTable(
              L"CREATE TABLE agent_config_cache (node_id integer not null, config_type integer not null, update_time integer not null, "
              L"content_hash varchar(63) not null, content $SQL:TEXT null, PRIMARY KEY(node_id,config_type))") &&
          RecordStepMinor(51);
}

bool UpgradeFrom70_51To70_52()
{
   // The two events are found by GUID and their descriptions are overwritten whatever they held,
   // so text edited locally is replaced.
   return RunStepQuery(L"ALTER TABLE assets ADD component_serial varchar(63) null") &&
          ReplaceAssetEventDescription(
              L"8dae7b06-b854-4d88-9eb7-721b6110c200",
              EventDescription(
                  L"Generated when asset is linked with object.",
                  {{L"assetId", L"asset ID"},
                   {L"assetName", L"asset name"},
                   {L"componentSerial", L"serial number of linked component (empty if asset is linked to the object itself)"}})) &&
          ReplaceAssetEventDescription(
              L"f149433b-ea2f-4bfd-bf23-35e7778b1b55",
              EventDescription(
                  L"Generated when asset is unlinked from object.",
                  {{L"assetId", L"asset ID"},
                   {L"assetName", L"asset name"},
                   {L"componentSerial", L"serial number of unlinked component (empty if asset was linked to the object itself)"}})) &&
          RecordStepMinor(52);
}

bool UpgradeFrom70_52To70_53()
{
   // The column var_name is part of the primary key, so the key is removed before the column is
   // resized and put back afterwards. The key has to be in place again before attributes are moved
   // in, and the wider column has to be there to take their names: 127 characters fit the
   // 128-element buffer in MoveAttributeToProfile with its terminator.
   return RunUnderSavepoint([] { return DBDropPrimaryKey(g_dbHandle, L"user_profiles"); }) &&
          RunUnderSavepoint([] { return DBResizeColumn(g_dbHandle, L"user_profiles", L"var_name", 127, false); }) &&
          RunUnderSavepoint([] { return DBAddPrimaryKey(g_dbHandle, L"user_profiles", L"user_id,var_name"); }) &&
          RunUnderSavepoint([] { return DBRemoveNotNullConstraint(g_dbHandle, L"user_profiles", L"var_value"); }) &&
          MoveProfilesAndReach70_53();
}

bool UpgradeFrom70_53To70_54()
{
   return CreateStepVariables(
              {{L"ThreadPool.MobileDevices.BaseSize", L"4", 'I', nullptr, true, L"Base size for mobile device connector thread pool."},
               {L"ThreadPool.MobileDevices.MaxSize", L"256", 'I', nullptr, true, L"Maximum size for mobile device connector thread pool."},
               {L"ConnectionHistory.RetentionTime", L"90", 'I', L"days", false, L"Number of days to keep connection history records."},
               {L"ConnectionHistory.EnableCollection", L"1", 'B', nullptr, false,
                L"Enable or disable collection of MAC address connection history during topology polls."}}) &&
          RecordStepMinor(54);
}

bool UpgradeFrom70_54To70_55()
{
   return RunBackPortedWork(62, 46, CreatePollerAndThreadPoolVariables) && RecordStepMinor(55);
}

bool UpgradeFrom70_55To70_56()
{
   return UpgradeDeviceConfigs() &&
          CreateStepVariables(
              {{L"DeviceConfigBackup.Interval", L"86400", 'I', L"seconds", true,
                L"Default interval between device configuration backups performed by the native device backup module. Can be "
                L"overridden per node with custom attribute SysConfig:DeviceConfigBackup.Interval."},
               {L"DeviceConfigBackup.MaxJobs", L"10", 'I', nullptr, true,
                L"Maximum number of concurrent device configuration backup jobs run by the native device backup module."},
               {L"DeviceConfigBackup.RetentionDays", L"90", 'I', L"days", true,
                L"Retention time for stored device configuration backups. Backups not re-confirmed within this period are "
                L"deleted by the housekeeper."}}) &&
          RecordStepMinor(56);
}

bool UpgradeFrom70_56To70_57()
{
   // Changes only the unit label that the step to 70.35 wrote as 'characters'. The value of the
   // setting is not touched.
   return RunStepQuery(L"UPDATE config SET units='bytes' WHERE var_name='AIOperator.Instructions.MaxSize'") &&
          RunBackPortedWork(
              62, 47, AddJiraPeerCheckAndTileServerDefault) &&
          RecordStepMinor(57);
}

bool UpgradeFrom70_57To70_58()
{
   // Gives the index its shorter name on databases that have it under the longer one. A database
   // on which the step to 70.35 created idx_ai_op_instr_hist_inst_id has nothing to change and
   // only gets the new version number.
   if (IsIndexExists(L"ai_operator_instr_history", L"idx_ai_op_instr_hist_instance_id") &&
       (!RunUnderSavepoint([] { return DBDropIndex(g_dbHandle, L"ai_operator_instr_history", L"idx_ai_op_instr_hist_instance_id"); }) ||
        !RunStepQuery(L"CREATE INDEX idx_ai_op_instr_hist_inst_id ON ai_operator_instr_history(instance_id)")))
      return false;
   return RecordStepMinor(58);
}

bool UpgradeFrom70_58To70_59()
{
   // The step to 70.53 drops the same constraint. This one does so again without first testing
   // whether the column still has it.
   return RunUnderSavepoint([] { return DBRemoveNotNullConstraint(g_dbHandle, L"user_profiles", L"var_value"); }) && RecordStepMinor(59);
}

bool UpgradeFrom70_59To70_60()
{
   // The default '2' has to match one of the config_values rows inserted below, which give the
   // choices 0, 1 and 2 their labels. Here it selects 'Preferred'.
   return CreateStepVariables(
              {{L"Agent.TLS.ReverseTunnels", L"2", 'C', nullptr, false,
                L"Mode of server-initiated (reverse) TLS tunnels to agents on nodes with agent TLS mode Allowed: disabled (never used), "
                L"allowed (used only when agent rejects non-TLS connection), or preferred (used whenever agent supports TLS "
                L"tunnels)."}}) &&
          RunStepBatch(
              L"INSERT INTO config_values (var_name,var_value,var_description) VALUES ('Agent.TLS.ReverseTunnels','0','Disabled')\n"
              L"INSERT INTO config_values (var_name,var_value,var_description) VALUES ('Agent.TLS.ReverseTunnels','1','Allowed')\n"
              L"INSERT INTO config_values (var_name,var_value,var_description) VALUES ('Agent.TLS.ReverseTunnels','2','Preferred')\n") &&
          RecordStepMinor(60);
}

bool UpgradeFrom70_60To70_61()
{
   return CreateStepVariables(
              {{L"Client.RemoteControl.BlankScreenOnConnect", L"0", 'B', nullptr, false,
                L"Request UltraVNC servers to disable local input and blank the monitor when a remote control session starts. "
                L"Ignored for other VNC servers."}}) &&
          RecordStepMinor(61);
}

// Outside a transaction: the aggregate rebuild manages its own, and refreshing a continuous aggregate cannot run inside one.
bool UpgradeFrom70_61To70_62()
{
   // Only TimescaleDB has aggregates to rebuild, and the order of the tests keeps the rebuild from
   // being called on any other database. The version is written after the rebuild, so if that
   // fails without -X the recorded version stays at 70.61.
   if (g_dbSyntax == DB_SYNTAX_TSDB && !RecreateTimescaleAggregates() && !g_ignoreErrors)
      return false;
   // No savepoint: there is no transaction for one to live in.
   return SetMinorSchemaVersion(62) || g_ignoreErrors;
}

bool UpgradeFrom70_62To70_63()
{
   return CreateStepVariables({{L"DBWriter.MaxTransactionAge", L"1000", 'I', nullptr, true,
                                L"Age in milliseconds at which the data writers commit a transaction however few values it holds, and so "
                                L"the most of accepted values a crash can lose"}}) &&
          RecordStepMinor(63);
}

bool UpgradeFrom70_63To70_64()
{
   struct TimeColumn
   {
      const wchar_t *table;
      const wchar_t *column;
      bool timestampOnTimescale; // TimescaleDB keeps it as a timestamp, which has no 2038
   };
   // Names every column the loop converts. The three entries marked true, two in
   // maintenance_journal and one in connection_history, are passed over on TimescaleDB. A signed
   // 32-bit count of seconds ends at 2147483647, in January 2038, which is why the others are
   // converted on every database.
   static const TimeColumn columns[] = {
       {L"user_agent_notifications", L"start_time", false},  {L"user_agent_notifications", L"end_time", false},
       {L"user_agent_notifications", L"creation_time", false}, {L"ai_tasks", L"last_execution_time", false},
       {L"ai_tasks", L"next_execution_time", false},           {L"ai_operator_instances", L"last_execution_time", false},
       {L"ai_operator_instances", L"next_execution_time", false}, {L"ai_operator_instances", L"created", false},
       {L"ai_operator_instances", L"modified", false},         {L"ai_operator_instr_history", L"change_timestamp", false},
       {L"ai_operator_checks", L"last_run", false},            {L"ai_operator_checks", L"last_fire", false},
       {L"ai_operator_checks", L"created", false},             {L"ai_operator_checks", L"modified", false},
       {L"access_points", L"grace_period_start", false},       {L"access_points", L"down_since", false},
       {L"interfaces", L"peer_last_updated", false},           {L"maintenance_journal", L"creation_time", true},
       {L"maintenance_journal", L"modification_time", true}, {L"connection_history", L"event_timestamp", true},
   };
   for (const TimeColumn &c : columns)
   {
      if (c.timestampOnTimescale && (g_dbSyntax == DB_SYNTAX_TSDB))
         continue;
      // Each column is converted under its own savepoint. Under -X a failed one is passed over and
      // the loop goes on to the next, yet 70.64 is still recorded at the end, so this step will
      // not come back to that column.
      if (!RunUnderSavepoint([&c] { return ConvertColumnToInt64(c.table, c.column, true); }) && !g_ignoreErrors)
         return false;
   }
   return RecordStepMinor(64);
}
