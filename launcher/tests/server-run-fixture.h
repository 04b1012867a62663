// A whole server of a test's own on a fresh database made by the database
// manager, started as operators start it, for the tests of the server's
// runs: its configuration, log, database and the engines of this run.
#pragma once

#include "orvaned-process.h"

#include <db-test-backend.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

inline std::wstring Wide(const std::string &text)
{
   wchar_t *wide = WideStringFromUTF8String(text.c_str());
   std::wstring result(wide);
   MemFree(wide);
   return result;
}

// The log line that holds the text, or empty.
inline std::string FindLogLine(const std::string &log, const std::string &text)
{
   std::istringstream lines(log);
   std::string line;
   while (std::getline(lines, line))
   {
      if (line.find(text) != std::string::npos)
         return line;
   }
   return std::string();
}

// The engines of this run: ORVANE_TEST_BACKEND names one ("sqlite", the
// default, or "pgsql"), so each run needs only its own database server.
inline std::vector<Backend> BackendsUnderTest(bool sqliteOnly)
{
   const char *name = getenv("ORVANE_TEST_BACKEND");
   bool postgres = (name != nullptr) && !strcmp(name, "pgsql");
   if (postgres)
      return sqliteOnly ? std::vector<Backend>{} : std::vector<Backend>{Backend::PostgreSQL};
   return {Backend::SQLite};
}

// A server of its own: a fresh database made by the database manager, a
// configuration file, log and data folder in the test's folder, and the
// build's drivers.
class ServerRunTest : public testing::TestWithParam<Backend>
{
 protected:
   TestFolder m_folder;
   std::string m_databaseSettings;
   std::string m_databaseName; // SQLite file or PostgreSQL database
   std::string m_config;
   std::string m_log;
   std::string m_initOutput; // what the database manager printed

   void SetUp() override
   {
      m_databaseSettings = databaseSettings();
      m_log = m_folder.path("orvaned.log");
      m_config = writeConfig("orvaned.conf", m_log, "");
      RunResult init = RunOrvaned({"-c", m_config, "init", isPostgres() ? "pgsql" : "sqlite"}, m_folder, environment(), OVDBMGR_PATH);
      ASSERT_EQ(init.exitCode, 0) << init.output;
      m_initOutput = init.output;
   }

   bool isPostgres() const { return GetParam() == Backend::PostgreSQL; }

   // One database per test, so servers of parallel tests never meet.
   std::string databaseSettings()
   {
      if (!isPostgres())
      {
         m_databaseName = m_folder.path("orvane.db");
         return "DBDriver = sqlite\nDBName = " + m_databaseName + "\n";
      }
      static int s_counter = 0;
      auto facts = PostgresFacts();
      std::string name = "orvaned_" + std::to_string(getpid()) + "_" + std::to_string(++s_counter);
      m_databaseName = name;
      db_handle_t *db = ConnectTestDatabase(Backend::PostgreSQL);
      EXPECT_NE(db, nullptr);
      if (db != nullptr)
      {
         // A database of this live process's name is a leftover of a run
         // that was killed under the same process number.
         EXPECT_TRUE(DBQuery(db, Wide("DROP DATABASE IF EXISTS " + name).c_str()));
         EXPECT_TRUE(DBQuery(db, Wide("CREATE DATABASE " + name).c_str()));
         DBDisconnect(db);
      }
      return "DBDriver = pgsql\nDBServer = " + facts["ORVANE_TEST_PG_HOST"] + ":" + facts["ORVANE_TEST_PG_PORT"] + "\nDBName = " + name +
             "\nDBLogin = " + facts["ORVANE_TEST_PG_USER"] + "\nDBPassword = \"\"\n";
   }

   std::string writeConfig(const std::string &name, const std::string &logFile, const std::string &extraLines) const
   {
      return m_folder.writeFile(name, "[server]\n" + m_databaseSettings + "LogFile = " + logFile +
                                          "\nDataDirectory = " + m_folder.path("data") + "\nDumpDirectory = " + m_folder.path() +
                                          "\nLocalAdminInterface = no\nCreateCrashDumps = no\n" + extraLines);
   }

   static Environment environment() { return {std::string("ORVANE_LIBDIR=") + ORVANE_LIB_DIR}; }

   std::unique_ptr<OrvanedProcess> start(std::vector<std::string> arguments, const std::string &config = "")
   {
      arguments.insert(arguments.begin(), {"-c", config.empty() ? m_config : config});
      return std::make_unique<OrvanedProcess>(arguments, m_folder, environment());
   }

   // Started and ready when the console shows its prompt.
   std::unique_ptr<OrvanedProcess> startConsole(std::vector<std::string> arguments = {"-D", "1"})
   {
      auto server = start(arguments);
      EXPECT_TRUE(server->waitForOutput("orvaned: ")) << server->output();
      return server;
   }

   std::string log() const { return ReadFile(m_log); }

   // The server's database, to be disconnected by the caller; null after a
   // failure.
   db_handle_t *connectDatabase() const
   {
      ConnectionFacts facts = TestConnectionFacts(GetParam());
      wchar_t error[DBDRV_MAX_ERROR_TEXT] = L"";
      db_handle_t *db = DBConnect(TestDriver(GetParam()), facts.server.c_str(), Wide(m_databaseName).c_str(), facts.login.c_str(), L"",
                                  nullptr, error);
      if (db == nullptr)
         ADD_FAILURE() << "cannot open " << m_databaseName << ": " << Narrow(error);
      return db;
   }

   // One line "id handler schedule params" per row of the table, by id.
   std::vector<std::string> scheduledTaskRows() const
   {
      db_handle_t *db = connectDatabase();
      std::vector<std::string> rows;
      if (db == nullptr)
         return rows;
      db_result_t *result = DBSelect(db, L"SELECT id,taskId,schedule,params FROM scheduled_tasks ORDER BY id");
      EXPECT_NE(result, nullptr);
      for (int row = 0; (result != nullptr) && (row < DBGetNumRows(result)); row++)
      {
         std::string line;
         for (int column = 0; column < 4; column++)
            line += (column > 0 ? " " : "") + Narrow(DBGetFieldAsString(result, row, column).cstr());
         rows.push_back(line);
      }
      if (result != nullptr)
         DBFreeResult(result);
      DBDisconnect(db);
      return rows;
   }

   void expectOrderlyStop(const std::string &reason) const
   {
      std::string text = log();
      std::string started = FindLogLine(text, "Orvane Server started");
      EXPECT_NE(started.find("*I*"), std::string::npos) << text;
      EXPECT_NE(started.find("[startup"), std::string::npos) << text;
      std::string stopped = FindLogLine(text, "Orvane Server stopped");
      EXPECT_NE(stopped.find("*I*"), std::string::npos) << text;
      EXPECT_TRUE(stopped.ends_with("Orvane Server stopped " + reason)) << stopped;
      EXPECT_NE(FindLogLine(text, "Server shutdown complete").find("*D*"), std::string::npos) << text;
   }
};
