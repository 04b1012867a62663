// Steps 30.22 to 30.60 of major version 30, nearly all back-ports of major
// 22's levels 13 to 46: unbound agent tunnels and their events, settings of
// alarms, scripts and data writers, responsible users, zones of logged
// events, threshold instances with a maintenance copy, action GUIDs, agent
// identity and hypervisors of nodes, auto-bind targets and versions in
// tables of their own, address lists per zone and proxy, agent policies
// turned into templates, software inventory and the single-table data
// layout.
#include "../dbmgr.h"
#include "major-22-changes.h"
#include "major-30-helpers.h"
#include "major-30-steps.h"
#include "shared-routines.h"
#include "step-helpers.h"
#include <ovdbmgr.h>

namespace
{
// The auto-bind flags of an object: bits 0 and 1 of its common flags. A
// failed read stops the step unless -X is set, and the flags count as 0.
bool ReadObjectFlags(uint32_t id, uint32_t *flags, bool *found)
{
   *flags = 0;
   *found = false;
   // Both outputs already hold their defaults at this point, so a failed read under -X and an
   // object without a properties row look the same to the caller: found is false and the flags are
   // 0.
   db_result_t *result = SelectForStep(String::format(L"SELECT flags FROM object_properties WHERE object_id=%u", id));
   if (result == nullptr)
      return g_ignoreErrors;
   *found = DBGetNumRows(result) > 0;
   if (*found)
      *flags = DBGetFieldUInt32(result, 0, 0);
   DBFreeResult(result);
   return true;
}

// Holds the statements that all three groups of MoveAutoBindTargets share and frees them at the
// end of that method. It owns them, so it is passed by reference; a copy would free each statement
// a second time.
struct AutoBindStatements
{
   db_statement_t *target = nullptr;  // auto_bind_target
   db_statement_t *version = nullptr; // versionable_object
   db_statement_t *flags = nullptr;   // object_properties.flags

