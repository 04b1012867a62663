// The stages of an upgrade fixture (schema-only script, then the undo rows
// of each major, newest first, each stage kept as a snapshot for the
// fixtures that pass it; then the bookkeeping rows and the test's rows) and
// the comparison of an upgraded schema with a fresh one.
#include "upgrade-fixture.h"
#include "fixture-snapshots.h"
#include "undo-rows.h"
#include <db-test-backend.h>
#include <ovdbmgr.h>
#include <ovunicode.h>
#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

namespace
{
// The newest step start there is: the step to the version this tool is built for.
const int32_t NEWEST_STEP_MAJOR = 70;
const int32_t NEWEST_STEP_MINOR = 63;

// Each major's last minor, the one its level records once the database has left it.
const std::pair<int32_t, int32_t> s_lastMinors[] = {
    {22, 59}, {30, 102}, {31, 10}, {32, 12}, {33, 12}, {34, 16}, {35, 17}, {36, 17}, {37, 6},  {38, 17}, {39, 17}, {40, 103}, {41, 20},
    {42, 20}, {43, 9},   {44, 29}, {45, 5},  {46, 3},  {50, 49}, {51, 27}, {52, 24}, {53, 11}, {60, 38}, {61, 37}, {62, 47},
};

// Major 21 leads to 30.0 past major 22, so it is no older major of the others.
const int32_t MAJOR_21_LAST_MINOR = 5;

// The levels a database built at the fixture's version holds once the
// upgrade reaches the given major: its own, and the last minor of each major
// it leaves on the way.
SchemaLevels LevelsOnReaching(const UpgradeFixture &fixture, int32_t major)
{
   SchemaLevels levels = fixture.levels;
   if (fixture.major == 21 && major > 21)
      levels[21] = MAJOR_21_LAST_MINOR;
   for (const auto &[left, lastMinor] : s_lastMinors)
   {
      bool onTheWay = (left >= fixture.major) && (left < major) && !((fixture.major == 21) && (left == 22));
      if (onTheWay)
         levels[left] = lastMinor;
   }
   return levels;
}

const char *const CREATED_BY_MAJOR_60 = "the creation script declares it otherwise than the step of major 60 that creates its table";
const char *const ADDED_BY_MAJOR_53_OR_60 = "the creation script declares it otherwise than the step of major 53 or 60 that adds it";
const char *const TIMES_ON_SQLITE = "SQLite keeps the declared integer, which holds 64 bits already; 70.63 -> 70.64 widens it on PostgreSQL";
const char *const MILLISECONDS_ON_SQLITE = "SQLite keeps the declared integer, which holds 64 bits already; the step to milliseconds widens it on PostgreSQL";
const char *const ADDED_BY_MAJOR_21_OR_22 = "the creation script declares it otherwise than the step of major 21 or 22 that adds it";
const char *const ADDED_BY_MAJORS_36_TO_39 = "the creation script declares it otherwise than the step of majors 36 to 39 that adds it";
const char *const INDEX_OF_MAJOR_60 = "upgraded databases only: a step of major 60 creates it, the creation script does not";

const std::vector<KnownShapeDifference> s_knownDifferences = {
    {"event_cfg", "message", "the creation script makes it text; upgraded databases keep varchar(2000) until a step widens it"},
    {"index", "idx_policy_timer_cancellation_rule", "the creation script puts chain_id first; the rule chains step leaves it on rule_id"},
    {"index", "idx_policy_pstorage_actions_rule", "the creation script puts chain_id first; the rule chains step leaves it on rule_id"},
    {"index", "idx_policy_cattr_actions_rule", "the creation script puts chain_id first; the rule chains step leaves it on rule_id"},
    {"index", "idx_ha_change_journal_created", "fresh databases only; no step creates it"},
    {"index", "idx_alarms_source_object_id", "upgraded databases only; the creation script indexes the column as idx_alarms_source_object"},
    {"index", "idx_alarms_last_change_time", "upgraded databases only; the creation script has no index on the column"},
    {"index", "idx_observation_points_observer", "fresh databases only; no step creates it"},
    {"index", "idx_observation_point_hosts_node", "fresh databases only; no step creates it"},
    {"index", "kpi_methods_method_id_version_key", "PostgreSQL's index of the unique constraint the step gives; the creation script leaves it to the server"},
    {"object_properties", "flags", "the creation script makes it 64-bit; 30.3 -> 30.4 adds it as integer and no step widens it"},
    {"object_properties", "state", "the creation script makes it 64-bit; 30.3 -> 30.4 adds it as integer and no step widens it"},
    {"software_inventory", "name", "the creation script lets it be NULL; 30.56 -> 30.57 makes it not null and no step changes that"},
    {"software_inventory", "version", "the creation script lets it be NULL; 30.56 -> 30.57 makes it not null and no step changes that"},
    {"software_inventory", "install_date", "the creation script makes it 64-bit; 30.56 -> 30.57 creates it as integer and no step widens it"},
    {"sensors", "mac_address", "the creation script makes it varchar(24); 30.0 -> 30.1 creates it as varchar(16) and no step widens it"},
    {"address_lists", "comments", "the creation script makes it text; 30.79 -> 30.80 adds it as varchar(255) and no step widens it"},
    {"index", "idx_ap_common_owner", "fresh databases only; no step creates it"},
    {"acl", "access_rights", "SQLite keeps the declared integer, which holds 64 bits already; the step widens it on PostgreSQL"},
    {"user_agent_notifications", "start_time", TIMES_ON_SQLITE},
    {"user_agent_notifications", "end_time", TIMES_ON_SQLITE},
    {"user_agent_notifications", "creation_time", TIMES_ON_SQLITE},
    {"ai_tasks", "last_execution_time", TIMES_ON_SQLITE},
    {"ai_tasks", "next_execution_time", TIMES_ON_SQLITE},
    {"ai_operator_instances", "last_execution_time", TIMES_ON_SQLITE},
    {"ai_operator_instances", "next_execution_time", TIMES_ON_SQLITE},
    {"ai_operator_instances", "created", TIMES_ON_SQLITE},
    {"ai_operator_instances", "modified", TIMES_ON_SQLITE},
    {"ai_operator_instr_history", "change_timestamp", TIMES_ON_SQLITE},
    {"ai_operator_checks", "last_run", TIMES_ON_SQLITE},
    {"ai_operator_checks", "last_fire", TIMES_ON_SQLITE},
    {"ai_operator_checks", "created", TIMES_ON_SQLITE},
    {"ai_operator_checks", "modified", TIMES_ON_SQLITE},
    {"access_points", "grace_period_start", TIMES_ON_SQLITE},
    {"access_points", "down_since", TIMES_ON_SQLITE},
    {"interfaces", "peer_last_updated", TIMES_ON_SQLITE},
    {"maintenance_journal", "creation_time", TIMES_ON_SQLITE},
    {"maintenance_journal", "modification_time", TIMES_ON_SQLITE},
    {"connection_history", "event_timestamp", TIMES_ON_SQLITE},
    {"object_access_snapshot", "access_rights", "SQLite keeps the declared integer, which holds 64 bits already; the step widens it on PostgreSQL"},
    {"nodes", "fail_time_snmp", ADDED_BY_MAJOR_21_OR_22},
    {"nodes", "fail_time_agent", ADDED_BY_MAJOR_21_OR_22},
    {"items", "grace_period_start", ADDED_BY_MAJOR_21_OR_22},
    {"dc_tables", "grace_period_start", ADDED_BY_MAJOR_21_OR_22},
    {"object_properties", "state_before_maint", ADDED_BY_MAJOR_21_OR_22},
    {"thresholds", "state_before_maint", ADDED_BY_MAJOR_21_OR_22},
    {"certificate_action_log", "serial", ADDED_BY_MAJOR_21_OR_22},
    {"alarms", "zone_uin", "nullable until the background upgrade that 22.20 -> 22.21 registers runs in the server"},
    {"event_log", "zone_uin", "nullable until the background upgrade that 22.20 -> 22.21 registers runs in the server"},
    {"snmp_trap_log", "zone_uin", "nullable until the background upgrade that 22.20 -> 22.21 registers runs in the server"},
    {"syslog", "zone_uin", "nullable until the background upgrade that 22.20 -> 22.21 registers runs in the server"},
    {"alarms", "rca_script_name", "varchar(255) from 32.1 -> 32.2; the creation script has 256"},
    {"event_policy", "rca_script_name", "varchar(255) from 32.0 -> 32.1; the creation script has 256"},
    {"nc_persistent_storage", "entry_value", "varchar(2000) from 31.1 -> 31.2; the creation script has a long text"},
    {"nodes", "chassis_placement_config", "varchar(2000) from 32.4 -> 32.5; the creation script has a long text"},
    {"object_properties", "creation_time", "integer from 32.3 -> 32.4; the creation script has 64 bits"},
    {"physical_links", "description", "nullable from 31.8 -> 31.9; the creation script has not null"},
    {"well_known_ports", "port", "not null from 33.7 -> 33.8 (as snmp_ports); the creation script has it nullable"},
    {"address_lists", "", "primary key: the creation script gives none; step 22.41 to 22.42 and its repetition in major 30 give one"},
    {"nodes", "fail_time_ssh", "the creation script makes it 64-bit; upgraded databases keep the integer the SSH reachability step adds"},
    {"nodes", "snmp_context_engine_id", "the creation script makes it binary, as the server binds it; upgraded databases keep the varchar(255) the step adds"},
    {"ssh_credentials", "password", "the creation script makes it long text for the stored secrets; upgraded databases keep the varchar(63) the step creates"},
    {"pollable_objects", "config_poll_timestamp", "40.71 -> 40.72 creates integer times; the creation script 64-bit ones"},
    {"pollable_objects", "instance_poll_timestamp", "40.71 -> 40.72 creates integer times; the creation script 64-bit ones"},
    // Where the steps of majors 50 to 52 leave a shape the creation script does not give, and no later step changes it.
    {"access_points", "mac_address", "51.17 -> 51.18 gives 16 characters; the creation script 24"},
    {"interfaces", "mac_addr", "51.17 -> 51.18 gives 16 characters; the creation script 24"},
    {"radios", "bssid", "50.20 -> 50.21 creates char(12); the creation script varchar(12)"},
    {"nodes", "vnc_password", "51.5 -> 51.6 adds varchar(63); the creation script text"},
    {"table", "vnc_credentials", "51.5 -> 51.6 creates it and no later step drops it; the creation script has none"},
    {"active_downtimes", "start_time", "50.38 -> 50.39 creates integer times; the creation script 64-bit ones"},
    {"downtime_log", "start_time", "50.38 -> 50.39 creates integer times; the creation script 64-bit ones"},
    {"downtime_log", "end_time", "50.38 -> 50.39 creates integer times; the creation script 64-bit ones"},
    {"downtime_log", "", "50.38 -> 50.39 keys it; the creation script gives it two indexes instead"},
    {"index", "idx_downtime_log_object", "fresh databases only; no step creates it"},
    {"index", "idx_downtime_log_start_time", "fresh databases only; no step creates it"},
    {"notification_log", "event_code", "52.7 -> 52.8 adds it nullable; the creation script makes it not null"},
    {"notification_log", "event_id", "52.7 -> 52.8 adds it nullable; the creation script makes it not null"},
    {"package_deployment_jobs", "creation_time", "52.5 -> 52.6 creates integer times; the creation script 64-bit ones"},
    {"package_deployment_jobs", "execution_time", "52.5 -> 52.6 creates integer times; the creation script 64-bit ones"},
    {"package_deployment_jobs", "completion_time", "52.5 -> 52.6 creates integer times; the creation script 64-bit ones"},
    {"package_deployment_log", "execution_time", "52.5 -> 52.6 creates integer times; the creation script 64-bit ones"},
    {"package_deployment_log", "completion_time", "52.5 -> 52.6 creates integer times; the creation script 64-bit ones"},
    {"index", "idx_pkglog_exec_time", "52.5 -> 52.6 names it so; the creation script idx_pkg_deploy_log_exec_time"},
    {"index", "idx_pkg_deploy_log_exec_time", "the creation script's name of the index 52.5 -> 52.6 calls idx_pkglog_exec_time"},
    {"index", "idx_pkglog_node", "52.5 -> 52.6 creates it; the creation script has none"},
    {"ai_messages", "title", CREATED_BY_MAJOR_60},
    {"ai_messages", "source_task_id", CREATED_BY_MAJOR_60},
    {"ai_messages", "related_object_id", CREATED_BY_MAJOR_60},
    {"ai_messages", "message_text", CREATED_BY_MAJOR_60},
    {"ai_message_recipients", "read_time", CREATED_BY_MAJOR_60},
    {"incidents", "title", CREATED_BY_MAJOR_60},
    {"incidents", "source_alarm_id", CREATED_BY_MAJOR_60},
    {"incidents", "resolved_by_user", CREATED_BY_MAJOR_60},
    {"incidents", "resolve_time", CREATED_BY_MAJOR_60},
    {"incidents", "last_change_time", CREATED_BY_MAJOR_60},
    {"incidents", "creation_time", CREATED_BY_MAJOR_60},
    {"incidents", "closed_by_user", CREATED_BY_MAJOR_60},
    {"incidents", "close_time", CREATED_BY_MAJOR_60},
    {"incidents", "assigned_user_id", CREATED_BY_MAJOR_60},
    {"incident_comments", "creation_time", CREATED_BY_MAJOR_60},
    {"incident_comments", "comment_text", CREATED_BY_MAJOR_60},
    {"incident_alarms", "linked_time", CREATED_BY_MAJOR_60},
    {"incident_activity_log", "timestamp", CREATED_BY_MAJOR_60},
    {"items", "anomaly_profile_timestamp", ADDED_BY_MAJOR_53_OR_60},
    {"event_policy", "modification_time", ADDED_BY_MAJOR_53_OR_60},
    {"nodes", "decommission_time", ADDED_BY_MAJOR_53_OR_60},
    {"items", "thresholds_disable_end_time", ADDED_BY_MAJOR_53_OR_60},
    {"dc_tables", "thresholds_disable_end_time", ADDED_BY_MAJOR_53_OR_60},
    {"interfaces", "state_before_maintenance", ADDED_BY_MAJOR_53_OR_60},
    {"idata", "idata_timestamp", MILLISECONDS_ON_SQLITE},
    {"tdata", "tdata_timestamp", MILLISECONDS_ON_SQLITE},
    {"raw_dci_values", "last_poll_time", MILLISECONDS_ON_SQLITE},
    {"raw_dci_values", "cache_timestamp", MILLISECONDS_ON_SQLITE},
    {"index", "idx_auth_tokens_user_id", INDEX_OF_MAJOR_60},
    {"index", "idx_ai_messages_expiration", INDEX_OF_MAJOR_60},
    {"index", "idx_ai_msg_recipients_user", INDEX_OF_MAJOR_60},
    {"index", "idx_ai_task_exec_log_timestamp", INDEX_OF_MAJOR_60},
    {"index", "idx_ai_task_exec_log_asset_id", INDEX_OF_MAJOR_60},
    {"index", "idx_psl_object", INDEX_OF_MAJOR_60},
    {"index", "idx_incidents_assigned_user", INDEX_OF_MAJOR_60},
    {"index", "idx_incident_alarms_alarm", INDEX_OF_MAJOR_60},
    {"mobile_devices", "speed", ADDED_BY_MAJORS_36_TO_39},
    {"nodes", "agent_cert_mapping_method", ADDED_BY_MAJORS_36_TO_39},
    {"nodes", "agent_cert_mapping_data", ADDED_BY_MAJORS_36_TO_39},
    {"nodes", "snmp_engine_id", ADDED_BY_MAJORS_36_TO_39},
    {"win_event_log", "event_timestamp", ADDED_BY_MAJORS_36_TO_39},
    {"win_event_log", "origin_timestamp", ADDED_BY_MAJORS_36_TO_39},
    {"network_map_links", "color_provider", ADDED_BY_MAJORS_36_TO_39},
    {"notification_log", "success", ADDED_BY_MAJORS_36_TO_39},
    {"network_map_deleted_nodes", "", "the creation script keys it on the element index; the step of major 39 that creates it keys it on the object"},
    // What the move to business services (40.69 -> 40.70) leaves otherwise than the creation script, and no later step changes.
    {"auto_bind_target", "flags", "40.69 -> 40.70 adds it nullable; the creation script makes it not null"},
    {"business_service_downtime", "from_timestamp", "40.69 -> 40.70 creates integer times; the creation script 64-bit ones"},
    {"business_service_downtime", "to_timestamp", "40.69 -> 40.70 creates integer times; the creation script 64-bit ones"},
    {"index", "idx_business_service_checks_service", "fresh databases only; no step creates it"},
    {"index", "idx_business_service_downtime_service", "fresh databases only; no step creates it"},
    // The alarm state history as 40.98 -> 40.99 makes it, which no later step changes.
    {"alarm_state_changes", "change_time", "40.98 -> 40.99 creates it integer; the creation script makes it 64-bit"},
    {"alarms", "last_state_change_time", "40.98 -> 40.99 adds it integer; the creation script makes it 64-bit"},
    {"index", "idx_alarm_state_changes_by_id", "upgraded databases only: 40.98 -> 40.99 names the index on alarm_id so"},
    {"index", "idx_alarm_state_changes_alarm_id", "fresh databases only: the creation script's name of the index 40.98 -> 40.99 creates"},
};

const char *const s_secondsDataTableTemplates[] = {
    "INSERT INTO metadata (var_name,var_value) VALUES ('IDataTableCreationCommand','CREATE TABLE idata_%d (item_id integer not null,"
    "idata_timestamp integer not null,idata_value varchar(255) null,raw_value varchar(255) null, PRIMARY KEY(item_id,idata_timestamp))')",
    "INSERT INTO metadata (var_name,var_value) VALUES ('TDataTableCreationCommand_0','CREATE TABLE tdata_%d (item_id integer not null,"
    "tdata_timestamp integer not null,tdata_value text null, PRIMARY KEY(item_id,tdata_timestamp))')",
    "INSERT INTO metadata (var_name,var_value) VALUES ('IDataIndexCreationCommand_0','CREATE INDEX idx_idata_%d_timestamp_id ON "
    "idata_%d(idata_timestamp,item_id)')",
    "INSERT INTO metadata (var_name,var_value) VALUES ('TDataIndexCreationCommand_0','CREATE INDEX idx_tdata_%d_timestamp_id ON "
    "tdata_%d(tdata_timestamp,item_id)')",
};

bool IsAtOrAfter(const UndoRow &row, int32_t major, int32_t minor)
{
   return (row.major > major) || ((row.major == major) && (row.minor >= minor));
}

// Majors 21 and 22 both lead to 30.0: a database of major 21 never passed through major 22.
bool LiesOnTheWayUp(const UndoRow &row, int32_t major, int32_t minor)
{
   return IsAtOrAfter(row, major, minor) && !((major == 21) && (row.major == 22));
}

std::string RunStatements(db_handle_t *db, const std::vector<std::string> &statements, const char *stage)
{
   for (const std::string &statement : statements)
   {
      wchar_t error[DBDRV_MAX_ERROR_TEXT] = L"";
      if (!DBQueryEx(db, Wide(statement).c_str(), error))
         return std::string(stage) + ": " + statement + ": " + Narrow(error);
   }
   return "";
}

using StageRun = std::function<std::string(db_handle_t *)>;

// A stage of a fixture's building: what it does, as the key of its snapshot
// reads it, and the run that does it.
struct BuildStage
{
   std::string content;
   StageRun run;
};

std::string SchemaOnlyStage(const FreshDatabase &target, BuildStage *stage)
{
   const char *folder = getenv("OVDBMGR_SCHEMA_DIR");
   std::string path = std::string((folder != nullptr) ? folder : "") + "/dbschema_" + target.dialect() + ".sql";
   std::ifstream in(path, std::ios::binary);
   std::ostringstream text;
   text << in.rdbuf();
   if (text.str().empty())
      return path + " is missing";
   stage->content = std::string("schema-only script for ") + target.dialect() + "\n" + text.str();
   stage->run = [statements = SplitSQLBatch(text.str())](db_handle_t *db) { return RunStatements(db, statements, "schema-only script"); };
   return "";
}

// Newest step first; within a step, in the order the rows stand.
std::string UndoRowsOnTheWayUp(const UpgradeFixture &fixture, std::vector<UndoRow> *applied)
{
   std::vector<UndoRow> rows;
   std::string error;
   if (!ReadUndoRows(fixture.undoFolder.empty() ? TestDataFile("upgrade-undo") : fixture.undoFolder, &rows, &error))
      return error;
   std::copy_if(rows.begin(), rows.end(), std::back_inserter(*applied),
                [&fixture](const UndoRow &row) {
                   return LiesOnTheWayUp(row, fixture.major, fixture.minor) && UndoRowApplies(row, LevelsOnReaching(fixture, row.major));
                });
   std::stable_sort(applied->begin(), applied->end(), [](const UndoRow &a, const UndoRow &b) {
      return (a.major != b.major) ? (a.major > b.major) : (a.minor > b.minor);
   });
   for (const UndoRow &row : *applied)
   {
      if ((row.major > NEWEST_STEP_MAJOR) || ((row.major == NEWEST_STEP_MAJOR) && (row.minor > NEWEST_STEP_MINOR)))
         return row.where + ": no step starts at this version";
   }
   return "";
}

// The operation a row runs, without where it stands or its conditions, which chose it already.
std::string OperationOf(const UndoRow &row)
{
   std::string text;
   for (const std::string &word : row.words)
      text += word + " ";
   return text + row.rest;
}

// One stage per major, so that the fixtures of every version of a major
// start from the snapshot of the majors above it.
std::vector<BuildStage> UndoRowStages(const std::vector<UndoRow> &applied)
{
   std::vector<BuildStage> stages;
   for (auto first = applied.begin(); first != applied.end();)
   {
      auto end = std::find_if(first, applied.end(), [first](const UndoRow &row) { return row.major != first->major; });
      std::vector<UndoRow> rows(first, end);
      BuildStage stage;
      for (const UndoRow &row : rows)
         stage.content += OperationOf(row) + "\n";
      stage.run = [rows](db_handle_t *db) {
         int syntax = DBGetSyntax(db);
         for (const UndoRow &row : rows)
         {
            std::string failure = ApplyUndoRow(db, syntax, row);
            if (!failure.empty())
               return failure;
         }
         return std::string();
      };
      stages.push_back(std::move(stage));
      first = end;
   }
   return stages;
}

std::vector<std::string> BookkeepingRows(const UpgradeFixture &fixture)
{
   std::vector<std::string> rows = {
       "UPDATE metadata SET var_value='" + std::to_string(fixture.major) + "' WHERE var_name='SchemaVersionMajor'",
       "UPDATE metadata SET var_value='" + std::to_string(fixture.minor) + "' WHERE var_name='SchemaVersionMinor'",
       "DELETE FROM metadata WHERE var_name LIKE 'SchemaVersionLevel.%' OR var_name='PendingOnlineUpgrades'",
       "INSERT INTO metadata (var_name,var_value) VALUES ('PendingOnlineUpgrades','')",
   };
   auto before = [&fixture](int32_t major, int32_t minor) { return (fixture.major < major) || ((fixture.major == major) && (fixture.minor < minor)); };
   rows.push_back("DELETE FROM metadata WHERE var_name IN ('SingeTablePerfData','SingleTablePerfData','CfgbackupSchemaVersion','BooleanAggregationMode')");
   if (fixture.singleTablePerfData >= 0)
      rows.push_back(std::string("INSERT INTO metadata (var_name,var_value) VALUES ('") +
                     (before(70, 29) ? "SingeTablePerfData" : "SingleTablePerfData") + "','" + std::to_string(fixture.singleTablePerfData) + "')");
   if ((fixture.deviceConfigSchemaVersion >= 0) && before(70, 56))
      rows.push_back("INSERT INTO metadata (var_name,var_value) VALUES ('CfgbackupSchemaVersion','" +
                     std::to_string(fixture.deviceConfigSchemaVersion) + "')");
   // Below 60.8 the templates of the per-object data tables keep the timestamps in seconds.
   rows.push_back("DELETE FROM metadata WHERE var_name LIKE 'IDataTableCreationCommand%' OR var_name LIKE 'IDataIndexCreationCommand%' OR "
                  "var_name LIKE 'TDataTableCreationCommand%' OR var_name LIKE 'TDataIndexCreationCommand%'");
   if (before(60, 8))
      rows.insert(rows.end(), std::begin(s_secondsDataTableTemplates), std::end(s_secondsDataTableTemplates));
   if (fixture.booleanAggregationMode >= 0)
      rows.push_back("INSERT INTO metadata (var_name,var_value) VALUES ('BooleanAggregationMode','" +
                     std::to_string(fixture.booleanAggregationMode) + "')");
   for (const auto &[major, level] : fixture.levels)
      rows.push_back("INSERT INTO metadata (var_name,var_value) VALUES ('SchemaVersionLevel." + std::to_string(major) + "','" +
                     std::to_string(level) + "')");
   return rows;
}

// Runs the stage on a connection of its own, in one transaction, which
// spares SQLite a file sync per statement.
std::string WithConnection(const FreshDatabase &db, const StageRun &stage)
{
   db_handle_t *handle = db.connect();
   if (handle == nullptr)
      return "cannot connect";
   std::string failure = DBBegin(handle) ? stage(handle) : "cannot begin a transaction";
   if (failure.empty() && !DBCommit(handle))
      failure = "cannot commit";
   else if (!failure.empty())
      DBRollback(handle);
   DBDisconnect(handle);
   return failure;
}

// The stages from the last one a snapshot holds (fixture-snapshots.h), each
// kept as a snapshot once it is done, and then the finish, which is the
// test's own and not kept. A failure leaves the database empty, so nothing
// half built is mistaken for a fixture.
std::string BuildInStages(const FreshDatabase &db, const std::vector<BuildStage> &stages, const StageRun &finish)
{
   std::vector<std::string> keys;
   for (const BuildStage &stage : stages)
      keys.push_back(SnapshotKey(keys.empty() ? "" : keys.back(), stage.content));
   size_t done = stages.size();
   while ((done > 0) && !HasSnapshot(db.engine(), keys[done - 1]))
      done--;
   std::string failure = ((done > 0) && !RestoreSnapshot(db, keys[done - 1])) ? "cannot copy the snapshot " + keys[done - 1] : "";
   for (size_t i = done; failure.empty() && (i < stages.size()); i++)
   {
      failure = WithConnection(db, stages[i].run);
      if (failure.empty())
         SaveSnapshot(db, keys[i]);
   }
   if (failure.empty() && finish)
      failure = WithConnection(db, finish);
   if (!failure.empty())
      RestoreSnapshot(db, "");
   return failure;
}
} // namespace

