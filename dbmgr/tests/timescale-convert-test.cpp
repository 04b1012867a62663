// "convert" and "background-convert" through the program. The refusals run
// on SQLite and the tests' PostgreSQL; on PostgreSQL without the extension,
// -X lets every TimescaleDB statement fail while the plain SQL of the
// conversion still runs, which shows the statements sent and the rows
// moved into their storage classes (the program writes no colour codes
// off a terminal). The full conversion, the background
// copy and the aggregate rebuild run where OVDBMGR_TEST_TIMESCALEDB_CONF
// names a database in the TimescaleDB layout at the current version, and
// OVDBMGR_TEST_TIMESCALEDB_PLAIN_CONF a plain one on such a server; without
// them those tests show as skipped.
#include "seed-rows.h"
#include "tool-runner.h"
#include <ovunicode.h>
#include <cstdlib>
#include <unistd.h>

namespace
{
// The closing line of a failed run. Tests append it to the reason, so both must appear directly
// one after the other.
const char *const CONVERSION_FAILED = "Database conversion FAILED\n";
const char *const BACKGROUND_FAILED = "Background data tables conversion FAILED\n";

class TimescaleConvertTest : public RealSchemaTest
{
 protected:
   std::string value(const std::string &sql) const { return m_db.queryValue(sql); }

