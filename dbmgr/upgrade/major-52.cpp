// Schema upgrades of major version 52: the configuration backup hook, package
// deployment, user tags, XML of maps and dashboards turned into JSON, rule
// action record numbers, and the back-ports of major 51's levels 23 to 27.
#include "../dbmgr.h"
#include "majors-50-52-shared.h"
#include "step-helpers.h"
#include "steps-61-62.h"
#include "upgrade-dispatchers.h"
#include <ovdbmgr.h>

namespace
{
// Steps in this file share one pattern: a chain of && that ends in RecordStepMinor. A failing link
// skips the rest, so the new level is recorded only once all the work before it has succeeded, and
// the function returns false otherwise.
bool UpgradeFrom52_0To52_1()
{
   // The text is stored as the script's source, so its line ends and comment block are part of the
   // data. As inserted, the hook simply returns the node's isSNMP attribute.
   static const wchar_t SOURCE[] = L"/* Available global variables:\r\n"
                                   L" *  $node - node to be tested (object of 'Node' class)\r\n"
                                   L" *\r\n"
                                   L" * Expected return value:\r\n"
                                   L" *  true/false - boolean - whether this node should be registered for configuration backup\r\n"
                                   L" */\r\n"
                                   L"return $node.isSNMP;\r\n";
   return InsertLibraryScript(27, L"b322c142-fdd5-433f-a820-05b2aa3daa39", L"Hook::RegisterForConfigurationBackup", SOURCE) &&
          RecordStepMinor(1);
}

bool UpgradeFrom52_1To52_2()
{
   // The pair 51, 23 names the level of the older major version that carries the same variable,
   // because a database may have received it there before it reached this step.
   return CreateBackPortedVariables(
              51, 23, {{L"Client.MinVersion", L"", 'S', nullptr, false, L"Minimal client version allowed for connection to this server."}}) &&
          RecordStepMinor(2);
}

bool UpgradeFrom52_2To52_3()
{
   return CreateBackPortedVariables(51, 24, {ALWAYS_CHECK_SNMP}) && RecordStepMinor(3);
}

bool UpgradeFrom52_3To52_4()
{
   // Both tables get the same pair of changes: system_tag is resized to 63 and a user_tag of the
   // same width is added. user_tag has no default and is not filled, so existing rows hold null in
   // it.
   return RunUnderSavepoint([] { return DBResizeColumn(g_dbHandle, L"items", L"system_tag", 63, true); }) &&
          RunUnderSavepoint([] { return DBResizeColumn(g_dbHandle, L"dc_tables", L"system_tag", 63, true); }) &&
          RunStepQuery(L"ALTER TABLE items ADD user_tag varchar(63)") && RunStepQuery(L"ALTER TABLE dc_tables ADD user_tag varchar(63)") &&
          RecordStepMinor(4);
}

bool UpgradeFrom52_4To52_5()
{
   // The order matters: a column added to a table with rows starts as null, so it is filled with 0
   // before the not-null constraint is set. Setting the constraint first would fail on the first
   // existing map.
   return RunStepQuery(L"ALTER TABLE network_maps ADD display_priority integer") &&
          RunStepQuery(L"UPDATE network_maps SET display_priority=0") && SetStepNotNull(L"network_maps", L"display_priority") &&
          RecordStepMinor(5);
}

// Creates the deployment log in one of two layouts with the same columns. They differ in the type
// of the two time columns and in the primary key, so a column added to one must be added to the
// other.
bool CreatePackageDeploymentLog()
{
   if (g_dbSyntax == DB_SYNTAX_TSDB)
   {
      // TimescaleDB demands that a unique key of a hypertable contain the partitioning column,
      // hence the key on job_id and execution_time instead of job_id alone. The table must exist
      // before create_hypertable can split it into chunks of 86400 seconds, which is one day.
      return CreateStepTable(L"CREATE TABLE package_deployment_log (job_id integer not null, execution_time timestamptz not null, "
                             L"completion_time timestamptz not null, node_id integer not null, user_id integer not null, status integer not "
                             L"null, failure_reason varchar(255) null, pkg_id integer not null, pkg_type varchar(15) null, pkg_name "
                             L"varchar(63) null, version varchar(31) null, platform varchar(63) null, pkg_file varchar(255) null, command "
                             L"varchar(255) null, description varchar(255) null, PRIMARY KEY(job_id,execution_time))") &&
             RunStepQuery(L"SELECT create_hypertable('package_deployment_log', 'execution_time', chunk_time_interval => interval '86400 "
                          L"seconds')");
   }
   return CreateStepTable(L"CREATE TABLE package_deployment_log (job_id integer not null, execution_time integer not null, "
                          L"completion_time integer not null, node_id integer not null, user_id integer not null, status integer not null, "
                          L"failure_reason varchar(255) null, pkg_id integer not null, pkg_type varchar(15) null, pkg_name varchar(63) null, "
                          L"version varchar(31) null, platform varchar(63) null, pkg_file varchar(255) null, command varchar(255) null, "
                          L"description varchar(255) null, PRIMARY KEY(job_id))");
}

bool UpgradeFrom52_5To52_6()
{
   // The jobs table keeps integer times on every database, unlike the log. The log has to be
   // created before its two indexes. The DELETE removes the old thread setting with its value;
   // PackageDeployment.MaxThreads starts at 25 and takes nothing over from it. The UPDATE changes
   // only a description, so a retention time already set for SNMP traps stays.
   return CreateStepTable(L"CREATE TABLE package_deployment_jobs (id integer not null, pkg_id integer not null, node_id integer not null, "
                          L"user_id integer not null, creation_time integer not null, execution_time integer not null, completion_time "
                          L"integer not null, status integer not null, failure_reason varchar(255) null, PRIMARY KEY(id))") &&
          CreatePackageDeploymentLog() && RunStepQuery(L"CREATE INDEX idx_pkglog_exec_time ON package_deployment_log(execution_time)") &&
          RunStepQuery(L"CREATE INDEX idx_pkglog_node ON package_deployment_log(node_id)") &&
          RunStepQuery(L"DELETE FROM config WHERE var_name='Agent.Upgrade.NumberOfThreads'") &&
          RunStepQuery(L"UPDATE config SET description='Retention time in days for logged SNMP traps. All SNMP trap records older than "
                       L"specified will be deleted by housekeeping process.' WHERE var_name='SNMP.Traps.LogRetentionTime'") &&
          CreateStepVariables({{L"PackageDeployment.JobRetentionTime", L"7", 'I', L"days", false,
                                L"Retention time in days for completed package deployment jobs. All completed jobs older than specified "
                                L"will be deleted by housekeeping process."},
                               {L"PackageDeployment.LogRetentionTime", L"90", 'I', L"days", false,
                                L"Retention time in days for package deployment log. All records older than specified will be deleted by "
                                L"housekeeping process."},
                               {L"PackageDeployment.MaxThreads", L"25", 'I', L"threads", true,
                                L"Maximum number of threads used for package deployment."}}) &&
          RecordStepMinor(6);
}

bool UpgradeFrom52_6To52_7()
{
   // Each call names the table, the two columns that identify a row, and the column whose content
   // is converted. Links and elements are converted under separate savepoints, and level 7 needs
   // both.
   return RunUnderSavepoint([] { return ConvertXmlToJson(L"network_map_links", L"map_id", L"link_id", L"element_data"); }) &&
          RunUnderSavepoint([] { return ConvertXmlToJson(L"network_map_elements", L"map_id", L"element_id", L"element_data"); }) &&
          RecordStepMinor(7);
}

bool UpgradeFrom52_7To52_8()
{
   // The batch holds one statement per line. $SQL:INT64 is a placeholder for the 64-bit integer
   // type, whose name differs between databases. The three columns may be null, so entries logged
   // earlier need no fill.
   return RunStepBatch(L"ALTER TABLE notification_log ADD event_code integer\n"
                       L"ALTER TABLE notification_log ADD event_id $SQL:INT64\n"
                       L"ALTER TABLE notification_log ADD rule_id varchar(36)\n") &&
          RecordStepMinor(8);
}

bool UpgradeFrom52_8To52_9()
{
   // Nothing in the schema changes here, but the level must still advance: the step table finds
   // the next function by the current minor, and the row for 9 can be reached only from 8.
   return RecordStepMinor(9);
}

bool UpgradeFrom52_9To52_10()
{
   // Filling stays in the batch and the constraint follows as a separate call, since it can hold
   // only when no node has a null left.
   return RunStepBatch(L"ALTER TABLE nodes ADD expected_capabilities $SQL:INT64\nUPDATE nodes SET expected_capabilities=0\n") &&
          SetStepNotNull(L"nodes", L"expected_capabilities") && RecordStepMinor(10);
}

bool UpgradeFrom52_10To52_11()
{
   return CreateStepVariables({{L"RADIUS.NASIdentifier", L"", 'S', nullptr, false,
                                L"Value for NAS-Identifier attribute in RADIUS reuest (will not be sent if empty)."},
                               {L"RADIUS.ServiceType", L"8", 'I', nullptr, false,
                                L"Value for Service-Type attribute in RADIUS request. Value of 0 will exclude service type from request "
                                L"attributes."}}) &&
          RecordStepMinor(11);
}

bool UpgradeFrom52_11To52_12()
{
   return RecordStepMinor(12);
}

bool UpgradeFrom52_12To52_13()
{
   // WidenScheduledTaskIds is passed as a function and not called here, which leaves it to
   // RunBackPortedWork whether and when it runs. 51, 26 is the level that has the same work.
   return RunBackPortedWork(51, 26, WidenScheduledTaskIds) && RecordStepMinor(13);
}

bool UpgradeFrom52_13To52_14()
{
   // One table is passed through twice because a dashboard element has two documents, its data and
   // its layout. Both must be converted before level 14 is recorded.
   return RunUnderSavepoint([] { return ConvertXmlToJson(L"dashboard_elements", L"dashboard_id", L"element_id", L"element_data"); }) &&
          RunUnderSavepoint([] { return ConvertXmlToJson(L"dashboard_elements", L"dashboard_id", L"element_id", L"layout_data"); }) &&
          RecordStepMinor(14);
}

bool UpgradeFrom52_14To52_15()
{
   // Only the restart flag is cleared; the intervals themselves keep their values.
   return RunStepQuery(L"UPDATE config SET need_server_restart=0 WHERE var_name IN ('DataCollection.InstancePollingInterval',"
                       L"'Objects.Conditions.PollingInterval','Topology.RoutingTableUpdateInterval','Topology.PollingInterval')") &&
          RecordStepMinor(15);
}

bool UpgradeFrom52_15To52_16()
{
   // Existing statistics rows get a jitter of 0, which lets the column become not null.
   return RunStepBatch(L"ALTER TABLE icmp_statistics ADD jitter integer\nUPDATE icmp_statistics SET jitter=0\n") &&
          SetStepNotNull(L"icmp_statistics", L"jitter") && RecordStepMinor(16);
}

bool UpgradeFrom52_16To52_17()
{
   return RunUnderSavepoint([] { return DBResizeColumn(g_dbHandle, L"agent_pkg", L"command", 4000, true); }) && RecordStepMinor(17);
}

bool UpgradeFrom52_17To52_18()
{
   return RunBackPortedWork(51, 27, CreateResponsibleUserEvents) && RecordStepMinor(18);
}

bool UpgradeFrom52_18To52_19()
{
   // This changes the declared type of the settings to 'P' and leaves the stored values untouched.
   return RunStepQuery(L"UPDATE config SET data_type='P' WHERE var_name IN ('Jira.Password','LDAP.SyncUserPassword','RADIUS.SecondarySecret',"
                       L"'RADIUS.Secret','SNMP.Agent.V3.AuthenticationPassword','SNMP.Agent.V3.EncryptionPassword')") &&
          RecordStepMinor(19);
}

bool UpgradeFrom52_19To52_20()
{
   // The variable's definition is a shared constant that major 53 uses too, where the same change
   // is applied as a back-port of 52, 20. Editing the constant therefore affects both upgrade
   // paths.
   return CreateStepVariables({SCHEDULER_REQUIRE_CONNECTIVITY}) && RecordStepMinor(20);
}

bool UpgradeFrom52_20To52_21()
{
   // The same routine serves the step from 53.6 to 53.7, so a change to it has to suit both paths.
   return KeyRuleActionsByRecordNumber() && RecordStepMinor(21);
}

bool UpgradeFrom52_21To52_22()
{
   return RenameRoutingTableSettings() && RecordStepMinor(22);
}

bool UpgradeFrom52_22To52_23()
{
   return CreateStepVariables({CLIENT_WELCOME_PAGE}) && RecordStepMinor(23);
}

bool UpgradeFrom52_23To52_24()
{
   // TimescaleDB has a syntax code of its own, so it does not enter this branch and only has its
   // level recorded.
   if (g_dbSyntax == DB_SYNTAX_PGSQL)
   {
      // The flag must be read before the DELETE below removes it. If it is missing, the default 0
      // applies and DataTablesHavePK is set to 1; if it is 1, nothing is written. The result of
      // the write is not tested, so the step goes on to the DELETE either way.
      if (DBMgrMetaDataReadInt32(L"PostgreSQL.SkipPrimaryKeyUpdate", 0) == 0)
         RunUnderSavepoint([] { return DBMgrMetaDataWriteInt32(L"PostgreSQL.DataTablesHavePK", 1); }, StatementKind::Unguarded);
      if (!RunStepQuery(L"DELETE FROM metadata WHERE var_name='PostgreSQL.SkipPrimaryKeyUpdate'"))
         return false;
   }
   return RecordStepMinor(24);
}

bool UpgradeFrom52_24To53_0()
{
   // Crossing into a new major version sets major and minor together, 53 and 0, instead of
   // recording a minor of 52.
   return RunUnderSavepoint([] { return SetMajorSchemaVersion(53, 0); });
}

// Newest first; the first row of a minor wins.
const UpgradeStep s_major52Steps[] = {
    {24, 53, 0, UpgradeFrom52_24To53_0},   {23, 52, 24, UpgradeFrom52_23To52_24}, {22, 52, 23, UpgradeFrom52_22To52_23},
    {21, 52, 22, UpgradeFrom52_21To52_22}, {20, 52, 21, UpgradeFrom52_20To52_21}, {19, 52, 20, UpgradeFrom52_19To52_20},
    {18, 52, 19, UpgradeFrom52_18To52_19}, {17, 52, 18, UpgradeFrom52_17To52_18}, {16, 52, 17, UpgradeFrom52_16To52_17},
    {15, 52, 16, UpgradeFrom52_15To52_16}, {14, 52, 15, UpgradeFrom52_14To52_15}, {13, 52, 14, UpgradeFrom52_13To52_14},
    {12, 52, 13, UpgradeFrom52_12To52_13}, {11, 52, 12, UpgradeFrom52_11To52_12}, {10, 52, 11, UpgradeFrom52_10To52_11},
    {9, 52, 10, UpgradeFrom52_9To52_10},   {8, 52, 9, UpgradeFrom52_8To52_9},     {7, 52, 8, UpgradeFrom52_7To52_8},
    {6, 52, 7, UpgradeFrom52_6To52_7},     {5, 52, 6, UpgradeFrom52_5To52_6},     {4, 52, 5, UpgradeFrom52_4To52_5},
    {3, 52, 4, UpgradeFrom52_3To52_4},     {2, 52, 3, UpgradeFrom52_2To52_3},     {1, 52, 2, UpgradeFrom52_1To52_2},
    {0, 52, 1, UpgradeFrom52_0To52_1},
};
} // namespace

bool UpgradeFromV52()
{
   // A row reads as current minor, target major, target minor and function: {23, 52, 24, ...}
   // takes 52.23 to 52.24. The count is derived from the array's size, so a new row is picked up
   // without another edit.
   return RunUpgradeSteps(52, s_major52Steps, sizeof(s_major52Steps) / sizeof(s_major52Steps[0]));
}
