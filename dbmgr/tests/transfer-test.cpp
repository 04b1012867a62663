// Export, import and migration through the program between SQLite files and
// the tests' PostgreSQL: every moved table compares equal (NULLs arrive as
// empty texts, as export files hold them), the export file is private to
// its owner, and transfers that must not start change nothing.
#include "tool-runner.h"
#include <transfer.h>
#include <ovunicode-string.h>
#include <ovunicode.h>
#include <algorithm>
#include <filesystem>
#include <sys/stat.h>

namespace
{

// A table's rows as sorted texts: NULL read as empty (or 0 in the columns a
// copy turns to 0), binary cells as their bytes in hexadecimal.
std::vector<std::string> TableRows(db_handle_t *db, const wchar_t *table)
{
   std::vector<std::string> rows;
   db_result_t *result = DBSelect(db, String::format(L"SELECT * FROM %ls", table));
   // A failed query gives one marker row, so a table missing on one side does not pass for an
   // empty one.
   if (result == nullptr)
      return {"<error>"};
   // The types come from the database being read, so each side of a comparison classifies its
   // columns by its own engine's types.
   StringMap columnTypes;
   DBGetColumnDataTypes(db, table, &columnTypes);
   for (int row = 0; row < DBGetNumRows(result); row++)
   {
      std::string text;
      // Cells are taken in the order of SELECT *, so two tables compare equal only if their
      // columns also stand in the same order.
      for (int column = 0; column < DBGetNumColumns(result); column++)
      {
         wchar_t name[256];
         DBGetColumnName(result, column, name, 256);
         std::string cell;
         if (GetColumnStorage(columnTypes, name) == ColumnStorage::Binary)
         {
            ssize_t size = DBGetFieldBinary(result, row, column, nullptr, 0);
            // The first call asks only for the size. A negative size counts as no bytes, which
            // makes such a cell equal to an empty one.
            std::vector<uint8_t> bytes(std::max<ssize_t>(size, 0));
            if (size > 0)
               DBGetFieldBinary(result, row, column, bytes.data(), bytes.size());
            // Two digits per byte, high half first: 0xA7 becomes "a7".
            for (uint8_t b : bytes)
               cell += "0123456789abcdef"[b >> 4], cell += "0123456789abcdef"[b & 15];
         }
         else
         {
            wchar_t *value = DBGetField(result, row, column, nullptr, 0);
            // NULL and the empty text are treated alike, since a transfer may turn one into the
            // other. In the columns IsNullToZeroColumn names, both read as "0", so a source NULL
            // matches the 0 in the copy.
            cell = (value != nullptr && *value != 0) ? WideToUTF8(value) : (IsNullToZeroColumn(table, name) ? "0" : "");
            cell.erase(cell.find_last_not_of(' ') + 1); // PostgreSQL pads char(n)
            MemFree(value);
         }
         // The separator keeps neighbouring cells apart: "a" and "bc" give "a|bc|", while "ab" and
         // "c" give "ab|c|".
         text += cell + "|";
      }
      rows.push_back(text);
   }
   DBFreeResult(result);
   // Without ORDER BY the two engines may return rows in different orders. Sorting removes that
   // difference but keeps duplicates, so a row copied twice still shows.
   std::sort(rows.begin(), rows.end());
   return rows;
}

// The fixture's own database is the source of the transfers, and each test makes its destinations
// itself. Running with both engines as parameter therefore covers both as a source.
class TransferTest : public RealSchemaTest
{
 protected:
   // Objects, a DCI with collected data and an hourly aggregate, logs and values that test the literals.
   void seedSource()
   {
      // Values are SQL literals with their quotes, so "'O''Brien''s cluster'" is stored as
      // O'Brien's cluster. The id 1003 ties together the cluster, its properties, its item and the
      // data tables named after it.
      seed("clusters", {{"id", "1003"}});
      seed("object_properties", {{"object_id", "1003"},
                                 {"guid", "'00000000-0000-0000-0000-000000001003'"},
                                 {"name", "'O''Brien''s cluster'"},
                                 {"last_modified", "1"},
                                 {"status_translation", "'00000000'"},
                                 {"status_thresholds", "'00000000'"}});
      seed("items", {{"item_id", "55"}, {"node_id", "1003"}, {"name", "'cpu'"}, {"description", "'CPU; \"load\"'"}});
      seed("event_log",
           {{"event_id", "1"}, {"event_code", "1"}, {"event_timestamp", "1700000000"}, {"event_message", "'it''s\nmultiline'"}});
      exec("CREATE TABLE idata_1003 (item_id integer not null,idata_timestamp bigint not null,idata_value varchar(255) null,raw_value "
           "varchar(255) "
           "null,PRIMARY KEY(item_id,idata_timestamp))");
      // This table gets no rows: an empty data table has to arrive at the destination as well.
      exec("CREATE TABLE tdata_1003 (item_id integer not null,tdata_timestamp bigint not null,tdata_value text null,PRIMARY "
           "KEY(item_id,tdata_timestamp))");
      // Timestamps run from 1000 to 1009 and values from 0.5 to 9.5, with a NULL raw value in the
      // row for i = 3 only. The hourly row below agrees with them: minimum 0.5, maximum 9.5,
      // average 5, count 10.
      for (int i = 0; i < 10; i++)
         exec("INSERT INTO idata_1003 VALUES (55," + std::to_string(1000 + i) + ",'" + std::to_string(i) + ".5'," +
              (i == 3 ? "NULL" : "'r'") + ")");
      exec("CREATE TABLE idata_1h_1003 (item_id integer not null,bucket_start bigint not null,min_value real null,max_value real "
           "null,avg_value real null,sample_count integer not null,PRIMARY KEY(item_id,bucket_start))");
      exec("INSERT INTO idata_1h_1003 VALUES (55,3600,0.5,9.5,5,10)");
   }
   // More nodes than workers, each with rows of its own in its tables, one
   // with both aggregates: each object's tables are made and filled by
   // whichever worker takes it.
   std::vector<std::wstring> seedNodes()
   {
      std::vector<std::wstring> tables;
      for (int id = 2001; id <= 2009; id++)
      {
         std::string n = std::to_string(id);
         seed("nodes", {{"id", n}});
         exec("CREATE TABLE idata_" + n +
              " (item_id integer not null,idata_timestamp bigint not null,idata_value varchar(255) null,raw_value varchar(255) null,"
              "PRIMARY KEY(item_id,idata_timestamp))");
         exec("CREATE TABLE tdata_" + n + " (item_id integer not null,tdata_timestamp bigint not null,tdata_value text null,PRIMARY "
              "KEY(item_id,tdata_timestamp))");
         // Gives the nodes from one to four rows, so that a mix-up between tables shows: 2001 % 4
         // + 1 is 2 rows, 2003 gets 4 and 2004 gets 1. The node id is also in the values, and the
         // first row has a NULL raw value.
         for (int row = 0; row < id % 4 + 1; row++)
            exec("INSERT INTO idata_" + n + " VALUES (" + n + "," + std::to_string(row) + ",'" + n + "'," + (row == 0 ? "NULL" : "'r'") + ")");
         exec("INSERT INTO tdata_" + n + " VALUES (" + n + ",1,'table of " + n + "')");
         // The id is made of ASCII digits, so widening it character by character is enough.
         tables.push_back(L"idata_" + std::wstring(n.begin(), n.end()));
         tables.push_back(L"tdata_" + std::wstring(n.begin(), n.end()));
      }
      for (const char *period : {"1h", "1d"})
      {
         exec(std::string("CREATE TABLE idata_") + period +
              "_2005 (item_id integer not null,bucket_start bigint not null,min_value real null,max_value real null,avg_value real "
              "null,sample_count integer not null,PRIMARY KEY(item_id,bucket_start))");
         exec(std::string("INSERT INTO idata_") + period + "_2005 VALUES (2005,3600,0.5,9.5,5,10)");
         // The range period to period + 2 takes exactly the two characters of "1h" or "1d". A
         // longer period name would need another end.
         tables.push_back(L"idata_" + std::wstring(period, period + 2) + L"_2005");
      }
      return tables;
   }
   // Compares with EXPECT rather than ASSERT, so one run reports all differing tables and still
   // reaches the disconnects. The other database must have been filled from this fixture's source,
   // with seedSource called before.
   void expectSameTables(const FreshDatabase &other)
   {
      db_handle_t *a = m_db.connect();
      db_handle_t *b = other.connect();
      for (size_t i = 0; i < g_coreTableCount; i++)
      {
         const wchar_t *table = g_coreTables[i];
         // The source decides which tables count: one it does not have is skipped. Collected data
         // is compared through the tables of object 1003 below, which are named outright.
         if (DBIsTableExist(a, table) != 1 || IsCollectedDataTable(table))
            continue;
         EXPECT_EQ(TableRows(a, table), TableRows(b, table)) << WideToUTF8(table);
      }
      for (const wchar_t *table : {L"idata_1003", L"tdata_1003", L"idata_1h_1003"})
         EXPECT_EQ(TableRows(a, table), TableRows(b, table)) << WideToUTF8(table);
      DBDisconnect(a);
      DBDisconnect(b);
   }
   std::string exportFile()
   {
      std::string file = MakeTempFolder() + "/export.db";
      ToolResult result = run({"export", file});
      // EXPECT, because ASSERT cannot be used in a function that returns a value. After a failed
      // export the caller still gets the path.
      EXPECT_TRUE(has(result, "Database export complete.\n")) << result.output;
      return file;
   }
};

TEST_P(TransferTest, ExportImportsEqualIntoBothEngines)
{
   seedSource();
   std::string file = exportFile();
   struct stat info;
   ASSERT_EQ(stat(file.c_str(), &info), 0);
   // The mask drops the file type bits from st_mode, leaving the permissions: read and write for
   // the owner, nothing for group and others.
   EXPECT_EQ(info.st_mode & 0777, 0600u);

   // One export file is loaded into both engines, so with the two source engines of the suite all
   // four pairings are covered.
   for (Engine engine : {Engine::SQLite, Engine::PostgreSQL})
   {
      FreshDatabase destination(engine);
      destination.initRealSchema();
      ToolResult result = RunTool({"-q", "-f", "-c", destination.config(), "import", file});
      EXPECT_TRUE(has(result, "Database successfully cleared\n")) << result.output;
      EXPECT_TRUE(has(result, "Database import completed.\n")) << result.output;
      expectSameTables(destination);
   }
}

TEST_P(TransferTest, MigrationCopiesWithOneAndFourWorkers)
{
   seedSource();
   std::vector<std::wstring> nodeTables = seedNodes();
   db_handle_t *source = m_db.connect();
   for (const char *workers : {"1", "4"})
   {
      SCOPED_TRACE(workers);
      // The destination is the engine the source is not, so each migration crosses between the two
      // SQL dialects.
      FreshDatabase destination(GetParam() == Engine::SQLite ? Engine::PostgreSQL : Engine::SQLite);
      destination.initRealSchema();
      // The -c option names the destination, and the argument of migrate is the configuration of
      // the source. Swapping them would turn the copy round.
      ToolResult result = RunTool({"-q", "-f", "-j", workers, "-c", destination.config(), "migrate", m_db.config()});
      EXPECT_TRUE(has(result, "Database migration completed.\n")) << result.output;
      // Compares two truths, so the message has to appear with four workers and has to be absent
      // with one.
      EXPECT_EQ(has(result, "Using 4 parallel migration workers\n"), std::string(workers) == "4") << result.output;
      expectSameTables(destination);
      db_handle_t *copy = destination.connect();
      for (const std::wstring &table : nodeTables)
      {
         EXPECT_EQ(TableRows(source, table.c_str()), TableRows(copy, table.c_str())) << WideToUTF8(table.c_str());
      }
      DBDisconnect(copy);

      // Without collected data every object's tables are still made, empty.
      ToolResult empty = RunTool({"-q", "-f", "-s", "-j", workers, "-c", destination.config(), "migrate", m_db.config()});
      EXPECT_TRUE(has(empty, "Database migration completed.\n")) << empty.output;
      // The destination still holds the rows of the first migration, so "0" shows that they were
      // removed. A table that was not made again would give "<error>" instead.
      for (const std::wstring &table : nodeTables)
         EXPECT_EQ(destination.queryValue("SELECT count(*) FROM " + WideToUTF8(table.c_str())), "0") << WideToUTF8(table.c_str());
   }
   DBDisconnect(source);
}

TEST_P(TransferTest, OptionsChooseWhatMoves)
{
   seedSource();
   std::string file = exportFile();
   FreshDatabase destination(GetParam());
   destination.initRealSchema();
   destination.exec("UPDATE users SET full_name='kept' WHERE name='admin'");

   // -Y users: no clearing, only that table (and the data tables of the objects the destination knows).
   ToolResult only = RunTool({"-q", "-f", "-Y", "users", "-c", destination.config(), "import", file});
   EXPECT_FALSE(has(only, "Database successfully cleared")) << only.output;
   // Accepts the table name with or without the escape codes for bold text.
   EXPECT_TRUE(has(only, "Importing table \033[1musers\033[0m") || has(only, "Importing table users")) << only.output;
   // The schema script creates no object 1003, so a count of 0 shows that object_properties was
   // left out of the import.
   EXPECT_EQ(destination.queryValue("SELECT count(*) FROM object_properties WHERE object_id=1003"), "0");

   // -S keeps collected data and its tables; -s creates them empty.
   ToolResult keep = RunTool({"-q", "-f", "-S", "-c", destination.config(), "import", file});
   EXPECT_TRUE(has(keep, "Database import completed.\n")) << keep.output;
   // "<error>" is the expected answer here: the query fails because the table does not exist. With
   // -s below, the same query gives "0" from a table that exists but is empty.
   EXPECT_EQ(destination.queryValue("SELECT count(*) FROM idata_1003"), "<error>");
   ToolResult skip = RunTool({"-q", "-f", "-s", "-c", destination.config(), "import", file});
   EXPECT_TRUE(has(skip, "Database import completed.\n")) << skip.output;
   EXPECT_EQ(destination.queryValue("SELECT count(*) FROM idata_1003"), "0");
   // Leaving out collected data does not hold back the other tables, and the name arrives with
   // single quotes, as it was stored.
   EXPECT_EQ(destination.queryValue("SELECT name FROM object_properties WHERE object_id=1003"), "O'Brien's cluster");

   ToolResult noLogs = RunTool({"-q", "-f", "-Z", "all", "-c", destination.config(), "import", file});
   EXPECT_TRUE(has(noLogs, "Skipping table \033[1mevent_log\033[0m") || has(noLogs, "Skipping table event_log")) << noLogs.output;
   EXPECT_EQ(destination.queryValue("SELECT count(*) FROM event_log"), "0");
   // Collected data does not count as a log: the ten rows from seedSource arrive although -Z all
   // leaves the logs out.
   EXPECT_EQ(destination.queryValue("SELECT count(*) FROM idata_1003"), "10");
}

// A transfer that cannot succeed is refused before the destination is
// cleared, and every refusal ends the program with a non-zero exit code.
struct RefusedTransfer
{
   // Shown by SCOPED_TRACE, so that a failure in the shared loop tells which case it belongs to.
   const char *name;
   enum
   {
      ExportFile,
      MissingFile,
      TextFile,
      EmptyFile // a database, but not one of ours
   } source;
   std::string sourceSql;      // run on this case's copy of the export file
   std::string destinationSql; // run on the destination before, undone by destinationUndo after
   std::string destinationUndo;
   // Placed before the command. The two declined cases leave it empty, because -f would suppress
   // the question they are about.
   std::vector<std::string> options;
   std::string command; // "import", or "migrate" from a configuration naming the file
   // Searched for as a part of the output, so it may stop before text that varies, such as a path.
   std::string says;
};

// All cases share one destination, which is why each has to leave it as it was: a change left
// behind by one would alter the reason for refusal in the next.
TEST_P(TransferTest, RefusedTransfersFailAndChangeNothing)
{
   seedSource();
   std::string file = exportFile();
   FreshDatabase destination(GetParam());
   destination.initRealSchema();
   // Marks the destination's own admin row with a name the export file does not have. Clearing or
   // importing the users table would lose it, and the loop checks it after each case.
   destination.exec("UPDATE users SET full_name='kept' WHERE name='admin'");
   // Sets the minor schema version, in the copied file or in the destination. The tool expects 66,
   // so 67 stands for a newer schema and 61 for an older one.
   auto minor = [](const char *value) { return std::string("UPDATE metadata SET var_value='") + value + "' WHERE var_name='SchemaVersionMinor'"; };
   // In SQL a doubled quote inside a quoted name is one quote, so the column written as "x""y" is
   // called x"y, and the message has to show it that way. The persons table has no rows: an
   // unknown table is refused even when empty. The newer file is imported with -j 4, which has to
   // start no workers.
   const RefusedTransfer cases[] = {
       {"missing file", RefusedTransfer::MissingFile, "", "", "", {"-f"}, "import", "ERROR: Cannot open import file\n"},
       {"not a database", RefusedTransfer::TextFile, "", "", "", {"-f"}, "import", "ERROR: Cannot open import file\n"},
       {"database without metadata", RefusedTransfer::EmptyFile, "", "", "", {"-f"}, "import", "ERROR: Import file is corrupted.\n"},
       {"newer file", RefusedTransfer::ExportFile, minor("67"), "", "", {"-f", "-j", "4"}, "import",
        "Import file has format version 70.67, this tool is compiled for version 70.66.\nYou need to upgrade your server"},
       {"older file", RefusedTransfer::ExportFile, minor("61"), "", "", {"-f"}, "import",
        "Import file has format version 70.61, this tool is compiled for version 70.66.\n"},
       {"locked destination", RefusedTransfer::ExportFile, "", "UPDATE config SET var_value='10.0.0.1' WHERE var_name='DBLockStatus'",
        "UPDATE config SET var_value='UNLOCKED' WHERE var_name='DBLockStatus'", {"-f"}, "import", "Database is locked by server 10.0.0.1"},
       {"older destination, one table only", RefusedTransfer::ExportFile, "", minor("61"), minor("66"), {"-f", "-Y", "users"}, "import",
        "Your database has format version 70.61, this tool is compiled for version 70.66.\n"},
       {"table the destination lacks", RefusedTransfer::ExportFile, "CREATE TABLE organizations (id integer);INSERT INTO organizations VALUES (7);",
        "", "", {"-f"}, "import", "ERROR: table organizations of the import file does not exist in the destination database\n"},
       {"column the destination lacks", RefusedTransfer::ExportFile,
        "ALTER TABLE persistent_storage ADD COLUMN \"x\"\"y\" varchar(10);INSERT INTO persistent_storage (entry_key,value,\"x\"\"y\") "
        "VALUES ('k','v','w');",
        "", "", {"-f"}, "import", "ERROR: column x\"y of table persistent_storage does not exist in the destination database\n"},
       {"table the destination lacks, migrated", RefusedTransfer::ExportFile, "CREATE TABLE persons (id integer);", "", "", {"-f", "-j", "1"},
        "migrate", "ERROR: table persons of the source database does not exist in the destination database\n"},
       {"clearing declined", RefusedTransfer::ExportFile, "", "", "", {}, "import", "Are you sure? (Yes/No) "},
       {"migration declined", RefusedTransfer::ExportFile, "", "", "", {}, "migrate", "Confirm database migration? (Yes/No) "},
       {"missing source configuration", RefusedTransfer::MissingFile, "", "", "", {"-f"}, "migrate", "Error loading source configuration from "},
   };
   for (const RefusedTransfer &c : cases)
   {
      SCOPED_TRACE(c.name);
      std::string folder = MakeTempFolder();
      std::string source = folder + "/source.db";
      // Each case changes a copy of its own, so the export is made once and stays intact for the
      // cases after it. For MissingFile nothing is written.
      if (c.source == RefusedTransfer::ExportFile)
         std::filesystem::copy_file(file, source);
      else if (c.source == RefusedTransfer::TextFile)
         WriteTextFile(source, "not a database at all\n");
      else if (c.source == RefusedTransfer::EmptyFile)
         WriteTextFile(source, "");
      // Serves two purposes: the batch run below applies sourceSql through it, and migrate takes
      // it as its source. In the missing case it is not written either, so migrate fails on
      // loading it.
      std::string sourceConfig = folder + "/source.conf";
      if (c.source != RefusedTransfer::MissingFile)
         WriteTextFile(sourceConfig, "[server]\nDBDriver = sqlite\nDBName = " + source + "\n");
      if (!c.sourceSql.empty())
      {
         // The added semicolon ends the last statement, since the text from minor() has none.
         ASSERT_EQ(RunTool({"-q", "-c", sourceConfig, "batch", "-"}, c.sourceSql + ";").exitCode, 0);
      }
      if (!c.destinationSql.empty())
      {
         // A failed change stops the whole test, as the case would otherwise run against a
         // destination that gives no reason to refuse.
         ASSERT_TRUE(destination.exec(c.destinationSql));
      }

      std::vector<std::string> args = {"-q", "-c", destination.config()};
      args.insert(args.end(), c.options.begin(), c.options.end());
      args.push_back(c.command);
      args.push_back((c.command == "import") ? source : sourceConfig);
      // No input is passed, so the questions of the declined cases meet the end of standard input,
      // which has to count as a refusal.
      ToolResult result = RunTool(args);
      EXPECT_NE(result.exitCode, 0) << result.output;
      EXPECT_TRUE(has(result, c.says)) << result.output;
      // This one text covers the success messages of both commands, "Database import completed."
      // and "Database migration completed.".
      EXPECT_FALSE(has(result, "completed.")) << result.output;
      EXPECT_FALSE(has(result, "Database successfully cleared")) << result.output;
      EXPECT_FALSE(has(result, "parallel migration workers")) << "an import never uses workers";
      EXPECT_EQ(destination.queryValue("SELECT full_name FROM users WHERE name='admin'"), "kept");
      // The undo comes after the checks, so they see the destination as the refused run left it.
      if (!c.destinationUndo.empty())
      {
         ASSERT_TRUE(destination.exec(c.destinationUndo));
      }
   }
}

TEST_P(TransferTest, FailedExportsEndWithNonZeroExitCode)
{
   // The folder does not exist, so the output file cannot be created, whatever rights the test
   // runs with.
   ToolResult unwritable = run({"export", "/nonexistent/folder/export.db"});
   EXPECT_NE(unwritable.exitCode, 0) << unwritable.output;
   EXPECT_TRUE(has(unwritable, "ERROR: unable to open output file\n")) << unwritable.output;

   // Makes the source look older than the tool expects. Nothing has to restore it, since the
   // fixture builds a new database for each test.
   exec("UPDATE metadata SET var_value='61' WHERE var_name='SchemaVersionMinor'");
   ToolResult older = run({"export", MakeTempFolder() + "/export.db"});
   EXPECT_NE(older.exitCode, 0) << older.output;
   EXPECT_TRUE(has(older, "Your database has format version 70.61, this tool is compiled for version 70.66.\n")) << older.output;
}

// Runs each test once per engine, with the name from EngineName as the last part of the test's
// name, so one engine can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Engines, TransferTest, testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineName);
} // namespace
