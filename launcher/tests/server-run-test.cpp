// Whole server runs on a fresh database: stops from the console, input's end, SIGTERM and Ctrl+C,
// the database lock, schema and files, scheduled tasks over restarts, exit codes and a real module.
#include "ovcore-datacoll-anomaly.h"
#include "server-run-fixture.h"

#include <gtest/gtest.h>
#include <ovversion.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
TEST_P(ServerRunTest, ConsoleDownStopsInOrderWithExitCodeZero)
{
   auto server = startConsole();
   server->sendLine("down");
   EXPECT_EQ(server->waitForExit(), 0) << server->output();
   expectOrderlyStop("from local console");
}

// The lock is released at the end, so the same database starts again; the
// end of standard input stops the server as the console does.
TEST_P(ServerRunTest, ClosedInputStopsFromTheConsoleAndTheDatabaseStartsAgain)
{
   for (int run = 0; run < 2; run++)
   {
      unlink(m_log.c_str());
      auto server = startConsole();
      server->closeInput();
      EXPECT_EQ(server->waitForExit(), 0) << server->output();
      expectOrderlyStop("from local console");
   }
}

// As systemd stops it: the daemon stays in the foreground, logs only to its
// log, and leaves with the server's exit code after the whole shutdown.
TEST_P(ServerRunTest, SigtermStopsTheDaemonBySignal)
{
   auto server = start({"-d", "-D", "1"});
   ASSERT_TRUE(WaitForFileText(m_log, "Orvane Server started")) << server->output();
   server->sendSignal(SIGTERM);
   EXPECT_EQ(server->waitForExit(), 0) << server->output();
   expectOrderlyStop("by signal");
   EXPECT_EQ(server->output(), "") << "a daemon writes nothing to the terminal";
}

// The AI tools module the configuration names starts with the server,
// although the installation holds none of its prompt files.
TEST_P(ServerRunTest, AIToolsModuleStartsWithTheServer)
{
   auto server = start({"-D", "1"}, writeConfig("aikit.conf", m_log, "Module = aikit\n"));
   ASSERT_TRUE(server->waitForOutput("orvaned: ")) << server->output();
   ASSERT_TRUE(WaitForFileText(m_log, "Orvane Server started")) << log();
   std::string text = log();
   size_t initialized = text.find("[ai.tools            ] AI assistant tools module version " ORVANE_VERSION_STRING_A " initialized");
   EXPECT_NE(initialized, std::string::npos) << text;
   EXPECT_GT(text.find("Server module AIKIT loaded successfully"), initialized) << text;
   server->sendLine("down");
   EXPECT_EQ(server->waitForExit(), 0) << server->output();
}

TEST_P(ServerRunTest, SecondServerOnTheSameDatabaseIsRefused)
{
   auto first = startConsole();
   std::string secondLog = m_folder.path("second.log");
   std::string secondConfig = writeConfig("second.conf", secondLog, "");
   RunResult second = RunOrvaned({"-c", secondConfig}, m_folder, environment());
   EXPECT_EQ(second.exitCode, 3);
   EXPECT_NE(second.output.find("Database is already locked by another Orvane server instance"), std::string::npos) << second.output;
   EXPECT_NE(second.output.find("Orvane Core initialization failed\n"), std::string::npos) << second.output;

   first->sendLine("down");
   EXPECT_EQ(first->waitForExit(), 0) << first->output();
}

// The built-in tasks are added once however often the server starts, and a
// task added on the console keeps its row and id across a restart.
TEST_P(ServerRunTest, ScheduledTasksSurviveARestartWithoutDuplicates)
{
   auto first = startConsole();
   first->sendLine("at +3600 nightly-report");
   first->sendLine("down");
   ASSERT_EQ(first->waitForExit(), 0) << first->output();
   std::vector<std::string> rows = scheduledTaskRows();

   auto second = startConsole();
   second->sendLine("down");
   ASSERT_EQ(second->waitForExit(), 0) << second->output();
   EXPECT_EQ(scheduledTaskRows(), rows);

   std::vector<std::string> handlers;
   for (const std::string &row : rows)
      handlers.push_back(row.substr(row.find(' ') + 1, row.find(' ', row.find(' ') + 1) - row.find(' ') - 1));
   std::sort(handlers.begin(), handlers.end());
   EXPECT_EQ(handlers, (std::vector<std::string>{"AgentTunnels.ProcessUnbound", "AgentTunnels.RenewCertificates",
                                                 "DataCollection.Aggregation.DailyRollup", "DataCollection.Aggregation.HourlyRollup",
                                                 "Execute.Script", "Objects.ExpandCommentMacros", "RestAPI.CheckPendingLoginRequests",
                                                 "System.CheckUserAuthTokens", "System.RegenerateAnomalyProfiles", "System.ReloadCRLs",
                                                 "System.ResetPollTimers"}));
   auto script =
       std::find_if(rows.begin(), rows.end(), [](const std::string &row) { return row.find(" Execute.Script ") != std::string::npos; });
   ASSERT_NE(script, rows.end());
   EXPECT_TRUE(script->ends_with("  nightly-report")) << *script;
}