   // All three are required, even though containers do not use the version statement, so the
   // groups are either all moved or all left out.
   bool prepared() const { return (target != nullptr) && (version != nullptr) && (flags != nullptr); }
   ~AutoBindStatements()
   {
      for (db_statement_t *statement : {target, version, flags})
      {
         if (statement != nullptr)
            DBFreeStatement(statement);
      }
   }
};

// Reports the result of one row's write to the loop that called it, which decides whether the
// remaining rows are still tried.
bool ExecuteChecked(db_statement_t *statement)
{
   return RunUnderSavepoint([statement] { return SQLExecute(statement); }, StatementKind::Checked);
}

enum class AutoBindSource
{
   Versioned, // templates and agent policies: columns id, version, filter; flags bits 0 and 1 cleared
   Container, // containers: columns id, filter; every flag cleared, no version kept
};

bool MoveAutoBindRow(AutoBindStatements &s, db_result_t *rows, int row, AutoBindSource source)
{
   // The object's current flags are read before they are overwritten, and the auto-bind row is
   // then built from the value in memory. Flags of 7 on a template leave 4 in object_properties
   // and give "1" for both bind and unbind; flags of 5 also leave 4, but give "1" and "0".
   uint32_t id = DBGetFieldUInt32(rows, row, 0);
   if (source == AutoBindSource::Versioned)
   {
      DBBind(s.version, 1, DB_SQLTYPE_INTEGER, id);
      DBBind(s.version, 2, DB_SQLTYPE_INTEGER, DBGetFieldInt32(rows, row, 1));
      if (!ExecuteChecked(s.version))
         return false;
   }
   uint32_t flags;
   bool found;
   if (!ReadObjectFlags(id, &flags, &found))
      return false;
   // An object without a properties row has no flags to clear, so only this update is skipped. Its
   // filter is still moved, with both flags "0".
   if (found)
   {
      // The mask ~3u takes off bits 0 and 1, which move to auto_bind_target, and keeps the rest.
      uint32_t kept = (source == AutoBindSource::Versioned) ? (flags & ~3u) : 0;
      DBBind(s.flags, 1, DB_SQLTYPE_INTEGER, static_cast<int32_t>(kept));
      DBBind(s.flags, 2, DB_SQLTYPE_INTEGER, id);
      if (!ExecuteChecked(s.flags))
         return false;
   }
   DBBind(s.target, 1, DB_SQLTYPE_INTEGER, id);
   // The filter is the third column for versioned sources and the second for containers, whose
   // query has no version. The text is allocated by DBGetField and handed over to the binding with
   // DB_BIND_DYNAMIC, so it is not freed here.
   DBBind(s.target, 2, DB_SQLTYPE_TEXT, DBGetField(rows, row, (source == AutoBindSource::Versioned) ? 2 : 1, nullptr, 0), DB_BIND_DYNAMIC);
   DBBind(s.target, 3, DB_SQLTYPE_VARCHAR, (flags & 1) ? L"1" : L"0", DB_BIND_STATIC);
   DBBind(s.target, 4, DB_SQLTYPE_VARCHAR, (flags & 2) ? L"1" : L"0", DB_BIND_STATIC);
   return ExecuteChecked(s.target);
}

bool MoveAutoBindGroup(AutoBindStatements &s, const wchar_t *query, AutoBindSource source)
{
   db_result_t *rows = SelectForStep(query);
   if (rows == nullptr)
      return g_ignoreErrors;
   // Statements that could not be prepared fail the group unless -X is set; with it the rows are
   // passed over and the group counts as done. Otherwise the first row that fails ends the loop.
   bool success = s.prepared() || g_ignoreErrors;
   int count = DBGetNumRows(rows);
   for (int row = 0; s.prepared() && success && (row < count); row++)
      success = MoveAutoBindRow(s, rows, row, source);
   DBFreeResult(rows);
   return success;
}

bool MoveAutoBindTargets()
{
   // The three sources write to the same two new tables, which have object_id as primary key, so
   // an id may occur in only one of them. The method has to run before the step drops the version
   // and filter columns that these queries read.
   AutoBindStatements s;
   s.target = PrepareForStep(L"INSERT INTO auto_bind_target (object_id,bind_filter,bind_flag,unbind_flag) VALUES (?,?,?,?)", true);
   s.version = PrepareForStep(L"INSERT INTO versionable_object (object_id,version) VALUES (?,?)", true);
   s.flags = PrepareForStep(L"UPDATE object_properties SET flags=? WHERE object_id=?", true);
   return MoveAutoBindGroup(s, L"SELECT id,version,apply_filter FROM templates", AutoBindSource::Versioned) &&
          MoveAutoBindGroup(s, L"SELECT id,auto_bind_filter FROM object_containers WHERE object_class=5", AutoBindSource::Container) &&
          MoveAutoBindGroup(s, L"SELECT id,version,deploy_filter FROM ap_common", AutoBindSource::Versioned);
}

// The content of a policy: the first row of its file, null when it has
// none; false when the read failed.
bool ReadPolicyContent(int32_t id, int32_t type, wchar_t **content)
{
   *content = nullptr;
   // Type 1 has its text in ap_config_files, and any other type is looked up in ap_log_parser.
   // That is enough because ConvertPolicies selects types 1 and 2 only. The caller owns the text
   // that comes back.
   db_result_t *result = SelectForStep(String::format(
       (type == 1) ? L"SELECT file_content FROM ap_config_files WHERE policy_id=%d" : L"SELECT file_content FROM ap_log_parser WHERE policy_id=%d",
       id));
   if (result == nullptr)
      return false;
   if (DBGetNumRows(result) > 0)
      *content = DBGetField(result, 0, 0, nullptr, 0);
   DBFreeResult(result);
   return true;
}

enum class RowResult
{
   Done,
   EndsTheLoop, // and stops the step unless -X is set
   Failed,      // stops the step unless -X is set; the loop goes on
};

// A policy becomes a template with the same id, and its content becomes an ap_common row owned by
// that template. Policy 1205 of type 1 gives a templates row 1205 and an ap_common row with
// owner_id 1205, type AgentConfig, version 0 and the old policy's name and GUID. Keeping the id
// means that its object_properties row and its bindings stay valid.
RowResult ConvertPolicy(db_result_t *policies, int row)
{
   int32_t id = DBGetFieldInt32(policies, row, 0), type = DBGetFieldInt32(policies, row, 1);
   wchar_t name[64], guid[64];
   DBGetField(policies, row, 2, name, 64);
   DBGetField(policies, row, 3, guid, 64);
   wchar_t *content;
   if (!ReadPolicyContent(id, type, &content))
      return RowResult::EndsTheLoop;
   db_statement_t *templateRow = PrepareForStep(L"INSERT INTO templates (id) VALUES (?)", false);
   if (templateRow == nullptr)
   {
      // Until the content is bound below, each early return has to free it.
      MemFree(content);
      return RowResult::EndsTheLoop;
   }
   DBBind(templateRow, 1, DB_SQLTYPE_INTEGER, id);
   bool templateAdded = ExecuteChecked(templateRow);
   DBFreeStatement(templateRow);
   // The policy row is tried only when its template exists. A null statement thus has two causes,
   // told apart below: a rejected template concerns this row alone, while a prepare that fails
   // ends the loop.
   db_statement_t *policy = templateAdded ? PrepareForStep(L"INSERT INTO ap_common (policy_name,owner_id,policy_type,file_content,"
                                                           L"version,guid) VALUES (?,?,?,?,?,?)",
                                                           false)
                                          : nullptr;
   if (policy == nullptr)
   {
      MemFree(content);
      return templateAdded ? RowResult::EndsTheLoop : RowResult::Failed;
   }
   // The static binds point at the local arrays, which live until the statement has been executed
   // and freed. The content goes to the binding with DB_BIND_DYNAMIC, so from here on it must not
   // be freed in this method.
   DBBind(policy, 1, DB_SQLTYPE_TEXT, name, DB_BIND_STATIC);
   DBBind(policy, 2, DB_SQLTYPE_INTEGER, id);
   DBBind(policy, 3, DB_SQLTYPE_VARCHAR, (type == 1) ? L"AgentConfig" : L"LogParserConfig", DB_BIND_STATIC);
   DBBind(policy, 4, DB_SQLTYPE_VARCHAR, content, DB_BIND_DYNAMIC);
   DBBind(policy, 5, DB_SQLTYPE_INTEGER, static_cast<int32_t>(0));
   DBBind(policy, 6, DB_SQLTYPE_VARCHAR, guid, DB_BIND_STATIC);
   bool policyAdded = ExecuteChecked(policy);
   DBFreeStatement(policy);
   return policyAdded ? RowResult::Done : RowResult::Failed;
}

bool ConvertPolicies()
{
   // The join takes name and GUID from object_properties, where they are kept for every object; a
   // policy without a row there is not converted, nor is one of another type. Such policies are
   // lost when RemovePolicyTables drops ap_common_old.
   db_result_t *policies = SelectForStep(L"SELECT id,policy_type,name,guid FROM ap_common_old a INNER JOIN object_properties p ON "
                                         L"p.object_id=a.id WHERE policy_type IN (1,2)");
   if (policies == nullptr)
      return g_ignoreErrors;
   bool success = true;
   int count = DBGetNumRows(policies);
   for (int row = 0; row < count; row++)
   {
      RowResult result = ConvertPolicy(policies, row);
      // Without -X anything but Done makes success false and ends the loop. With -X a Failed row
      // is passed over and the next one is tried, while EndsTheLoop still stops the conversion but
      // lets the step carry on.
      if (result != RowResult::Done)
         success = g_ignoreErrors;
      if (!success || (result == RowResult::EndsTheLoop))
         break;
   }
   DBFreeResult(policies);
   return success;
}

bool BindPoliciesAsTemplates()
{
   // The converted templates kept the policies' ids, so a binding carries over unchanged: policy
   // 1205 bound to node 310 becomes template 1205 mapped to node 310. A failed read stops the
   // step, as UpdateEachRow does by default.
   return UpdateEachRow(L"SELECT policy_id,node_id FROM ap_bindings", L"INSERT INTO dct_node_map (template_id,node_id) VALUES (?,?)",
                        [](db_statement_t *insert, db_result_t *bindings, int row)
                        {
                           DBBind(insert, 1, DB_SQLTYPE_INTEGER, DBGetFieldInt32(bindings, row, 0));
                           DBBind(insert, 2, DB_SQLTYPE_INTEGER, DBGetFieldInt32(bindings, row, 1));
                        });
}

// Runs last in the step, once ConvertPolicies and BindPoliciesAsTemplates have read the tables
// dropped here. The members of container 5 move to container 3 before the rows of object 5 are
// deleted, so they keep a parent, and the containers of class 15 become class 9. The first
// statement that fails ends the list.
bool RemovePolicyTables()
{
   static const wchar_t *const statements[] = {
       L"UPDATE container_members SET container_id=3 WHERE container_id=5",
       L"UPDATE object_containers SET object_class=9 WHERE object_class=15",
       L"DELETE FROM object_containers WHERE id=5",
       L"DELETE FROM object_custom_attributes WHERE object_id=5",
       L"DELETE FROM object_urls WHERE object_id=5",
       L"DELETE FROM responsible_users WHERE object_id=5",
       L"DELETE FROM acl WHERE object_id=5",
       L"DELETE FROM object_properties WHERE object_id=5",
       L"DELETE FROM scheduled_tasks WHERE taskid='Policy.Deploy'",
       L"DELETE FROM scheduled_tasks WHERE taskid='Policy.Uninstall'",
       L"DROP TABLE ap_common_old",
       L"DROP TABLE ap_log_parser",
       L"DROP TABLE ap_config_files",
       L"DROP TABLE ap_bindings",
   };
   for (const wchar_t *statement : statements)
   {
      if (!RunStepQuery(statement))
         return false;
   }
   return true;
}
} // namespace

