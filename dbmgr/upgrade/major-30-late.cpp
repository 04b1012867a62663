// Steps 30.60 to 30.87 of major version 30: new names of the topology
// settings, node hardware components and inventory, numeric ids of threshold
// instances, several proxies per zone, messages through the user agent, the
// network discovery type, event tags in place of event groups, and the
// single-table data without node id (on TimescaleDB split by storage class
// behind two views, the rows moved by a background upgrade); with the
// back-ports of major 22's levels 47 to 59.
#include "../dbmgr.h"
#include "major-22-changes.h"
#include "major-30-helpers.h"
#include "major-30-steps.h"
#include "step-helpers.h"
#include <ovdbmgr.h>
#include <cwchar>

namespace
{
// Appended to the descriptions of both hardware events of step 30.71 to 30.72. The numbers have to
// agree with the placeholders in those events' messages, where %1, %4 and %2 are category, model
// and type.
const wchar_t *const HARDWARE_COMPONENT_PARAMETERS =
    L"\r\nParameters:\r\n   1) Category\r\n   2) Type\r\n   3) Vendor\r\n   4) Model\r\n   5) Location\r\n   6) Part number\r\n"
    L"   7) Serial number\r\n   8) Capacity\r\n   9) Description";

bool ConfigSwitchIsOn(const wchar_t *name)
{
   String value;
   // A setting counts as on only when its row exists and its value starts with a nonzero decimal
   // number: "1" is on, while "0", an absent row and a text such as "yes", which wcstol turns into
   // 0, are all off. The name goes into the query unescaped, so it has to be a literal from this
   // code.
   return ReadFirstValue(String::format(L"SELECT var_value from config WHERE var_name='%ls'", name), &value) &&
          (wcstol(value.cstr(), nullptr, 10) != 0);
}

bool CreateDiscoveryType()
{
   // Both old switches must be read before the batch below deletes them. RunNetworkDiscovery off
   // gives 0 whatever the other switch says; on, it gives 3 with ActiveNetworkDiscovery and 1
   // without. Type 2 is offered as a choice but never results from this conversion, since the old
   // active switch had no effect here without the first one.
   const wchar_t *type = !ConfigSwitchIsOn(L"RunNetworkDiscovery") ? L"0" : ConfigSwitchIsOn(L"ActiveNetworkDiscovery") ? L"3" : L"1";
   return RunStepBatch(L"INSERT INTO config_values (var_name,var_value,var_description) VALUES ('NetworkDiscovery.Type','0','Disabled')\n"
                       L"INSERT INTO config_values (var_name,var_value,var_description) VALUES ('NetworkDiscovery.Type','1','Passive only')\n"
                       L"INSERT INTO config_values (var_name,var_value,var_description) VALUES ('NetworkDiscovery.Type','2','Active only')\n"
                       L"INSERT INTO config_values (var_name,var_value,var_description) VALUES "
                       L"('NetworkDiscovery.Type','3','Passive and active')\n"
                       L"DELETE FROM config WHERE var_name='RunNetworkDiscovery'\n"
                       L"DELETE FROM config WHERE var_name='ActiveNetworkDiscovery'\n<END>") &&
          RunUnderSavepoint(
              [type] {
                 // The new setting starts with the type carried over from the old switches, which
                 // may be 1 or 3. The update after it then sets the default to 0 apart from that
                 // value, so a converted installation keeps its mode and still shows disabled as
                 // the default.
                 return CreateConfigParam(L"NetworkDiscovery.Type", type, L"Type of the network discovery.", nullptr, 'C', true, true, false, true);
              }) &&
          RunStepQuery(L"UPDATE config SET default_value='0' WHERE var_name='NetworkDiscovery.Type'");
}

// The names of an event's groups, trimmed and joined by commas.
class EventTagWriter
{
 public:
   bool prepare()
   {
      m_update = PrepareForStep(L"UPDATE event_cfg SET tags=? WHERE event_code=?", true);
      return m_update != nullptr;
   }
   // The writer owns the prepared statement and frees it on every way out of
   // ConvertEventGroupsToTags, also when prepare() failed and there is none.
   ~EventTagWriter()
   {
      if (m_update != nullptr)
         DBFreeStatement(m_update);
   }