SchemaLevels LevelsOfOlderMajors(int32_t major)
{
   SchemaLevels levels;
   for (const auto &[older, lastMinor] : s_lastMinors)
   {
      if (older < major)
         levels[older] = lastMinor;
   }
   return levels;
}

std::string BuildUpgradeFixture(const FreshDatabase &db, const UpgradeFixture &fixture)
{
   std::vector<BuildStage> stages(1);
   std::vector<UndoRow> rows;
   std::string failure = SchemaOnlyStage(db, &stages[0]);
   if (failure.empty())
      failure = UndoRowsOnTheWayUp(fixture, &rows);
   if (!failure.empty())
      return failure;
   for (BuildStage &stage : UndoRowStages(rows))
      stages.push_back(std::move(stage));
   return BuildInStages(db, stages, [&fixture](db_handle_t *handle) {
      std::string failure = RunStatements(handle, BookkeepingRows(fixture), "bookkeeping rows");
      return failure.empty() ? RunStatements(handle, fixture.seedRows, "seed rows") : failure;
   });
}

std::string BuildFreshSchema(const FreshDatabase &db)
{
   BuildStage schema;
   std::string failure = SchemaOnlyStage(db, &schema);
   return failure.empty() ? BuildInStages(db, {schema}, nullptr) : failure;
}

const std::vector<KnownShapeDifference> &UpgradedSchemaKnownDifferences()
{
   return s_knownDifferences;
}

std::vector<std::string> CompareWithFreshSchema(const FreshDatabase &upgraded, const FreshDatabase &fresh)
{
   SchemaShape shapes[2];
   const FreshDatabase *databases[2] = {&upgraded, &fresh};
   for (int i = 0; i < 2; i++)
      WithConnection(*databases[i], [&shapes, i](db_handle_t *handle) {
         shapes[i] = ReadSchemaShape(handle);
         return std::string();
      });
   return CompareSchemaShapes(shapes[1], shapes[0], s_knownDifferences);
}