bool UpgradeFrom30_22To30_23()
{
   return RunBackPortedWork(22, 13, CreateUnboundTunnelEventAndSettings) && RecordStepMinor(23);
}

bool UpgradeFrom30_23To30_24()
{
   return RunBackPortedWork(22, 14, AddDciDeleteAlarmTermination) &&
          RunStepQuery(L"UPDATE config SET units='days' WHERE var_name='BlockInactiveUserAccounts'") && RecordStepMinor(24);
}

bool UpgradeFrom30_24To30_25()
{
   return RunBackPortedWork(22, 15, MoveScriptFunctionSettings) && RecordStepMinor(25);
}

bool UpgradeFrom30_25To30_26()
{
   // The update of the units does not depend on the back-ported work, so they are seconds also in
   // a database whose setting was already there.
   return RunBackPortedWork(22, 16, [] { return AddScriptErrorReportInterval(L"seconds"); }) &&
          RunStepQuery(L"UPDATE config SET units='seconds' WHERE var_name='DataCollection.ScriptErrorReportInterval'") &&
          RecordStepMinor(26);
}

bool UpgradeFrom30_26To30_27()
{
   return CreateStepTable(L"CREATE TABLE responsible_users (   object_id integer not null,   user_id integer not null,   "
                          L"PRIMARY KEY(object_id,user_id))") &&
          RecordStepMinor(27);
}