   // Writes the tags gathered so far when the code changes.
   bool add(uint32_t code, const String &groupName)
   {
      // Rows of one event must arrive next to each other, because a change of code is the only
      // sign that an event is complete. For (5,A), (5,B), (7,C) the third call writes "A,B" for
      // event 5 and starts collecting for 7. On the first call m_tags is still empty, so the flush
      // writes nothing.
      if ((code != m_code) && !flush())
         return false;
      m_code = code;
      // A name that is blank after trimming adds neither text nor comma, so the list never gets an
      // empty entry.
      if (!groupName.isEmpty())
      {
         if (!m_tags.isEmpty())
            m_tags.append(L",");
         m_tags.append(groupName);
      }
      return true;
   }

   bool flush()
   {
      // Events without a usable group name are left alone, and their tags column keeps its NULL.
      // This also makes a call before the first row harmless.
      if (m_tags.isEmpty())
         return true;
      // The bind is transient because m_tags is cleared two lines further down, before the
      // statement runs; a binding that merely pointed into the buffer would lose its text by then.
      DBBind(m_update, 1, DB_SQLTYPE_TEXT, m_tags.cstr(), DB_BIND_TRANSIENT);
      DBBind(m_update, 2, DB_SQLTYPE_INTEGER, m_code);
      m_tags = L"";
      db_statement_t *update = m_update;
      return RunUnderSavepoint([update] { return SQLExecute(update); });
   }

 private:
   db_statement_t *m_update = nullptr;
   uint32_t m_code = 0;
   StringBuffer m_tags;
};

bool ConvertEventGroupsToTags()
{
   // The ORDER BY is what EventTagWriter relies on to see all groups of an event in one run. The
   // inner join leaves out memberships whose group no longer exists, as they have no name to turn
   // into a tag.
   db_result_t *rows = SelectForStep(L"SELECT event_code,name FROM event_group_members INNER JOIN event_groups ON "
                                     L"event_groups.id=event_group_members.group_id ORDER BY event_code");
   if (rows == nullptr)
      return g_ignoreErrors;
   EventTagWriter writer;
   int count = DBGetNumRows(rows);
   bool prepared = (count > 0) && writer.prepare();
   // No rows is a success with nothing prepared. A failed prepare counts as success only under -X,
   // and then neither the loop nor the final flush touches the writer, whose statement is null.
   bool success = prepared || (count == 0) || g_ignoreErrors;
   for (int row = 0; prepared && success && (row < count); row++)
   {
      wchar_t name[64];
      DBGetField(rows, row, 1, name, 64);
      success = writer.add(DBGetFieldUInt32(rows, row, 0), String(name).trimmed());
   }
   DBFreeResult(rows);
   // No change of code follows the last event, so its tags are still waiting in the writer and
   // need this flush. It is left out when nothing was prepared or an earlier row failed.
   return success && (!prepared || writer.flush());
}

bool CreateStorageClassTables()
{
   // Creates the plain tables for each storage class first and turns them into hypertables in a
   // second pass, while they are still empty. The first letter of the table name picks the
   // definition, as the two differ in the type of the value and in idata's extra raw_value column.
   for (const wchar_t *table : {L"idata", L"tdata"})
   {
      for (size_t i = 0; i < g_storageClassCount; i++)
      {
         String definition = (table[0] == L'i') ? String::format(L"CREATE TABLE idata_sc_%ls (item_id integer not null, idata_timestamp "
                                                                L"integer not null, idata_value varchar(255) null, raw_value "
                                                                L"varchar(255) null, PRIMARY KEY(item_id,idata_timestamp))",
                                                                g_storageClasses[i])
                                                : String::format(L"CREATE TABLE tdata_sc_%ls (item_id integer not null, tdata_timestamp "
                                                                L"integer not null, tdata_value $SQL:TEXT null, "
                                                                L"PRIMARY KEY(item_id,tdata_timestamp))",
                                                                g_storageClasses[i]);
         if (!CreateStepTable(definition))
            return false;
      }
   }
   for (const wchar_t *table : {L"idata", L"tdata"})
   {
      for (size_t i = 0; i < g_storageClassCount; i++)
      {
         // TimescaleDB wants every unique key of a hypertable to contain its partitioning columns.
         // Time and item_id are those columns here, and the primary key of each table made above
         // consists of just these two. For idata and a class named "x" the call is made on
         // idata_sc_x with idata_timestamp as the time column.
         String hypertable = String::format(L"SELECT create_hypertable('%ls_sc_%ls', '%ls_timestamp', 'item_id', chunk_time_interval => "
                                            L"86400, number_partitions => 100)",
                                            table, g_storageClasses[i], table);
         if (!RunStepQuery(hypertable))
            return false;
      }
   }
   return true;
}

// The background upgrade moves the rows of idata_old and tdata_old back;
// without its entry they would stay there for good, so a failed
// registration fails the step.
bool SplitSingleDataTablesByStorageClass()
{
   // The renames come first because the views take over the names idata and tdata, which the
   // tables must have given up. The class tables have to exist before the views that select from
   // them, and the background upgrade is registered last, when everything it works with is in
   // place.
   return RenameStepTable(L"idata", L"idata_old") && RenameStepTable(L"tdata", L"tdata_old") && CreateStorageClassTables() &&
          RunStepQuery(StorageClassUnionView(L"idata", L"idata_sc_", L"   ")) &&
          RunStepQuery(StorageClassUnionView(L"tdata", L"tdata_sc_", L"   ")) &&
          RunUnderSavepoint([] { return RegisterOnlineUpgrade(30, 87); });
}

bool DropNodeIdFromSingleDataTables()
{
   // ReplaceStepPrimaryKey does not fit here, since the column has to go between dropping the old
   // key and adding the new one. The new key leaves out node_id, so it can be added only if no two
   // rows share an item_id and a timestamp.
   return RunUnderSavepoint([] { return DBDropPrimaryKey(g_dbHandle, L"idata"); }) && DropStepColumn(L"idata", L"node_id") &&
          RunUnderSavepoint([] { return DBAddPrimaryKey(g_dbHandle, L"idata", L"item_id,idata_timestamp"); }) &&
          RunUnderSavepoint([] { return DBDropPrimaryKey(g_dbHandle, L"tdata"); }) && DropStepColumn(L"tdata", L"node_id") &&
          RunUnderSavepoint([] { return DBAddPrimaryKey(g_dbHandle, L"tdata", L"item_id,tdata_timestamp"); });
}
} // namespace

