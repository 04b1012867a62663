// Schema upgrades of major version 42: the server's SNMP engine ID, the data
// collection writer's settings, OSPF data of nodes and interfaces, display
// priorities of dashboards, the unit columns of data collection items with
// the display formats emptied, passive rack elements, MQTT proxies, remote
// ports of object tools, the network map flag, the tunnel hook scripts, and
// the back-ports of major 41's levels 18 to 20.
#include "../dbmgr.h"
#include "major-41-changes.h"
#include "step-helpers.h"
#include "upgrade-dispatchers.h"
#include <ovdbmgr.h>

namespace
{
// Every map's own object properties get bit 0x200, each row under a guard of its own.
bool FlagNetworkMapProperties()
{
   // The inner join leaves out a map without a row in object_properties, as there would be nothing
   // to update. The id comes first in the query but last in the UPDATE, so the two fields are
   // bound in swapped order.
   return UpdateEachRow(L"SELECT network_maps.id, object_properties.flags FROM network_maps INNER JOIN object_properties ON "
                        L"network_maps.id=object_properties.object_id",
                        L"UPDATE object_properties SET flags=? WHERE object_id=?", StatementKind::Guarded,
                        [](db_statement_t *update, db_result_t *rows, int row)
                        {
                           // The OR keeps the other flags: 0x5 becomes 0x205, and a value that
                           // already has the bit stays the same.
                           DBBind(update, 1, DB_SQLTYPE_INTEGER, DBGetFieldUInt32(rows, row, 1) | 0x200);
                           DBBind(update, 2, DB_SQLTYPE_INTEGER, DBGetFieldUInt32(rows, row, 0));
                           return true;
                        });
}

// Writes back the text column of every row with each "%s" display format
// emptied; keyColumns is how many integer key columns come before the text.
bool EmptyDisplayFormats(const wchar_t *query, const wchar_t *updateStatement, int keyColumns)
{
   // The query must return the integer keys first and the text right after them, and the UPDATE
   // must take the text as its first parameter and the keys in the query's order. Then keyColumns
   // serves both as the number of keys and as the index of the text column.
   return UpdateEachRow(query, updateStatement, StatementKind::Checked,
                        [keyColumns](db_statement_t *update, db_result_t *rows, int row)
                        {
                           StringBuffer text(DBGetFieldAsString(rows, row, keyColumns));
                           // Only an element holding exactly "%s" is emptied; one holding a format
                           // such as "%.2f" does not match and stays.
                           text.replace(L"<displayFormat>%s</displayFormat>", L"<displayFormat></displayFormat>");
                           // The text is a local of this callback and is destroyed when it
                           // returns, so it is bound as transient; a static binding would leave
                           // the statement with a dangling pointer.
                           DBBind(update, 1, DB_SQLTYPE_TEXT, text.cstr(), DB_BIND_TRANSIENT);
                           // Parameter 1 is the text, so key 0 goes to parameter 2. For dashboard
                           // elements with two keys, dashboard_id becomes parameter 2 and
                           // element_id parameter 3.
                           for (int key = 0; key < keyColumns; key++)
                              DBBind(update, key + 2, DB_SQLTYPE_INTEGER, DBGetFieldInt32(rows, row, key));
                           return true;
                        });
}

bool UpgradeFrom42_0To42_1()
{
   return CreateStepVariables({{L"SNMP.EngineId", L"80:00:DF:4B:05:20:10:08:04:02:01:00", 'S', nullptr, true, L"Server's SNMP engine ID."}}) &&
          RecordStepMinor(1);
}

bool UpgradeFrom42_1To42_2()
{
   // Step 41.18 makes the same change with the same function. The pair 41, 18 names that level, so
   // that databases which left major 41 earlier get the change here.
   return RunBackPortedWork(41, 18, RaiseDiscoveryThreadPoolDefaults) && RecordStepMinor(2);
}

bool UpgradeFrom42_2To42_3()
{
   return CreateStepVariables({{L"Objects.AutobindOnConfigurationPoll", L"1", 'B', nullptr, false,
                                L"Enable/disable automatic object binding on configuration polls."}}) &&
          RecordStepMinor(3);
}

bool UpgradeFrom42_3To42_4()
{
   return FlagNetworkMapProperties() && RecordStepMinor(4);
}

bool UpgradeFrom42_4To42_5()
{
   return RunBackPortedWork(41, 19, RaiseBusinessServiceHistoryRetention) && RecordStepMinor(5);
}

// AddRawDataFlushInterval is part of the shared function, so a database that left major 41 before
// level 20 gets both the variable and its attributes from this step.
bool UpgradeFrom42_5To42_6()
{
   return RunBackPortedWork(41, 20, SetRawDataFlushIntervalInSeconds) && RecordStepMinor(6);
}

bool UpgradeFrom42_6To42_7()
{
   return RunStepQuery(L"UPDATE config SET need_server_restart=0 WHERE var_name='Objects.Subnets.DeleteEmpty'") && RecordStepMinor(7);
}

bool UpgradeFrom42_7To42_8()
{
   // The scripts are found by guid and not by name, so the new name is set whatever the script is
   // called at this point.
   return RunStepQuery(L"UPDATE script_library SET script_name='Hook::OpenUnboundTunnel' WHERE guid='9c2dba59-493b-4645-9159-2ad7a28ea611'") &&
          RunStepQuery(L"UPDATE script_library SET script_name='Hook::OpenBoundTunnel' WHERE guid='64c90b92-27e9-4a96-98ea-d0e152d71262'") &&
          RecordStepMinor(8);
}

bool UpgradeFrom42_8To42_9()
{
   return CreateStepVariables({{L"DBWriter.BackgroundWorkers", L"1", 'I', nullptr, true, L"Number of background workers for DCI data writer."}}) &&
          RecordStepMinor(9);
}

bool UpgradeFrom42_9To42_10()
{
   return CreateStepVariables({{L"DBWriter.InsertParallelismDegree", L"1", 'I', nullptr, true,
                                L"Degree of parallelism for INSERT statements executed by DCI data writer (only valid for TimescaleDB)."}}) &&
          RecordStepMinor(10);
}

bool UpgradeFrom42_10To42_11()
{
   return CreateStepVariables({{L"DBWriter.UpdateParallelismDegree", L"1", 'I', nullptr, true,
                                L"Degree of parallelism for UPDATE statements executed by raw DCI data writer."}}) &&
          RecordStepMinor(11);
}

bool UpgradeFrom42_11To42_12()
{
   return DropStepColumn(L"dashboards", L"options") && RecordStepMinor(12);
}

bool UpgradeFrom42_12To42_13()
{
   // The column starts out null in existing rows, so it is filled with 0 before the NOT NULL
   // constraint is set. The other steps that add required columns keep the same order of add, fill
   // and constrain.
   return RunStepQuery(L"ALTER TABLE dashboards ADD display_priority integer") && RunStepQuery(L"UPDATE dashboards SET display_priority=0") &&
          SetStepNotNull(L"dashboards", L"display_priority") && RecordStepMinor(13);
}

bool UpgradeFrom42_13To42_14()
{
   // The UPDATE uses the new column names, so it must follow the renames. It resets every item to
   // multiplier 0 and an empty unit name; the renames keep the columns but not their old contents.
   // The display formats in dashboard elements and graphs are then emptied with the same routine,
   // with two key columns for the first and one for the second.
   return RenameStepColumn(L"items", L"custom_units_name", L"units_name") && RenameStepColumn(L"items", L"unit_multiplier", L"multiplier") &&
          DropStepColumn(L"items", L"base_units") &&
          RunStepQuery(L"UPDATE items SET multiplier=0,units_name=''") &&
          EmptyDisplayFormats(L"SELECT dashboard_id,element_id,element_data FROM dashboard_elements",
                              L"UPDATE dashboard_elements SET element_data=? WHERE dashboard_id=? AND element_id=?", 2) &&
          EmptyDisplayFormats(L"SELECT graph_id,config FROM graphs", L"UPDATE graphs SET config=? WHERE graph_id=?", 1) &&
          RecordStepMinor(14);
}

bool UpgradeFrom42_14To42_15()
{
   // Both columns stay nullable, so existing nodes and interfaces need no fill value.
   return RunStepQuery(L"ALTER TABLE nodes ADD ospf_router_id varchar(15)") && RunStepQuery(L"ALTER TABLE interfaces ADD ospf_area varchar(15)") &&
          RecordStepMinor(15);
}

bool UpgradeFrom42_15To42_16()
{
   // The batch adds both columns before the one UPDATE that fills them, and the constraints follow
   // only after the batch has succeeded.
   return RunStepBatch(L"ALTER TABLE interfaces ADD ospf_if_type integer\n"
                       L"ALTER TABLE interfaces ADD ospf_if_state integer\n"
                       L"UPDATE interfaces SET ospf_if_type=0,ospf_if_state=0\n"
                       L"<END>") &&
          SetStepNotNull(L"interfaces", L"ospf_if_type") && SetStepNotNull(L"interfaces", L"ospf_if_state") &&
          CreateStepTable(L"CREATE TABLE ospf_areas (node_id integer not null, area_id varchar(15) not null, PRIMARY KEY(node_id,area_id))") &&
          RecordStepMinor(16);
}

bool UpgradeFrom42_16To42_17()
{
   // The key here has no address in it and ip_address may be null. Step 43.8 rebuilds the key with
   // ip_address and is_virtual, so later code should not rely on this shorter form.
   return CreateStepTable(L"CREATE TABLE ospf_neighbors (node_id integer not null, router_id varchar(15) not null, area_id varchar(15) null, "
                          L"ip_address varchar(48) null, remote_node_id integer not null, if_index integer not null, is_virtual char(1) "
                          L"not null, neighbor_state integer not null, PRIMARY KEY(node_id,router_id,if_index))") &&
          RecordStepMinor(17);
}

bool UpgradeFrom42_17To42_18()
{
   // Existing elements get a height of 1. The two image columns are left null and stay nullable,
   // so only height needs a constraint.
   return RunStepBatch(L"ALTER TABLE rack_passive_elements ADD height integer\n"
                       L"ALTER TABLE rack_passive_elements ADD image_front varchar(36)\n"
                       L"ALTER TABLE rack_passive_elements ADD image_rear varchar(36)\n"
                       L"UPDATE rack_passive_elements SET height=1\n"
                       L"<END>") &&
          SetStepNotNull(L"rack_passive_elements", L"height") && RecordStepMinor(18);
}

bool UpgradeFrom42_18To42_19()
{
   return RunStepBatch(L"ALTER TABLE nodes ADD mqtt_proxy integer\nUPDATE nodes SET mqtt_proxy=0\n<END>") &&
          SetStepNotNull(L"nodes", L"mqtt_proxy") && RecordStepMinor(19);
}

bool UpgradeFrom42_19To42_20()
{
   return RunStepBatch(L"ALTER TABLE object_tools ADD remote_port integer\nUPDATE object_tools SET remote_port=0\n<END>") &&
          SetStepNotNull(L"object_tools", L"remote_port") && RecordStepMinor(20);
}

bool UpgradeFrom42_20To43_0()
{
   // This is the only step here that changes the major number, and it leaves the tables as step
   // 42.20 made them.
   return RunUnderSavepoint([] { return SetMajorSchemaVersion(43, 0); });
}

// The rows run from the newest step down to the oldest, and each target minor is the starting
// minor of the row above it. A step without a row, or with a target other than the one it records,
// would break that chain.
const UpgradeStep s_major42Steps[] = {
    {20, 43, 0, UpgradeFrom42_20To43_0},   {19, 42, 20, UpgradeFrom42_19To42_20}, {18, 42, 19, UpgradeFrom42_18To42_19},
    {17, 42, 18, UpgradeFrom42_17To42_18}, {16, 42, 17, UpgradeFrom42_16To42_17}, {15, 42, 16, UpgradeFrom42_15To42_16},
    {14, 42, 15, UpgradeFrom42_14To42_15}, {13, 42, 14, UpgradeFrom42_13To42_14}, {12, 42, 13, UpgradeFrom42_12To42_13},
    {11, 42, 12, UpgradeFrom42_11To42_12}, {10, 42, 11, UpgradeFrom42_10To42_11}, {9, 42, 10, UpgradeFrom42_9To42_10},
    {8, 42, 9, UpgradeFrom42_8To42_9},     {7, 42, 8, UpgradeFrom42_7To42_8},     {6, 42, 7, UpgradeFrom42_6To42_7},
    {5, 42, 6, UpgradeFrom42_5To42_6},     {4, 42, 5, UpgradeFrom42_4To42_5},     {3, 42, 4, UpgradeFrom42_3To42_4},
    {2, 42, 3, UpgradeFrom42_2To42_3},     {1, 42, 2, UpgradeFrom42_1To42_2},     {0, 42, 1, UpgradeFrom42_0To42_1},
};
} // namespace

bool UpgradeFromV42()
{
   // The first argument is the major these rows belong to; the rows themselves hold only the minor
   // they start from.
   return RunUpgradeSteps(42, s_major42Steps, sizeof(s_major42Steps) / sizeof(s_major42Steps[0]));
}
