// The "get", "set" and "batch" commands on SQLite and PostgreSQL: values round-trip, -N keeps an
// existing one, a quoted name stays data, a batch stops at its first failure and fails when it holds no statement.
#include "tool-runner.h"

namespace
{
class ConfigVariablesTest : public testing::TestWithParam<Engine>
{
 protected:
   // GoogleTest sets the parameter before it constructs the fixture, so GetParam() may be used in
   // this initializer. Each test gets a fixture of its own, and values set by one are not seen by
   // another.
   FreshDatabase m_db{GetParam()};

   // The dialect picks the script, for example init-sqlite.sql. A fatal failure here makes
   // GoogleTest skip the test body, so no test runs against a database without its config table.
   void SetUp() override
   {
      ToolResult result = RunTool({"-q", "-c", m_db.config(), "init", TestDataFile(std::string("init-") + m_db.dialect() + ".sql")});
      ASSERT_EQ(result.exitCode, 0) << result.output;
   }
   // Puts the common options ahead of the caller's, so an option in args still precedes its
   // command: {"-m", "get", "Polling%"} runs as -q -c <config> -m get Polling%. The vector is
   // taken by value, as it is changed here.
   ToolResult run(std::vector<std::string> args)
   {
      args.insert(args.begin(), {"-q", "-c", m_db.config()});
      return RunTool(args);
   }
};

TEST_P(ConfigVariablesTest, SetThenGetRoundTrip)
{
   ToolResult set = run({"set", "PollingInterval", "60"});
   EXPECT_EQ(set.exitCode, 0);
   EXPECT_EQ(set.output, "") << "set prints nothing of its own";
   EXPECT_EQ(run({"set", "PollingIntervalLong", "a 'quoted' value"}).exitCode, 0);

   ToolResult aligned = run({"get", "Polling%"});
   EXPECT_EQ(aligned.exitCode, 0);
   // Names are padded to the longest one found: PollingIntervalLong has 19 characters and
   // PollingInterval 15, so four spaces are added before " = ". The exact comparison also requires
   // that the init script sets no other variable starting with "Polling".
   EXPECT_EQ(aligned.output, "PollingInterval     = 60\nPollingIntervalLong = a 'quoted' value\n");
   ToolResult machine = run({"-m", "get", "Polling%"});
   // With -m there is no padding and no space around the equals sign.
   EXPECT_EQ(machine.output, "PollingInterval=60\nPollingIntervalLong=a 'quoted' value\n");
   EXPECT_EQ(run({"get", "NoSuch%"}).output, "");
}

TEST_P(ConfigVariablesTest, KeepOptionLeavesExistingValue)
{
   run({"set", "Threads", "4"});
   run({"-N", "set", "Threads", "8"});
   // Read by SQL and not through "get", so the check does not depend on another command of the
   // tool. The second "set" below, without -N, shows that the value could be changed all along.
   EXPECT_EQ(m_db.queryValue("SELECT var_value FROM config WHERE var_name='Threads'"), "4");
   run({"set", "Threads", "8"});
   EXPECT_EQ(m_db.queryValue("SELECT var_value FROM config WHERE var_name='Threads'"), "8");
}

// A name is data: quotes in it must neither break nor change the statement.
TEST_P(ConfigVariablesTest, NameWithQuotesIsStoredAsGiven)
{
   // Pasted unescaped into a WHERE clause, this would read var_name='x' OR var_name LIKE '%' and
   // match every row.
   std::string name = "x' OR var_name LIKE '%";
   EXPECT_EQ(run({"set", name, "1"}).exitCode, 0);
   // An update that matched every row would have turned this value into 1.
   EXPECT_EQ(m_db.queryValue("SELECT var_value FROM config WHERE var_name='DBLockStatus'"), "UNLOCKED");
   // Each doubled quote stands for one quote inside an SQL literal, so this looks up the one row
   // with exactly the given name.
   EXPECT_EQ(m_db.queryValue("SELECT var_value FROM config WHERE var_name='x'' OR var_name LIKE ''%'"), "1");
}

INSTANTIATE_TEST_SUITE_P(Engines, ConfigVariablesTest, testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineName);

// No init here: the database starts without tables, which is what lets the tests compare
// tableCount() with the number of tables their own scripts create.
class BatchCommandTest : public testing::TestWithParam<Engine>
{
 protected:
   FreshDatabase m_db{GetParam()};
};

TEST_P(BatchCommandTest, RunsEveryStatementOfScriptWithoutLineEnds)
{
   std::string script = MakeTempFolder() + "/batch.sql";
   // Only the semicolons separate the statements, so the splitting must not rely on line ends.
   WriteTextFile(script, "CREATE TABLE a (x integer);CREATE TABLE b (y integer);INSERT INTO b VALUES (7);");
   ToolResult result = RunTool({"-q", "-c", m_db.config(), "batch", script});
   EXPECT_EQ(result.exitCode, 0) << result.output;
   EXPECT_EQ(m_db.queryValue("SELECT y FROM b"), "7");
   EXPECT_EQ(m_db.tableCount(), 2);
}

TEST_P(BatchCommandTest, ReadsStandardInputAndStopsAtFirstFailure)
{
   ToolResult result = RunTool({"-q", "-c", m_db.config(), "batch", "-"},
                               "CREATE TABLE a (x integer);\nINSERT INTO nowhere VALUES (1);\nCREATE TABLE c (z integer);\n");
   EXPECT_EQ(result.exitCode, 1) << result.output;
   EXPECT_NE(result.output.find("SQL query failed"), std::string::npos) << result.output;
   // Only table a remains: 0 would mean that the statements before the failure were undone, 2 that
   // the batch went on to create c.
   EXPECT_EQ(m_db.tableCount(), 1);
}

TEST_P(BatchCommandTest, UnreadableFilesAreReported)
{
   // The second path exists but is a folder, so it must be refused when it is read, with the same
   // message as an absent file.
   for (const std::string &path : {std::string("/nonexistent.sql"), MakeTempFolder()})
   {
      ToolResult result = RunTool({"-q", "-c", m_db.config(), "batch", path});
      EXPECT_EQ(result.exitCode, 1) << result.output;
      EXPECT_NE(result.output.find("ERROR: Cannot load SQL command file " + path + "\n"), std::string::npos) << result.output;
   }
}

TEST_P(BatchCommandTest, ScriptsWithoutStatementsFail)
{
   // In order: nothing at all, blanks only, separators only, and a separator among blanks. Empty
   // pieces between semicolons do not count as statements.
   for (const char *text : {"", " \t\r\n", ";\n;\n", "  ;  \n"})
   {
      // PrintToString shows tabs and line ends as escapes, so a failing blank text can be told
      // from the others.
      SCOPED_TRACE(testing::PrintToString(text));
      std::string path = MakeTempFolder() + "/blank.sql";
      WriteTextFile(path, text);
      ToolResult fromFile = RunTool({"-q", "-c", m_db.config(), "batch", path});
      EXPECT_EQ(fromFile.exitCode, 1) << fromFile.output;
      EXPECT_NE(fromFile.output.find("ERROR: SQL command file " + path + " holds no statement\n"), std::string::npos) << fromFile.output;
      // The same text through standard input, which the message names in words where a path would
      // stand.
      ToolResult fromInput = RunTool({"-q", "-c", m_db.config(), "batch", "-"}, text);
      EXPECT_EQ(fromInput.exitCode, 1) << fromInput.output;
      EXPECT_NE(fromInput.output.find("ERROR: SQL command file standard input holds no statement\n"), std::string::npos)
          << fromInput.output;
   }
}

TEST_P(BatchCommandTest, ShowsSelectOutputWithOption)
{
   ToolResult result = RunTool({"-q", "-o", "-c", m_db.config(), "batch", "-"}, "SELECT 4711 AS answer;");
   EXPECT_NE(result.output.find("4711"), std::string::npos) << result.output;
}

INSTANTIATE_TEST_SUITE_P(Engines, BatchCommandTest, testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineName);
} // namespace