bool UpgradeFrom30_60To30_61()
{
   // The arguments 22 and 47 name the level of major 22 that carries the same change, as in the
   // other back-ported steps. The minor version is recorded only after the work has succeeded, so
   // a step that stops is never marked as done.
   return RunBackPortedWork(22, 47, RenameTopologySettings) && RecordStepMinor(61);
}

bool UpgradeFrom30_61To30_62()
{
   return RunBackPortedWork(22, 48, AddImportConfigurationChoices) && RecordStepMinor(62);
}

bool UpgradeFrom30_62To30_63()
{
   return RunBackPortedWork(22, 49, [] { return GrantAdministratorsSystemRight(0x20000000000ULL); }) && RecordStepMinor(63);
}

bool UpgradeFrom30_63To30_64()
{
   return RunBackPortedWork(22, 50, UpdateMaintenanceEventDescription) && RecordStepMinor(64);
}

bool UpgradeFrom30_64To30_65()
{
   return RunBackPortedWork(22, 51, AddLastCheckedValue) && RecordStepMinor(65);
}

bool UpgradeFrom30_65To30_66()
{
   return RunBackPortedWork(22, 52, AddNodeComponents) && RecordStepMinor(66);
}

bool UpgradeFrom30_66To30_67()
{
   return RunBackPortedWork(22, 53, DropPossibleValuesColumn) && RecordStepMinor(67);
}

bool UpgradeFrom30_67To30_68()
{
   return RunBackPortedWork(22, 54, NumberThresholdInstances) && RecordStepMinor(68);
}

bool UpgradeFrom30_68To30_69()
{
   return RunBackPortedWork(22, 55, AddCreateSubnetHook) && RecordStepMinor(69);
}