INSTANTIATE_TEST_SUITE_P(Engines, ServerRunTest, testing::ValuesIn(BackendsUnderTest(false)), BackendName);

// Cases whose outcome does not depend on the database engine.
class SQLiteServerRunTest : public ServerRunTest
{
};
INSTANTIATE_TEST_SUITE_P(Engines, SQLiteServerRunTest, testing::ValuesIn(BackendsUnderTest(true)), BackendName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(SQLiteServerRunTest);

TEST_P(SQLiteServerRunTest, CtrlCOnTheConsoleStopsBySignal)
{
   auto server = startConsole();
   server->sendSignal(SIGINT);
   EXPECT_EQ(server->waitForExit(), 0) << server->output();
   expectOrderlyStop("by signal");
}

// A line longer than the console's buffer is one command cut to fit: its
// rest never runs as a command of its own, however long the line.
TEST_P(SQLiteServerRunTest, OverlongConsoleLineRunsAsOneCommand)
{
   auto server = startConsole();
   server->sendLine("log " + std::string(250, 'x') + "down");
   server->sendLine(std::string(1024 * 1024, 'y'));
   server->sendLine("log marker after long lines");
   ASSERT_TRUE(WaitForFileText(m_log, "marker after long lines")) << server->output();
   EXPECT_EQ(log().find("Server shutdown"), std::string::npos) << log();

   // Counted after the exit: only then has all console output been read.
   server->sendLine("down");
   ASSERT_EQ(server->waitForExit(), 0) << server->output();
   std::string output = server->output();
   size_t unknown = 0;
   for (size_t at = output.find("UNKNOWN COMMAND"); at != std::string::npos; at = output.find("UNKNOWN COMMAND", at + 1))
      unknown++;
   EXPECT_EQ(unknown, 1u) << "only the cut line of y's runs";
}

TEST_P(SQLiteServerRunTest, WrongSchemaVersionIsRefused)
{
   std::string batch = m_folder.writeFile("version.sql", "UPDATE metadata SET var_value='61' WHERE var_name='SchemaVersionMinor';\n");
   RunResult update = RunOrvaned({"-c", m_config, "batch", batch}, m_folder, environment(), OVDBMGR_PATH);
   ASSERT_EQ(update.exitCode, 0) << update.output;

   RunResult r = RunOrvaned({"-c", m_config}, m_folder, environment());
   EXPECT_EQ(r.exitCode, 3);
   EXPECT_NE(r.output.find("Your database has format version 70.61, but server is compiled for version 70.66"), std::string::npos)
       << r.output;
   EXPECT_NE(r.output.find("Orvane Core initialization failed\n"), std::string::npos) << r.output;
}

// The database holds the password hashes; its journal files hold the same rows.
TEST_P(SQLiteServerRunTest, DatabaseFilesAreReadableByTheServersUserOnly)
{
   auto server = startConsole();
   for (const std::string &file : {m_databaseName, m_databaseName + "-wal", m_databaseName + "-shm"})
   {
      struct stat st;
      ASSERT_EQ(stat(file.c_str(), &st), 0) << file;
      EXPECT_EQ(st.st_mode & 0777, 0600u) << file;
   }
   server->sendLine("down");
   EXPECT_EQ(server->waitForExit(), 0) << server->output();
}

// An empty file made by the server would fail the next start with "no
// schema" and look like a database to anyone checking for the file.
TEST_P(SQLiteServerRunTest, MissingDatabaseIsNotCreatedAndItsInitialisationIsNamed)
{
   std::string missing = m_folder.path("absent.db");
   std::string config = m_folder.writeFile("absent.conf", "[server]\nDBDriver = sqlite\nDBName = " + missing + "\nLogFile = " + m_log +
                                                              "\nDataDirectory = " + m_folder.path("data") +
                                                              "\nLocalAdminInterface = no\nCreateCrashDumps = no\n");
   RunResult r = RunOrvaned({"-c", config}, m_folder, environment());
   EXPECT_EQ(r.exitCode, 3);
   EXPECT_NE(r.output.find("Database file \"" + missing + "\" does not exist"), std::string::npos) << r.output;
   EXPECT_NE(r.output.find("ovdbmgr init"), std::string::npos) << r.output;
   EXPECT_NE(access(missing.c_str(), F_OK), 0);
}

// Once the file is no database any more, the pool can open no connection
// (the reset closed the ones it had); the stop must still end, and say what
// was not saved.
TEST_P(SQLiteServerRunTest, ShutdownEndsWhenTheDatabaseBecameUnreadable)
{
   auto server = startConsole();
   std::string garbage(1 << 16, '\xA5');
   for (const char *file : {"orvane.db", "orvane.db-wal"})
      m_folder.writeFile(file, garbage);
   server->sendLine("dbcp reset");
   ASSERT_TRUE(server->waitForOutput("Database connection pool reset completed\n")) << server->output();
   server->sendLine("down");
   EXPECT_EQ(server->waitForExit(), 0) << log();
   std::string stopped = FindLogLine(log(), "were not saved");
   EXPECT_NE(stopped.find("*E*"), std::string::npos) << log();
   EXPECT_NE(FindLogLine(log(), "Server shutdown complete"), "") << log();
}

// Both tell an operator which build runs, so they must not differ.
TEST_P(SQLiteServerRunTest, ShowVersionPrintsWhatTheVersionOptionPrints)
{
   RunResult option = RunOrvaned({"-v"}, m_folder, environment());
   std::string buildLines = option.output.substr(option.output.find('\n') + 1);
   ASSERT_TRUE(buildLines.starts_with("OVCP: ")) << option.output;

   auto server = startConsole();
   server->sendLine("show version");
   EXPECT_TRUE(server->waitForOutput(buildLines)) << server->output();
   server->sendLine("down");
   EXPECT_EQ(server->waitForExit(), 0) << server->output();
}

// The process ends with the exit code the server set, in daemon mode too,
// so that systemd restarts a node that must restart into standby.
TEST_P(SQLiteServerRunTest, ProcessEndsWithTheExitCodeThatWasSet)
{
   std::string config = writeConfig("exit-code.conf", m_log, std::string("Module = ") + EXIT_CODE_MODULE + "\n");

   auto console = start({}, config);
   ASSERT_TRUE(console->waitForOutput("orvaned: ")) << console->output();
   console->sendLine("down");
   EXPECT_EQ(console->waitForExit(), 94) << console->output();

   unlink(m_log.c_str());
   auto daemon = start({"-d"}, config);
   ASSERT_TRUE(WaitForFileText(m_log, "Orvane Server started")) << daemon->output();
   daemon->sendSignal(SIGTERM);
   EXPECT_EQ(daemon->waitForExit(), 94) << daemon->output();
   EXPECT_NE(ReadFile(m_log).find("Orvane Server stopped by signal"), std::string::npos);
}

// A module that fails its initialisation stops the start-up unless the
// configuration marks it optional.
TEST_P(SQLiteServerRunTest, OnlyARequiredModuleThatFailsStopsTheStart)
{
   std::string module = std::string(SERVER_MODULE_TEST_DIR) + "/INITFAIL.ovm";
   if (access(module.c_str(), R_OK) != 0)
      GTEST_SKIP() << "test module " << module << " is not built";

   std::string required = writeConfig("required.conf", m_log, "Module = " + module + "\n");
   RunResult r = RunOrvaned({"-c", required}, m_folder, environment());
   EXPECT_EQ(r.exitCode, 3);
   EXPECT_NE(r.output.find("Initialization of server module \"" + module + "\" failed"), std::string::npos) << r.output;

   std::string optional = writeConfig("optional.conf", m_log, "Module = " + module + ", N\n");
   auto server = start({}, optional);
   ASSERT_TRUE(server->waitForOutput("orvaned: ")) << server->output();
   EXPECT_NE(server->output().find("Initialization of server module \"" + module + "\" failed"), std::string::npos) << server->output();
   server->sendLine("down");
   EXPECT_EQ(server->waitForExit(), 0) << server->output();
}
} // namespace