bool UpgradeFrom30_27To30_28()
{
   return RunBackPortedWork(22, 17, AddDataQueuesSetting) && RecordStepMinor(28);
}

bool UpgradeFrom30_28To30_29()
{
   return RunBackPortedWork(22, 18, [] { return AddRawDataFlushInterval(L"seconds"); }) &&
          RunStepQuery(L"UPDATE config SET units='seconds' WHERE var_name='DBWriter.RawDataFlushInterval'") && RecordStepMinor(29);
}

bool UpgradeFrom30_29To30_30()
{
   return RunBackPortedWork(22, 19, AddSyncerThreadPool) &&
          RunStepQuery(L"UPDATE config SET units='' WHERE var_name like 'ThreadPool.%'") && RecordStepMinor(30);
}

bool UpgradeFrom30_30To30_31()
{
   return RunBackPortedWork(22, 20, CorrectSettingDescriptions) && RecordStepMinor(31);
}

bool UpgradeFrom30_31To30_32()
{
   return RunBackPortedWork(22, 21, AddLogZones) && RecordStepMinor(32);
}

bool UpgradeFrom30_32To30_33()
{
   return RunBackPortedWork(22, 22, AddIgnoreHelpdeskStateSetting) && RecordStepMinor(33);
}

bool UpgradeFrom30_33To30_35()
{
   // Goes from 33 straight to 35 and passes the 24 that the next step stands for, so a database
   // coming this way does not run that step. The one below serves a database that is already at
   // 34.
   return RunBackPortedWork(22, 23, AddMaintenanceCopies, 24) && RecordStepMinor(35);
}