bool UpgradeFrom30_69To30_70()
{
   // The table is made anew in the layout below, so one that is already there is dropped together
   // with its rows. Nothing is copied from it.
   if ((DBIsTableExist(g_dbHandle, L"hardware_inventory") != 0) && !RunStepQuery(L"DROP TABLE hardware_inventory"))
      return false;
   return CreateStepTable(L"CREATE TABLE hardware_inventory (node_id integer not null, category integer not null, component_index "
                          L"integer not null, hw_type varchar(47) null, vendor varchar(63) null, model varchar(63) null, location "
                          L"varchar(63) null, capacity $SQL:INT64 null, part_number varchar(63) null, serial_number varchar(63) null, "
                          L"description varchar(255) null, PRIMARY KEY(node_id,category,component_index))") &&
          RecordStepMinor(70);
}

bool UpgradeFrom30_70To30_71()
{
   return RunBackPortedWork(22, 56, MoveZoneProxies) && RecordStepMinor(71);
}

bool UpgradeFrom30_71To30_72()
{
   // The message puts the model between category and type: a component with category "Memory",
   // type "DIMM" and model "M1" reads "Memory M1 (DIMM) added".
   return CreateStepEventTemplate(98, L"SYS_HARDWARE_COMPONENT_ADDED", 0, L"3677d317-d5fc-4ba7-83a9-890db4aa7112", L"%1 %4 (%2) added",
                                  String::format(L"Generated when new hardware component is found.%ls", HARDWARE_COMPONENT_PARAMETERS)) &&
          CreateStepEventTemplate(99, L"SYS_HARDWARE_COMPONENT_REMOVED", 0, L"72904936-1d42-40c4-810c-e226ae44d7f1",
                                  L"%1 %4 (%2) removed",
                                  String::format(L"Generated when hardware component removal is detecetd.%ls", HARDWARE_COMPONENT_PARAMETERS)) &&
          RecordStepMinor(72);
}

bool UpgradeFrom30_72To30_73()
{
   return DropAlarmListDisplayLimit() && RecordStepMinor(73);
}

bool UpgradeFrom30_73To30_74()
{
   return RunBackPortedWork(22, 58, WidenDciInstances) && RecordStepMinor(74);
}

bool UpgradeFrom30_74To30_75()
{
   // The table gets its later names from two further steps: 30.76 to 30.77 makes it
   // user_agent_notification, and 30.79 to 30.80 puts that into the plural. The default retention
   // of 10080 minutes is seven days.
   return CreateStepTable(L"CREATE TABLE user_agent_messages (id integer not null, message varchar(1023) null, objects varchar(1023) not "
                          L"null, start_time integer not null, end_time integer not null, recall char(1) not null, PRIMARY KEY(id))") &&
          CreateStepVariables({{L"UserAgent.DefaultMessageRetentionTime", L"10080", 'I', L"minutes", false,
                                L"Default user agent message retention time (in minutes).", true},
                               {L"UserAgent.RetentionTime", L"30", 'I', L"days", false,
                                L"User agent message historical data retention time (in days)."}}) &&
          RecordStepMinor(75);
}

bool UpgradeFrom30_75To30_76()
{
   // Unlike the right granted on the way to 30.63, this one is not tied to a level of major 22.
   // GrantAdministratorsSystemRight only adds the bit, so it does no harm where the right is
   // already set.
   return GrantAdministratorsSystemRight(0x40000000000ULL) && RecordStepMinor(76);
}

bool UpgradeFrom30_76To30_77()
{
   return RenameStepTable(L"user_agent_messages", L"user_agent_notification") && RecordStepMinor(77);
}

bool UpgradeFrom30_77To30_78()
{
   return RunBackPortedWork(22, 59, DescribeExpectedStateAuto) && RecordStepMinor(78);
}

bool UpgradeFrom30_78To30_79()
{
   return CreateStepVariables({{L"DBWriter.MaxRecordsPerStatement", L"100", 'I', L"records/statement", true,
                                L"Maximum number of records per one SQL statement for delayed database writes."}}) &&
          RecordStepMinor(79);
}

