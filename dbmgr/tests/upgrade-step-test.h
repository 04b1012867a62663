// The frame of the tests that run upgrade steps in this process: a fixture
// with seeded rows, and the tool's connection and syntax set to it while the
// steps run, with the settings of a second connection where a step opens one.
#pragma once

#include "seed-rows.h"
#include "upgrade-fixture.h"
#include <db-test-backend.h>
#include <dbmgr.h>
#include <ovdbmgr.h>
#include <ovtext.h>

// The settings ConnectToDatabase opens a second connection with: the test
// server and login of the engine, and the named database.
inline void PointSecondConnectionAt(bool postgres, const std::string &database)
{
   Backend backend = postgres ? Backend::PostgreSQL : Backend::SQLite;
   ConnectionFacts facts = TestConnectionFacts(backend);
   g_dbDriver = TestDriver(backend);
   std::wstring name = Wide(database);
   wcslcpy(g_dbSettings.server, facts.server.c_str(), sizeof(g_dbSettings.server) / sizeof(wchar_t));
   wcslcpy(g_dbSettings.login, facts.login.c_str(), sizeof(g_dbSettings.login) / sizeof(wchar_t));
   wcslcpy(g_dbSettings.name, name.c_str(), sizeof(g_dbSettings.name) / sizeof(wchar_t));
   g_dbSettings.password[0] = 0;
}

// A rule comment of 360 characters that is 300 in one line (its double
// spaces made single), and the 255 of them an alarm's rule description holds.
struct LongRuleComment
{
   std::string literal;
   std::string description;
   LongRuleComment()
   {
      std::string oneLine;
      for (int i = 0; i < 60; i++)
      {
         literal += "word  ";
         oneLine += "word ";
      }
      literal = "'" + literal + "'";
      description = oneLine.substr(0, 255);
   }
};

class UpgradeStepTest : public testing::TestWithParam<Engine>
{
 public:
   using Seed = std::pair<std::string, std::map<std::string, std::string>>; // table, column values
   using Check = std::pair<std::string, std::string>;                       // query, first value expected

 protected:
   bool postgres() const { return GetParam() == Engine::PostgreSQL; }

   // The fixture with the seeded rows after it.
   void build(FreshDatabase &db, const UpgradeFixture &fixture, const std::vector<Seed> &seeds = {})
   {
      ASSERT_EQ(BuildUpgradeFixture(db, fixture), "");
      db_handle_t *handle = db.connect();
      ASSERT_NE(handle, nullptr);
      for (const Seed &seed : seeds)
         EXPECT_TRUE(InsertSeedRow(handle, postgres(), seed.first, seed.second)) << seed.first;
      DBDisconnect(handle);
   }

   // g_dbHandle and g_dbSyntax for this database, as the tool sets them; a
   // test may name another syntax for the engine's connection.
   void connect(const FreshDatabase &db, int syntax = -1)
   {
      g_dbHandle = db.connect();
      ASSERT_NE(g_dbHandle, nullptr);
      g_dbSyntax = (syntax >= 0) ? syntax : postgres() ? DB_SYNTAX_PGSQL : DB_SYNTAX_SQLITE;
   }

   // The second connection goes to the named database, the test's own when the name is empty.
   void pointSecondConnectionAt(const FreshDatabase &db, const std::string &name = "")
   {
      PointSecondConnectionAt(postgres(), name.empty() ? db.name() : name);
   }

   void disconnect()
   {
      if (g_dbHandle != nullptr)
         DBDisconnect(g_dbHandle);
      g_dbHandle = nullptr;
      g_dbDriver = nullptr;
      g_dbSyntax = DB_SYNTAX_UNKNOWN;
      g_ignoreErrors = false;
   }

   void TearDown() override { disconnect(); }

   // The program's own dispatcher (or its whole engine) in this process,
   // stopped before the step at stopMajor.stopMinor; its output.
   std::string runUpgrade(const FreshDatabase &db, bool (*upgrade)(), int32_t stopMajor, int32_t stopMinor, bool ignoreErrors = false)
   {
      connect(db);
      g_ignoreErrors = ignoreErrors;
      SetUpgradeStopVersion(stopMajor, stopMinor);
      testing::internal::CaptureStdout();
      upgrade();
      std::string output = testing::internal::GetCapturedStdout();
      ClearUpgradeStopVersion();
      disconnect();
      return output;
   }

   static void expectValues(const FreshDatabase &db, const std::vector<Check> &checks)
   {
      for (const Check &check : checks)
         EXPECT_EQ(db.queryValue(check.first), check.second) << check.first;
   }
};