   // A node with items of three retention times, each with rows in its per-object table.
   void seedCollectedData()
   {
      seed("nodes", {{"id", "1001"}});
      // The retention times pick three different storage classes: 0 goes to the default class, 7
      // to class 7, and 365, longer than the largest numbered class of 180, to "other".
      seed("items", {{"item_id", "11"}, {"node_id", "1001"}, {"retention_time", "0"}});
      seed("items", {{"item_id", "12"}, {"node_id", "1001"}, {"retention_time", "7"}});
      seed("items", {{"item_id", "13"}, {"node_id", "1001"}, {"retention_time", "365"}});
      // The table name ends in the node's ID, and its times are in milliseconds, unlike those of
      // event_log below, which are in seconds.
      exec("CREATE TABLE idata_1001 (item_id integer not null,idata_timestamp bigint not null,idata_value varchar(255) null,raw_value "
           "varchar(255) null,PRIMARY KEY(item_id,idata_timestamp))");
      exec("CREATE TABLE tdata_1001 (item_id integer not null,tdata_timestamp bigint not null,tdata_value text null,PRIMARY "
           "KEY(item_id,tdata_timestamp))");
      // Three items with three rows each, one second apart, make the 9 rows the tests count before
      // and after the conversion.
      for (int item : {11, 12, 13})
      {
         for (int i = 0; i < 3; i++)
            exec("INSERT INTO idata_1001 VALUES (" + std::to_string(item) + "," + std::to_string(1700000000000LL + i * 1000) + ",'" +
                 std::to_string(i) + "','r')");
      }
      // Only item 13 gets a table value, so after the conversion the single row must be in
      // tdata_sc_other.
      exec("INSERT INTO tdata_1001 VALUES (13,1700000000000,'<table/>')");
      seed("event_log", {{"event_id", "1"}, {"event_code", "1"}, {"event_timestamp", "1700000000"}});
   }
};

TEST_P(TimescaleConvertTest, RefusalsEndInTheFailureLine)
{
   // Runs before the engines part ways, because plain PostgreSQL is refused here just as SQLite
   // is.
   ToolResult background = run({"background-convert"});
   EXPECT_EQ(background.exitCode, 1);
   EXPECT_TRUE(has(background, std::string("Only TimescaleDB database can be processed\n") + BACKGROUND_FAILED)) << background.output;

   if (!postgres())
   {
      ToolResult convert = run({"-f", "convert"});
      EXPECT_EQ(convert.exitCode, 1);
      EXPECT_TRUE(has(convert, std::string("Only PostgreSQL database can be converted to TimescaleDB database\n") + CONVERSION_FAILED))
          << convert.output;
      return;
   }

   seedCollectedData();
   // Without -f the program asks, and the "n" given as its input declines.
   ToolResult declined = run({"convert"}, "n\n");
   EXPECT_EQ(declined.exitCode, 1);
   EXPECT_TRUE(has(declined, "\n\nWARNING!!!\nThis operation will convert current database schema for use with TimescaleDB "
                             "extension. This operation is irreversible.\nAre you sure?"))
       << declined.output;
   EXPECT_TRUE(has(declined, CONVERSION_FAILED)) << declined.output;

   // The tests' server has no TimescaleDB: the first statement fails and nothing else is touched.
   ToolResult noExtension = run({"-f", "convert"});
   EXPECT_EQ(noExtension.exitCode, 1);
   EXPECT_TRUE(has(noExtension, "CREATE EXTENSION IF NOT EXISTS timescaledb CASCADE")) << noExtension.output;
   EXPECT_TRUE(has(noExtension, CONVERSION_FAILED)) << noExtension.output;
   // Still an integer column, all 9 rows in place and no class table created: the run stopped
   // before changing anything.
   EXPECT_EQ(value("SELECT data_type FROM information_schema.columns WHERE table_name='event_log' AND column_name='event_timestamp'"),
             "integer");
   EXPECT_EQ(value("SELECT count(*) FROM idata_1001"), "9");
   EXPECT_EQ(value("SELECT count(*) FROM information_schema.tables WHERE table_name='idata_sc_default'"), "0");
}

// A server holds the lock: "convert" refuses, "background-convert" ignores the lock and reaches its own dialect check.
TEST_P(TimescaleConvertTest, OnlyBackgroundConversionPassesTheLock)
{
   // The program repeats both values in its message: the lock status as the server, the lock info
   // in brackets.
   exec("UPDATE config SET var_value='10.0.0.1' WHERE var_name='DBLockStatus'");
   exec("UPDATE config SET var_value='other host' WHERE var_name='DBLockInfo'");
   ToolResult convert = run({"-f", "convert"});
   EXPECT_TRUE(has(convert, std::string("Database is locked by server 10.0.0.1 [other host]\n") + CONVERSION_FAILED)) << convert.output;
   EXPECT_FALSE(has(convert, "WARNING!!!")) << convert.output;
   ToolResult background = run({"background-convert"});
   EXPECT_TRUE(has(background, "Only TimescaleDB database can be processed\n")) << background.output;
   EXPECT_FALSE(has(background, "locked")) << background.output;
}

TEST_P(TimescaleConvertTest, IgnoringErrorsOnPlainPostgreSQLSendsTheStatementsAndMovesTheRows)
{
   if (!postgres())
      GTEST_SKIP() << "the conversion is for PostgreSQL";
   seedCollectedData();
   // -f answers the question and -X carries on past each statement that needs the missing
   // extension.
   ToolResult result = run({"-f", "-X", "-t", "convert"});
   // Samples from successive stages of the conversion: version check, time columns, keys,
   // hypertables, the joining view and the aggregates. Times kept in milliseconds, as in otel_log,
   // are divided by 1000.0, while those of event_log are already seconds. The daily aggregate
   // reads the hourly one, so it weights each average by its sample count to give the true mean.
   const char *const statements[] = {
       "TimescaleDB (unknown) detected; DCI data aggregation requires TimescaleDB 2.10 or later.",
       "Converting table otel_log\n",
       "UPDATE otel_log SET log_timestamp = to_timestamp(conv_log_timestamp / 1000.0)",
       "UPDATE event_log SET event_timestamp = to_timestamp(conv_event_timestamp)",
       "ALTER TABLE maintenance_journal ALTER COLUMN modification_time SET NOT NULL",
       "ALTER TABLE package_deployment_log ADD PRIMARY KEY (job_id,execution_time)",
       "SELECT create_hypertable('otel_log', 'log_timestamp', chunk_time_interval => interval '86400 seconds', migrate_data => true)",
       "SELECT create_hypertable('tdata_sc_180', 'tdata_timestamp', chunk_time_interval => interval '86400 seconds')",
       "CREATE VIEW idata AS   SELECT * FROM idata_sc_default   UNION ALL   SELECT * FROM idata_sc_7   UNION ALL   SELECT * FROM "
       "idata_sc_30   UNION ALL   SELECT * FROM idata_sc_90   UNION ALL   SELECT * FROM idata_sc_180   UNION ALL   SELECT * FROM "
       "idata_sc_other",
       "CREATE MATERIALIZED VIEW idata_1d_sc_other WITH (timescaledb.continuous) AS SELECT item_id, time_bucket(interval '1 day', "
       "bucket_start) AS bucket_start, min(min_value) AS min_value, max(max_value) AS max_value, sum(avg_value * sample_count) / "
       "sum(sample_count) AS avg_value, sum(sample_count) AS sample_count FROM idata_1h_sc_other GROUP BY item_id, time_bucket(interval "
       "'1 day', bucket_start) WITH NO DATA",
       "Database conversion is SUCCESSFUL\n",
   };
   for (const char *statement : statements)
      EXPECT_TRUE(has(result, statement)) << statement << "\n" << result.output;
   // Errors that were ignored must not show in the exit code.
   EXPECT_EQ(result.exitCode, 0);

   EXPECT_EQ(value("SELECT data_type FROM information_schema.columns WHERE table_name='event_log' AND column_name='event_timestamp'"),
             "timestamp with time zone");
   // The seeded second count must survive the way into a timestamp and back.
   EXPECT_EQ(value("SELECT extract(epoch FROM event_timestamp)::bigint FROM event_log"), "1700000000");
   // Items 11, 12 and 13 have retention times 0, 7 and 365, so each lands with its three rows in a
   // class table of its own.
   EXPECT_EQ(value("SELECT count(*) FROM idata_sc_default WHERE item_id=11"), "3");
   EXPECT_EQ(value("SELECT count(*) FROM idata_sc_7 WHERE item_id=12"), "3");
   EXPECT_EQ(value("SELECT count(*) FROM idata_sc_other WHERE item_id=13"), "3");
   // The earliest row of item 13 was written with exactly this millisecond value, so neither the
   // unit nor the time zone may shift it.
   EXPECT_EQ(value("SELECT timestamptz_to_ms(min(idata_timestamp)) FROM idata_sc_other"), "1700000000000");
   EXPECT_EQ(value("SELECT count(*) FROM tdata_sc_other"), "1");
   // Read through the view that joins the class tables: the sum over all classes must equal the 9
   // rows seeded.
   EXPECT_EQ(value("SELECT count(*) FROM idata"), "9");
   // The per-object tables are dropped once their rows have been moved.
   EXPECT_EQ(value("SELECT count(*) FROM information_schema.tables WHERE table_name IN ('idata_1001','tdata_1001')"), "0");
   EXPECT_EQ(value("SELECT var_value FROM metadata WHERE var_name='Syntax'"), "TSDB");
   EXPECT_EQ(value("SELECT var_value FROM metadata WHERE var_name='SingleTablePerfData'"), "1");

   // A per-object table whose rows the class tables refuse is kept, even when errors are ignored.
   exec("CREATE TABLE idata_1001 (item_id integer not null,idata_timestamp bigint not null,idata_value varchar(255) null,raw_value "
        "varchar(255) null,PRIMARY KEY(item_id,idata_timestamp))");
   // Item 11 belongs to the default class, the one that gets the constraint below. The time is 100
   // seconds later than the first seeded row, so the row repeats no key already moved there.
   exec("INSERT INTO idata_1001 VALUES (11,1700000100000,'refused','r')");
   // The rows already in the table hold the values 0 to 2, so adding the constraint succeeds and
   // only the marked row is refused.
   exec("ALTER TABLE idata_sc_default ADD CONSTRAINT refuse_marked CHECK (idata_value <> 'refused')");
   // After the conversion above, this command no longer stops at the refusal seen on an
   // unconverted database.
   ToolResult kept = run({"-X", "background-convert"});
   // Shows that the table was really tried; without this, the row count below would also hold if
   // the migration had never started.
   EXPECT_TRUE(has(kept, "Migrating table idata_1001 to idata\n")) << kept.output;
   EXPECT_EQ(value("SELECT count(*) FROM idata_1001"), "1") << kept.output;
}

TEST_P(TimescaleConvertTest, SkippingCollectedDataLeavesThePerObjectTables)
{
   if (!postgres())
      GTEST_SKIP() << "the conversion is for PostgreSQL";
   seedCollectedData();
   // With -s the schema is converted, but the collected rows stay where they are.
   ToolResult result = run({"-f", "-X", "-s", "convert"});
   EXPECT_TRUE(has(result, "Skipping data tables migration. Data tables can be migrated while server is running by executing command "
                           "ovdbmgr background-convert\n"))
       << result.output;
   EXPECT_EQ(value("SELECT count(*) FROM idata_1001"), "9");
   // The class table exists but is empty, ready for a later background-convert.
   EXPECT_EQ(value("SELECT count(*) FROM idata_sc_default"), "0");
}

// Off TimescaleDB the last upgrade step only records the version.
TEST_P(TimescaleConvertTest, LastUpgradeStepReachesTheTargetVersion)
{
   // Only the recorded version goes back; the tables keep their current layout.
   exec("UPDATE metadata SET var_value='61' WHERE var_name='SchemaVersionMinor'");
   ToolResult result = run({"upgrade"});
   EXPECT_EQ(result.exitCode, 0) << result.output;
   EXPECT_TRUE(has(result, "Upgrading from version 70.61 to 70.62\n")) << result.output;
   EXPECT_EQ(value("SELECT var_value FROM metadata WHERE var_name='SchemaVersionMinor'"), "66");
}

// Each test runs once per engine; those that need PostgreSQL skip themselves on SQLite.
INSTANTIATE_TEST_SUITE_P(Engines, TimescaleConvertTest, testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineName);

// A database on a TimescaleDB server that the test did not make, reached through its configuration file.
class TimescaleServer
{
   db_handle_t *m_db = nullptr;