bool UpgradeFrom30_79To30_80()
{
   // The entry CorrectFieldNamesV80 tells step 30.82 to 30.83 that both columns were created as
   // comments, so that it does not try to rename a column comment that is not there.
   return RunStepBatch(L"ALTER TABLE address_lists ADD comments varchar(255)\nALTER TABLE usm_credentials ADD comments varchar(255)\n<END>") &&
          RunUnderSavepoint([] { return DBMgrMetaDataWriteInt32(L"CorrectFieldNamesV80", 1); }) &&
          RenameStepTable(L"user_agent_notification", L"user_agent_notifications") && RecordStepMinor(80);
}

bool UpgradeFrom30_80To30_81()
{
   return CreateDiscoveryType() && RecordStepMinor(81);
}

bool UpgradeFrom30_81To30_82()
{
   // The doubled quotes around Node and Interface are SQL escapes inside the string literal; the
   // stored script has single ones.
   return RunStepQuery(L"INSERT INTO script_library (guid,script_id,script_name,script_code) VALUES "
                       L"('0517b64c-b1c3-43a1-8081-4b9dcc9433bb',20,'Hook::UpdateInterface','/* Available global variables:\r\n *  $node "
                       L"- current node, object of ''Node'' class\r\n *  $interface - current interface, object of ''Interface'' "
                       L"class\n\n *\r\n * Expected return value:\r\n *  none - returned value is ignored\r\n */\r\n')") &&
          RecordStepMinor(82);
}

bool UpgradeFrom30_82To30_83()
{
   // A database without the entry reads as 0 and has its two comment columns renamed to comments;
   // one that passed through the step to 30.80 above has 1 and skips this. The entry is of no use
   // afterwards and is deleted in both cases, where deleting an absent row is no error.
   if ((DBMgrMetaDataReadInt32(L"CorrectFieldNamesV80", 0) == 0) &&
       (!RenameStepColumn(L"address_lists", L"comment", L"comments") || !RenameStepColumn(L"usm_credentials", L"comment", L"comments")))
      return false;
   return RunStepQuery(L"DELETE FROM metadata WHERE var_name='CorrectFieldNamesV80'") && RecordStepMinor(83);
}

bool UpgradeFrom30_83To30_84()
{
   // The order matters: the tags column must exist before ConvertEventGroupsToTags fills it, and
   // the group tables may go only after their names have been read, since nothing else here keeps
   // them.
   return RunStepBatch(L"ALTER TABLE event_cfg ADD tags varchar(2000)\nALTER TABLE event_log ADD event_tags varchar(2000)\n<END>") &&
          ConvertEventGroupsToTags() && RunStepQuery(L"DROP TABLE event_group_members") && RunStepQuery(L"DROP TABLE event_groups") &&
          RecordStepMinor(84);
}

bool UpgradeFrom30_84To30_85()
{
   // The old user_tag values are copied into event_tags, the column added by the previous step,
   // before user_tag is dropped. The update has no condition, so it sets event_tags in every row
   // of the log.
   return RunStepBatch(L"ALTER TABLE alarms ADD rule_guid varchar(36)\nALTER TABLE alarms ADD event_tags varchar(2000)\n"
                       L"UPDATE event_log SET event_tags=user_tag\n<END>") &&
          DropStepColumn(L"event_log", L"user_tag") && RecordStepMinor(85);
}

bool UpgradeFrom30_85To30_86()
{
   return CreateStepVariables({{L"Housekeeper.DisableCollectedDataCleanup", L"0", 'B', nullptr, false,
                                L"Disable automatic cleanup of collected DCI data during housekeeper run."}}) &&
          RecordStepMinor(86);
}

bool UpgradeFrom30_86To30_87()
{
   // On TimescaleDB the old tables are set aside with their rows still in them and are emptied
   // later in the background; on the other databases the tables are changed in place and the step
   // finishes the whole job itself.
   bool changed = (g_dbSyntax == DB_SYNTAX_TSDB) ? SplitSingleDataTablesByStorageClass() : DropNodeIdFromSingleDataTables();
   return changed && RecordStepMinor(87);
}