bool UpgradeFrom30_34To30_35()
{
   return RunBackPortedWork(22, 24, RenameThresholdInstanceRow) && RecordStepMinor(35);
}

bool UpgradeFrom30_35To30_36()
{
   return RunBackPortedWork(22, 25, AddActionGuids) && RecordStepMinor(36);
}

bool UpgradeFrom30_36To30_37()
{
   return RunBackPortedWork(22, 26, AddCertificateLogAndAgentIdentity) && RecordStepMinor(37);
}

bool UpgradeFrom30_37To30_38()
{
   // At level 27 of major 22 or above, the two settings exist already, so only their units are
   // filled in. Below it, the settings are created by the back-ported work.
   if (GetSchemaLevelForMajorVersion(22) >= 27)
      return RunStepBatch(L"UPDATE config SET units='milliseconds' WHERE var_name='Client.ObjectBrowser.FilterDelay'\n"
                          L"UPDATE config SET units='characters' WHERE var_name='Client.ObjectBrowser.MinFilterStringLength'\n<END>") &&
             RecordStepMinor(38);
   return RunBackPortedWork(22, 27,
                            [] { return AddObjectBrowserFilterSettings(L"Delay between typing in object browser's filter and applying it to object tree."); }) &&
          RecordStepMinor(38);
}

bool UpgradeFrom30_38To30_39()
{
   return RunBackPortedWork(22, 28, CreateTunnelOpenAndClosedEvents) && RecordStepMinor(39);
}

bool UpgradeFrom30_39To30_40()
{
   return RunBackPortedWork(22, 29, NameAgentIdInTunnelEvents) && RecordStepMinor(40);
}

bool UpgradeFrom30_40To30_41()
{
   return RunBackPortedWork(22, 30, AddHypervisorInfo) && RecordStepMinor(41);
}

bool UpgradeFrom30_41To30_42()
{
   return RunBackPortedWork(22, 31, AddInterfaceVlanList) && RecordStepMinor(42);
}

bool UpgradeFrom30_42To30_43()
{
   return RunBackPortedWork(22, 32, AddDiscoveryAndObjectCreateHooks) && RecordStepMinor(43);
}

bool UpgradeFrom30_43To30_44()
{
   return RunBackPortedWork(22, 33, AddActionTimers) && RecordStepMinor(44);
}

bool UpgradeFrom30_44To30_45()
{
   return RunBackPortedWork(22, 34, AddRawEventDataAndTaskKey) && RecordStepMinor(45);
}

bool UpgradeFrom30_45To30_46()
{
   // Both new tables must exist before MoveAutoBindTargets fills them, and the old columns may be
   // dropped only after it, as they hold the sole copy of the filters and versions it reads.
   return CreateStepTable(L"CREATE TABLE auto_bind_target (   object_id integer not null,   bind_filter $SQL:TEXT null,   bind_flag "
                          L"char(1) null,   unbind_flag char(1) null,   PRIMARY KEY(object_id))") &&
          CreateStepTable(L"CREATE TABLE versionable_object (   object_id integer not null,   version integer not null,   "
                          L"PRIMARY KEY(object_id))") &&
          MoveAutoBindTargets() && DropStepColumn(L"templates", L"version") && DropStepColumn(L"templates", L"apply_filter") &&
          DropStepColumn(L"ap_common", L"version") && DropStepColumn(L"ap_common", L"deploy_filter") &&
          DropStepColumn(L"object_containers", L"auto_bind_filter") && RecordStepMinor(46);
}