 public:
   std::string config;

   // An unset variable, an empty one and a failed connection all return false, and the callers
   // then skip their test.
   bool open(const char *variable)
   {
      const char *value = getenv(variable);
      if (value == nullptr || *value == 0)
         return false;
      // Kept because the tests pass the same file to the program with -c, so that both work on one
      // database.
      config = value;
      m_db = ConnectWithConfig(config);
      return m_db != nullptr;
   }
   ~TimescaleServer() { DBDisconnect(m_db); }
   bool exec(const std::string &sql) const
   {
      wchar_t *query = WideStringFromUTF8String(sql.c_str());
      bool success = DBQuery(m_db, query);
      MemFree(query);
      return success;
   }
   bool seed(const std::string &table, const std::map<std::string, std::string> &values) const
   {
      // The flag is fixed to true because a TimescaleDB server is a PostgreSQL server.
      return InsertSeedRow(m_db, true, table, values);
   }
   std::string value(const std::string &sql) const
   {
      wchar_t *query = WideStringFromUTF8String(sql.c_str());
      db_result_t *result = DBSelect(m_db, query);
      MemFree(query);
      // The two marked texts tell a failed query from one without rows, and neither can be
      // mistaken for a count, so a comparison with an expected number fails and shows which it
      // was.
      if (result == nullptr)
         return "<error>";
      std::string text = "<none>";
      if (DBGetNumRows(result) > 0)
      {
         char cell[256];
         text = DBGetFieldA(result, 0, 0, cell, sizeof(cell));
      }
      DBFreeResult(result);
      return text;
   }
   // A node of its own with one item of the retention time and a row in its per-object table.
   void seedTarget(uint32_t node, uint32_t item, int retention) const
   {
      ASSERT_TRUE(seed("nodes", {{"id", std::to_string(node)}}));
      ASSERT_TRUE(seed("items", {{"item_id", std::to_string(item)}, {"node_id", std::to_string(node)}, {"retention_time", std::to_string(retention)}}));
      ASSERT_TRUE(exec("CREATE TABLE idata_" + std::to_string(node) +
                       " (item_id integer not null,idata_timestamp bigint not null,idata_value varchar(255) null,raw_value varchar(255) "
                       "null,PRIMARY KEY(item_id,idata_timestamp))"));
      ASSERT_TRUE(exec("INSERT INTO idata_" + std::to_string(node) + " VALUES (" + std::to_string(item) + ",1700000000000,'1.5','1.5')"));
   }
};

// Stands in for the fixture's has(), which the plain tests below cannot reach.
bool Contains(const ToolResult &result, const std::string &text)
{
   return result.output.find(text) != std::string::npos;
}

TEST(TimescaleServerTest, ConvertBuildsHypertablesClassesAndAggregates)
{
   TimescaleServer server;
   if (!server.open("OVDBMGR_TEST_TIMESCALEDB_PLAIN_CONF"))
      GTEST_SKIP() << "no plain database on a TimescaleDB server given (OVDBMGR_TEST_TIMESCALEDB_PLAIN_CONF)";
   // The database outlives the test, so the ID comes from the process number to keep runs apart:
   // process 123456 gives 923456. The result lies between 900000 and 949999.
   uint32_t node = 900000 + getpid() % 50000;
   // The same number serves as node and item ID, and retention time 30 leads to idata_sc_30.
   server.seedTarget(node, node, 30);
   // Without -X, so here every statement of the conversion has to succeed.
   ToolResult result = RunTool({"-q", "-f", "-c", server.config, "convert"});
   EXPECT_EQ(result.exitCode, 0) << result.output;
   // Hourly and daily aggregates for six storage classes make 12. In LIKE each underscore matches
   // any one character, so the pattern covers both idata_1h_sc_ and idata_1d_sc_.
   EXPECT_EQ(server.value("SELECT count(*) FROM timescaledb_information.continuous_aggregates WHERE view_name LIKE 'idata_1__sc_%'"),
             "12");
   EXPECT_EQ(server.value("SELECT count(*) FROM idata_sc_30 WHERE item_id=" + std::to_string(node)), "1");
   EXPECT_EQ(server.value("SELECT var_value FROM metadata WHERE var_name='Syntax'"), "TSDB");
}

TEST(TimescaleServerTest, BackgroundConvertMovesRowsByStorageClass)
{
   TimescaleServer server;
   if (!server.open("OVDBMGR_TEST_TIMESCALEDB_CONF"))
      GTEST_SKIP() << "no TimescaleDB server given (OVDBMGR_TEST_TIMESCALEDB_CONF)";
   uint32_t node = 900000 + getpid() % 50000;
   // Retention time 90 sends the row to class 90.
   server.seedTarget(node, node, 90);
   ToolResult result = RunTool({"-q", "-c", server.config, "background-convert"});
   EXPECT_TRUE(Contains(result, "Data tables conversion is SUCCESSFUL\n")) << result.output;
   EXPECT_EQ(server.value("SELECT count(*) FROM idata_sc_90 WHERE item_id=" + std::to_string(node)), "1");
   // The source table must be gone once its row has arrived in the class table.
   EXPECT_EQ(server.value("SELECT count(*) FROM information_schema.tables WHERE table_name='idata_" + std::to_string(node) + "'"), "0");
}

TEST(TimescaleServerTest, UpgradeRebuildsOnlyAggregatesWithoutTheNumericFilter)
{
   TimescaleServer server;
   if (!server.open("OVDBMGR_TEST_TIMESCALEDB_CONF"))
      GTEST_SKIP() << "no TimescaleDB server given (OVDBMGR_TEST_TIMESCALEDB_CONF)";
   // The two joining views are removed first; the last checks expect the upgrade to create them
   // again.
   ASSERT_TRUE(server.exec("DROP VIEW IF EXISTS idata_1h"));
   ASSERT_TRUE(server.exec("DROP VIEW IF EXISTS idata_1d"));
   // CASCADE also removes what is built on this view, such as the daily aggregate of the same
   // class, which reads the hourly one.
   ASSERT_TRUE(server.exec("DROP MATERIALIZED VIEW idata_1h_sc_default CASCADE"));
   // Puts the hourly aggregate back in the form without the filter: it casts every value to a
   // number directly.
   ASSERT_TRUE(server.exec("CREATE MATERIALIZED VIEW idata_1h_sc_default WITH (timescaledb.continuous) AS SELECT item_id, "
                           "time_bucket(interval '1 hour', idata_timestamp) AS bucket_start, min(idata_value::double precision) AS "
                           "min_value, max(idata_value::double precision) AS max_value, avg(idata_value::double precision) AS avg_value, "
                           "count(*) AS sample_count FROM idata_sc_default GROUP BY item_id, time_bucket(interval '1 hour', "
                           "idata_timestamp) WITH NO DATA"));
   ASSERT_TRUE(server.exec("UPDATE metadata SET var_value='61' WHERE var_name='SchemaVersionMinor'"));
   ToolResult upgrade = RunTool({"-q", "-c", server.config, "upgrade"});
   EXPECT_TRUE(Contains(upgrade, "Rebuilding continuous aggregates for storage class default\n")) << upgrade.output;
   // Class 7 stands for the aggregates that were left alone; they already have the filter and must
   // not be rebuilt.
   EXPECT_FALSE(Contains(upgrade, "storage class 7")) << upgrade.output;
   // position gives 0 when the text is absent, so any other number means that the rebuilt
   // definition contains the filter's pattern.
   EXPECT_NE(server.value("SELECT position('[.]' in view_definition) FROM timescaledb_information.continuous_aggregates WHERE "
                          "view_name='idata_1h_sc_default'"),
             "0");
   EXPECT_EQ(server.value("SELECT count(*) FROM information_schema.views WHERE table_name IN ('idata_1h','idata_1d')"), "2");
   EXPECT_EQ(server.value("SELECT var_value FROM metadata WHERE var_name='SchemaVersionMinor'"), "66");
}
} // namespace
