// Schema upgrades of major version 33: the driver block list, access point
// flags, event storm settings under their new names, shared secrets and SNMP
// ports as tables keyed by zone, node secrets without the old authentication
// method, the TimescaleDB rebuild of the collected-data tables, the data
// writer's queue limit with its events, housekeeper events, hardware
// identifiers, web service flags and the initiator of maintenance mode.
#include "../dbmgr.h"
#include "major-30-helpers.h"
#include "majors-31-35.h"
#include "step-helpers.h"
#include "upgrade-dispatchers.h"
#include <ovdbmgr.h>
#include <ovterminal.h>
#include <ovtext.h>

namespace
{
// The width that agents and the server give a shared secret.
const size_t SHARED_SECRET_LENGTH = 88;

// The default secret moves to the table whole: agents that hold a longer one
// would lose the server, so such a value stops the step and stays where it is.
bool MoveDefaultSharedSecret()
{
   // Empty when it is missing or cannot be read (the read prints its error).
   String secret;
   // The result of the read is not tested, because a missing variable is normal; what follows
   // looks only at the string.
   ReadFirstValue(L"SELECT var_value FROM config WHERE var_name='AgentDefaultSharedSecret'", &secret);
   // A secret of exactly 88 characters passes and one of 89 stops the step. This holds even when
   // errors are ignored, since the calling step deletes the variable right after this function
   // succeeds.
   if (secret.length() > SHARED_SECRET_LENGTH)
   {
      // The length is cast to int because %d expects one and size_t may be wider.
      WriteToTerminalEx(L"\33[31;1mERROR:\33[0m the value of AgentDefaultSharedSecret is longer than %d characters; shorten it, on the "
                        L"agents as well, and run the upgrade again\n",
                        static_cast<int>(SHARED_SECRET_LENGTH));
      return false;
   }
   // Nothing to move counts as success: the table stays empty and the step goes on.
   if (secret.isEmpty())
      return true;
   // The default secret is row 1 of zone -1, the number that the global SNMP ports get further
   // down as well. The string is bound without a copy, which works because it is a local of this
   // function and the statement has run by the time the call returns.
   return RunBoundStatement(L"INSERT INTO shared_secrets (id,secret,zone) VALUES (?,?,?)",
                            [&secret](db_statement_t *insert)
                            {
                               DBBind(insert, 1, DB_SQLTYPE_INTEGER, static_cast<int32_t>(1));
                               DBBind(insert, 2, DB_SQLTYPE_VARCHAR, secret.cstr(), DB_BIND_STATIC);
                               DBBind(insert, 3, DB_SQLTYPE_INTEGER, static_cast<int32_t>(-1));
                            });
}

// Both the rebuild and the view definition walk this list, so a class added here is rebuilt and
// shows up in the view. The order is that of the parts of the view.
const wchar_t *const s_dataTableClasses[] = {L"default", L"7", L"30", L"90", L"180", L"other"};

// One collected-data table set aside under "v33_5_" and made anew as a
// hypertable with timestamptz time; the first failing text ends it.
bool RebuildDataTableAsHypertable(const wchar_t *prefix, const wchar_t *storageClass)
{
   // For "idata" and "7" this is idata_sc_7, and the old table is set aside as v33_5_idata_sc_7.
   String table = String::format(L"%ls_sc_%ls", prefix, storageClass);
   String create = (wcscmp(prefix, L"idata") == 0)
                       ? String::format(L"CREATE TABLE %ls (item_id integer not null,idata_timestamp timestamptz not null,idata_value "
                                        L"varchar(255) null,raw_value varchar(255) null,PRIMARY KEY(item_id,idata_timestamp))",
                                        table.cstr())
                       : String::format(L"CREATE TABLE %ls (item_id integer not null,tdata_timestamp timestamptz not null,tdata_value "
                                        L"text null,PRIMARY KEY(item_id,tdata_timestamp))",
                                        table.cstr());
   // The rename has to come first because the new table takes over the old name, and
   // create_hypertable needs the new table to exist and to be empty. It splits the table by time
   // into chunks of 86400 seconds, one day, and by item_id into 100 partitions. The caller wraps
   // all three queries in one savepoint, so they belong together.
   return SQLQuery(String::format(L"ALTER TABLE %ls RENAME TO v33_5_%ls", table.cstr(), table.cstr()).cstr()) && SQLQuery(create.cstr()) &&
          SQLQuery(String::format(L"SELECT create_hypertable('%ls', '%ls_timestamp', 'item_id', chunk_time_interval => interval '86400 "
                                  L"seconds', number_partitions => 100);",
                                  table.cstr(), prefix)
                       .cstr());
}

String DataViewDefinition(const wchar_t *prefix)
{
   // Only the first part goes without a UNION ALL in front: "CREATE VIEW idata AS   SELECT * FROM
   // idata_sc_default   UNION ALL   SELECT * FROM idata_sc_7" and so on up to "other". SELECT *
   // depends on the same column order in each part, which holds as the tables of one prefix are
   // made from one text.
   StringBuffer view;
   view.append(String::format(L"CREATE VIEW %ls AS", prefix));
   for (size_t i = 0; i < sizeof(s_dataTableClasses) / sizeof(s_dataTableClasses[0]); i++)
      view.append(String::format(L"%ls   SELECT * FROM %ls_sc_%ls", (i == 0) ? L"" : L"   UNION ALL", prefix, s_dataTableClasses[i]));
   return view;
}

// The old rows wait in the "v33_5_" tables for the background procedure of
// 33.6. Its registration is guarded: without it they would never come back.
bool RebuildDataTablesForTimescale()
{
   // The views go first. PostgreSQL ties a view to the table and not to its name, so views left in
   // place would go on reading the renamed tables. CASCADE also removes whatever depends on them.
   if (!RunStepQuery(L"DROP VIEW idata CASCADE") || !RunStepQuery(L"DROP VIEW tdata CASCADE"))
      return false;
   for (const wchar_t *prefix : {L"idata", L"tdata"})
   {
      for (const wchar_t *storageClass : s_dataTableClasses)
      {
         // Two prefixes times six classes make twelve tables, each under a savepoint of its own;
         // the first one that fails ends the step.
         if (!RunUnderSavepoint([prefix, storageClass] { return RebuildDataTableAsHypertable(prefix, storageClass); }))
            return false;
      }
   }
   // The views can be made only now that the new tables exist. The numbers 33 and 6 identify the
   // background procedure and have to agree with the step that calls this function.
   return RunStepQuery(DataViewDefinition(L"idata").cstr()) && RunStepQuery(DataViewDefinition(L"tdata").cstr()) &&
          RunUnderSavepoint([] { return RegisterOnlineUpgrade(33, 6); });
}

// Inserts each port of the comma-separated list with the next number; a
// part without digits or whose low 16 bits are 0 takes none.
bool InsertSnmpPorts(const wchar_t *list, int32_t zone, int32_t *nextId)
{
   // Works on a copy because trimming changes the text in place. The copy holds at most 1999
   // characters and the terminator, the same size as the buffer into which the zones' lists are
   // read.
   wchar_t text[2000];
   wcslcpy(text, list, 2000);
   TrimW(text);
   // An empty or blank list is a success without rows, which also covers a missing global setting.
   if (text[0] == 0)
      return true;
   StringList parts(text, L",");
   for (int i = 0; i < parts.size(); i++)
   {
      // wcstoul skips leading blanks, so "161, 1161" needs no trimming of its parts. With the
      // counter at 1, the list "161, 1161,x" gives row 1 with port 161 and row 2 with port 1161,
      // skips "x" because it reads as 0, and leaves the counter at 3. The mask keeps the low 16
      // bits: 65697 becomes 161.
      int32_t port = static_cast<int32_t>(wcstoul(parts.get(i), nullptr, 10) & 0xFFFF);
      if (port == 0)
         continue;
      // Taken only for a port that is really inserted, so skipped parts leave no gaps. A port
      // listed twice gets two rows with different numbers.
      int32_t id = (*nextId)++;
      if (!RunBoundStatement(L"INSERT INTO snmp_ports (id,port,zone) VALUES(?,?,?)",
                             [id, port, zone](db_statement_t *insert)
                             {
                                DBBind(insert, 1, DB_SQLTYPE_INTEGER, id);
                                DBBind(insert, 2, DB_SQLTYPE_INTEGER, port);
                                DBBind(insert, 3, DB_SQLTYPE_INTEGER, zone);
                             }))
         return false;
   }
   return true;
}

bool MoveSnmpPortsToTable()
{
   // One counter serves the global list and all zones, so the numbers are unique in the whole
   // table although the key would allow repeats between zones.
   int32_t nextId = 1;
   String global;
   ReadFirstValue(L"SELECT var_value FROM config WHERE var_name='SNMPPorts'", &global);
   // The global list goes in first, under zone -1, and so gets the lowest numbers.
   if (!InsertSnmpPorts(global.cstr(), -1, &nextId))
      return false;
   // The lists' column is dropped after this, so lists that cannot be read stop the step unless -X is set.
   db_result_t *zones = SelectForStep(L"SELECT zone_guid,snmp_ports FROM zones");
   if (zones == nullptr)
      return g_ignoreErrors;
   bool success = true;
   int count = DBGetNumRows(zones);
   // The loop ends through its condition after a failed insertion, so the result set below is
   // freed in that case as well.
   for (int row = 0; success && (row < count); row++)
   {
      wchar_t list[2000];
      DBGetField(zones, row, 1, list, 2000);
      // The zone number is read as unsigned and cast to the signed type that the statement binds.
      success = InsertSnmpPorts(list, static_cast<int32_t>(DBGetFieldUInt32(zones, row, 0)), &nextId);
   }
   DBFreeResult(zones);
   return success;
}

bool KeyCredentialTablesByZone()
{
   // A primary key column cannot hold nulls, so zone becomes NOT NULL in all three tables before
   // it joins the key. For shared_secrets the column was created nullable; the row moved there
   // from the configuration already has zone -1.
   for (const wchar_t *table : {L"snmp_communities", L"usm_credentials", L"shared_secrets"})
   {
      if (!SetStepNotNull(table, L"zone"))
         return false;
   }
   return ReplaceCredentialKeys();
}

// Finds the events by GUID, not by code or name. If the statement cannot be prepared and errors
// are ignored, the old descriptions stay and the step goes on.
bool ReplaceMaintenanceEventDescriptions()
{
   db_statement_t *update = PrepareForStep(L"UPDATE event_cfg SET description=? WHERE guid=?", false);
   if (update == nullptr)
      return g_ignoreErrors;
   // Each row holds the new description and then the GUID, in the order of the two parameters of
   // the statement.
   const wchar_t *const rows[][2] = {
       {L"Generated when node, cluster, or mobile device entered maintenance mode.\r\nParameters:\r\n   1) Comments\r\n   2) Initiating "
        L"user ID\r\n   3) Initiating user name",
        L"5f6c8b1c-f162-413e-8028-80e7ad2c362d"},
       {L"Generated when node, cluster, or mobile device left maintenance mode.\r\nParameters:\r\n   1) Initiating user ID\r\n   2) "
        L"Initiating user name",
        L"cab06848-a622-430d-8b4c-addeea732657"},
   };
   bool success = true;
   for (const auto &row : rows)
   {
      // The texts are string literals, so they can be bound without a copy.
      DBBind(update, 1, DB_SQLTYPE_TEXT, row[0], DB_BIND_STATIC);
      DBBind(update, 2, DB_SQLTYPE_VARCHAR, row[1], DB_BIND_STATIC);
      if (!RunUnderSavepoint([update] { return SQLExecute(update); }))
      {
         // Leaves the loop instead of returning, so that the statement is freed below.
         success = false;
         break;
      }
   }
   DBFreeStatement(update);
   return success;
}

bool UpgradeFrom33_0To33_1()
{
   return CreateStepVariables({{L"NetworkDeviceDrivers.BlackList", L"", 'S', nullptr, true,
                                L"Comma separated list of blacklisted network device drivers."},
                               {L"SNMP.Discovery.SeparateProbeRequests", L"0", 'B', nullptr, false,
                                L"Use separate SNMP request for each test OID."}}) &&
          RecordStepMinor(1);
}

bool UpgradeFrom33_1To33_2()
{
   // Access points that already exist start with flags 0.
   return AddStepColumnWithValue(L"ap_common", L"flags", L"integer", L"0") && RecordStepMinor(2);
}

bool UpgradeFrom33_2To33_3()
{
   // Only names, descriptions, units and one default change. An installation that has set its own
   // number of events per second keeps it, as var_value is not touched.
   return RunStepBatch(L"UPDATE config SET var_name='EventStorm.Duration',description='Time period for events per second to be above "
                       L"threshold that defines event storm condition.',units='seconds' WHERE var_name='EventStormDuration'\n"
                       L"UPDATE config SET var_name='EventStorm.EnableDetection',description='Enable/disable event storm detection.' "
                       L"WHERE var_name='EnableEventStormDetection'\n"
                       L"UPDATE config SET var_name='EventStorm.EventsPerSecond',description='Threshold for number of events per second "
                       L"that defines event storm condition.',units='events/second',default_value='1000' WHERE "
                       L"var_name='EventStormEventsPerSecond'\n") &&
          RecordStepMinor(3);
}

// The secret as long text, as the server stores it encrypted.
bool UpgradeFrom33_3To33_4()
{
   // The table has to exist before the secret is moved, and the variable is deleted only after the
   // move has succeeded. A secret that is too long therefore ends the chain while it is still in
   // the configuration.
   return CreateStepTable(L"CREATE TABLE shared_secrets (id integer not null,secret $SQL:TEXT null,zone integer null,PRIMARY KEY(id))") &&
          MoveDefaultSharedSecret() && RunStepQuery(L"DELETE FROM config WHERE var_name='AgentDefaultSharedSecret'") &&
          RecordStepMinor(4);
}

// The secrets become long text rather than 88 characters wide: the server
// stores them encrypted, which takes more.
bool UpgradeFrom33_4To33_5()
{
   // Has to run before auth_method is dropped, since that column alone tells which nodes had a
   // secret that was not in use. Afterwards an empty secret is what marks such a node.
   return RunStepQuery(L"UPDATE nodes SET secret='' WHERE auth_method=0") &&
          DropStepColumn(L"nodes", L"auth_method") &&
          ConvertStepColumnToText(L"nodes", L"secret") && ConvertStepColumnToText(L"shared_secrets", L"secret") && RecordStepMinor(5);
}

bool UpgradeFrom33_5To33_6()
{
   // Only TimescaleDB goes through the rebuild. For other databases the condition is true at once,
   // and the step just records the minor so that the numbering stays the same everywhere.
   return ((g_dbSyntax != DB_SYNTAX_TSDB) || RebuildDataTablesForTimescale()) && RecordStepMinor(6);
}

bool UpgradeFrom33_6To33_7()
{
   // The default of 0 sets no limit, so the upgrade by itself does not make the server drop data.
   return CreateStepVariables({{L"DBWriter.MaxQueueSize", L"0", 'I', L"elements", false,
                                L"Maximum size for DCI data writer queue (0 to disable size limit). If writer queue size grows above that "
                                L"threshold any new data will be dropped until queue size drops below threshold again."}}) &&
          CreateStepEventTemplate(104, L"SYS_DBWRITER_QUEUE_OVERFLOW", 3, L"fba287e7-a8ea-4503-a494-3d6e5a3d83df",
                                  L"Size of background database writer queue exceeds threshold (new performance data will be discarded)",
                                  L"Generated when background database writer queue size exceeds threshold.\r\nParameters:\r\n"
                                  L"   No message-specific parameters") &&
          CreateStepEventTemplate(105, L"SYS_DBWRITER_QUEUE_NORMAL", 0, L"73950d5f-37c0-4b87-9467-c83d7e662401",
                                  L"Size of background database writer queue is below threshold",
                                  L"Generated when background database writer queue size drops below threshold.\r\nParameters:\r\n"
                                  L"   No message-specific parameters") &&
          RecordStepMinor(7);
}

bool UpgradeFrom33_7To33_8()
{
   // The lists are copied first and their two sources, the variable and the zones' column, are
   // removed afterwards. The new table has its key on id and zone from the start, so the rekeying
   // at the end concerns only the three credential tables.
   return CreateStepTable(L"CREATE TABLE snmp_ports (id integer not null,port integer not null,zone integer not null,PRIMARY KEY(id,zone))") &&
          MoveSnmpPortsToTable() && RunStepQuery(L"DELETE FROM config WHERE var_name='SNMPPorts'") &&
          DropStepColumn(L"zones", L"snmp_ports") && KeyCredentialTablesByZone() &&
          RecordStepMinor(8);
}

// Binary, as the server reads and writes it.
bool UpgradeFrom33_8To33_9()
{
   // Nullable, so existing nodes need no value. $SQL:BLOB is a placeholder for the binary type of
   // the database in use.
   return RunStepQuery(L"ALTER TABLE nodes ADD hardware_id $SQL:BLOB") && RecordStepMinor(9);
}

bool UpgradeFrom33_9To33_10()
{
   // Unlike the other flag columns added here, this one starts at 2 for the definitions that
   // already exist, not at 0.
   return AddStepColumnWithValue(L"websvc_definitions", L"flags", L"integer", L"2") && RecordStepMinor(10);
}

bool UpgradeFrom33_10To33_11()
{
   // The %1 in the second message refers to the first parameter in its description, the execution
   // time; the start event has none.
   return CreateStepEventTemplate(106, L"SYS_HOUSEKEEPER_STARTED", 0, L"cbbf0da4-1784-49a5-af9b-e8c59451d3ce", L"Housekeeper task started",
                                  L"Generated when internal housekeeper task starts.\r\nParameters:\r\n   No message-specific parameters") &&
          CreateStepEventTemplate(107, L"SYS_HOUSEKEEPER_COMPLETED", 0, L"69743397-6f2b-4777-8bde-879a6e3e47f9",
                                  L"Housekeeper task completed in %1 seconds",
                                  L"Generated when internal housekeeper task completes.\r\nParameters:\r\n"
                                  L"   1) Housekeeper execution time in seconds") &&
          RecordStepMinor(11);
}

bool UpgradeFrom33_11To33_12()
{
   // Objects that are in maintenance during the upgrade get initiator 0. The new descriptions then
   // list the initiating user as a parameter of both maintenance events.
   return AddStepColumnWithValue(L"object_properties", L"maint_initiator", L"integer", L"0") && ReplaceMaintenanceEventDescriptions() &&
          RecordStepMinor(12);
}

bool UpgradeFrom33_12To34_0()
{
   return RecordStepMajor(34);
}

// Newest first; the first row of a minor wins.
const UpgradeStep s_major33Steps[] = {
    {12, 34, 0, UpgradeFrom33_12To34_0}, {11, 33, 12, UpgradeFrom33_11To33_12}, {10, 33, 11, UpgradeFrom33_10To33_11},
    {9, 33, 10, UpgradeFrom33_9To33_10}, {8, 33, 9, UpgradeFrom33_8To33_9},     {7, 33, 8, UpgradeFrom33_7To33_8},
    {6, 33, 7, UpgradeFrom33_6To33_7},   {5, 33, 6, UpgradeFrom33_5To33_6},     {4, 33, 5, UpgradeFrom33_4To33_5},
    {3, 33, 4, UpgradeFrom33_3To33_4},   {2, 33, 3, UpgradeFrom33_2To33_3},     {1, 33, 2, UpgradeFrom33_1To33_2},
    {0, 33, 1, UpgradeFrom33_0To33_1},
};
} // namespace

// Drops all three keys before it adds the first new one. The new key allows the same id in
// different zones but needs zone to be NOT NULL, which the caller in this file sees to beforehand.
// It stands outside the unnamed namespace, so other files can call it.
bool ReplaceCredentialKeys()
{
   const wchar_t *const tables[] = {L"snmp_communities", L"usm_credentials", L"shared_secrets"};
   for (const wchar_t *table : tables)
   {
      // The old key has to go first, as a table can have only one primary key.
      if (!RunUnderSavepoint([table] { return DBDropPrimaryKey(g_dbHandle, table); }))
         return false;
   }
   for (const wchar_t *table : tables)
   {
      if (!RunUnderSavepoint([table] { return DBAddPrimaryKey(g_dbHandle, table, L"id,zone"); }))
         return false;
   }
   return true;
}

bool UpgradeFromV33()
{
   // The steps are looked up by minor in the table above, and the count is taken from the array,
   // so a new row needs no change here.
   return RunUpgradeSteps(33, s_major33Steps, sizeof(s_major33Steps) / sizeof(s_major33Steps[0]));
}