bool UpgradeFrom30_46To30_47()
{
   return RunBackPortedWork(22, 35, AddTunnelPortAndTopologyCorrelation) && RecordStepMinor(47);
}

bool UpgradeFrom30_47To30_48()
{
   return RunBackPortedWork(22, 36, SetMaintenanceAndPortColumnsNotNull) && RecordStepMinor(48);
}

bool UpgradeFrom30_48To30_49()
{
   return RunBackPortedWork(22, 38, AddServerStartedEvent) && RecordStepMinor(49);
}

bool UpgradeFrom30_49To30_50()
{
   return RunBackPortedWork(22, 39,
                            [] { return CopyLdapMappingToGroups(true, L"The name of an attribute whose value will be used as a group's login name."); }) &&
          RecordStepMinor(50);
}

bool UpgradeFrom30_50To30_51()
{
   return RunBackPortedWork(22, 40, AddGracePeriodStart) && RecordStepMinor(51);
}

bool UpgradeFrom30_51To30_52()
{
   return RunBackPortedWork(22, 41, RenameThresholdRowNumber) && RecordStepMinor(52);
}

bool UpgradeFrom30_52To30_53()
{
   return CreateStepVariables({{L"DataCollection.StartupDelay", L"0", 'B', nullptr, true,
                                L"Enable/disable randomized data collection delays on server startup for evening server load "
                                L"distrubution."}}) &&
          RecordStepMinor(53);
}

bool UpgradeFrom30_53To30_54()
{
   return RunBackPortedWork(22, 42, AddAddressListZonesAndProxies) && RecordStepMinor(54);
}

bool UpgradeFrom30_54To30_55()
{
   return RunBackPortedWork(22, 43, AddParallelDiscoverySettings) && RecordStepMinor(55);
}

// Moves the old ap_common aside to free its name for the new table, which has a different layout
// with guid as its key. ConvertPolicies then fills the new table from ap_common_old, and the
// bindings follow, because they refer to the templates it adds. The old tables go last, when
// nothing needs them any more.
bool UpgradeFrom30_55To30_56()
{
   // When the rename fails, the create meets the table still there and acts as it does for any existing table.
   return RunUnderSavepoint([] { return DBRenameTable(g_dbHandle, L"ap_common", L"ap_common_old"); }, StatementKind::Unguarded) &&
          CreateStepTable(L"CREATE TABLE ap_common (policy_name varchar(63) not null, owner_id integer not null, policy_type "
                          L"varchar(31) not null, file_content $SQL:TEXT null, version integer not null, guid varchar(36) not null, "
                          L"PRIMARY KEY(guid))") &&
          ConvertPolicies() && BindPoliciesAsTemplates() && RemovePolicyTables() && RecordStepMinor(56);
}

bool UpgradeFrom30_56To30_57()
{
   // The version is part of the key, so a node can list the same package in two versions at once,
   // but not the same version twice.
   return CreateStepTable(L"CREATE TABLE software_inventory (node_id integer not null, name varchar(127) not null, version varchar(47) "
                          L"not null, vendor varchar(63) null, install_date integer not null, url varchar(255) null, description "
                          L"varchar(255) null, PRIMARY KEY(node_id,name,version))") &&
          RecordStepMinor(57);
}

bool UpgradeFrom30_57To30_58()
{
   return RunBackPortedWork(22, 44, AddMergeDuplicateNodesSetting) && RecordStepMinor(58);
}

bool UpgradeFrom30_58To30_59()
{
   // As in the earlier steps that set units, the update stands outside the back-ported work and
   // also reaches a setting that was there before.
   return RunBackPortedWork(22, 45, AddResolvedAlarmExpiration) &&
          RunStepQuery(L"UPDATE config SET units='seconds' WHERE var_name='Alarms.ResolveExpirationTime'") && RecordStepMinor(59);
}

bool UpgradeFrom30_59To30_60()
{
   return RunBackPortedWork(22, 46, CreateSingleDataTables) &&
          RecordStepMinor(60);
}
