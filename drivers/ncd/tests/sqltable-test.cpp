// The SQL table driver on a SQLite file and on the tests' PostgreSQL server: recipient and
// text bound in order and cut in whole characters, a configuration without a section
// header, a database that is down at start-up, and a connection the server ended.
#include "ncd-peers.h"

#include "db-test-backend.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace
{
class SQLTableDriverTest : public testing::TestWithParam<Backend>
{
 protected:
   void SetUp() override
   {
      if (GetParam() == Backend::SQLite)
      {
         m_file = CreateSQLiteFile("ncd-sqltable");
         wchar_t error[DBDRV_MAX_ERROR_TEXT] = L"";
         m_db = DBConnect(TestDriver(Backend::SQLite), L"", String(m_file.c_str()).cstr(), L"", L"", nullptr, error);
      }
      else
         m_db = ConnectPrivateTestDatabase(Backend::PostgreSQL, m_schema.c_str());
      ASSERT_NE(m_db, nullptr);
      ASSERT_TRUE(DBQuery(m_db, (L"CREATE TABLE " + m_table + L" (rcpt varchar(64), msg varchar(512))").c_str()));
   }
   void TearDown() override
   {
      if (m_db != nullptr)
         DBDisconnect(m_db);
      std::error_code ignored;
      if (!m_file.empty())
         std::filesystem::remove_all(std::filesystem::path(m_file).parent_path(), ignored);
   }

   std::string configuration(const std::string &extra = "") const
   {
      std::string query = "QueryTemplate = INSERT INTO " + Narrow(m_table.c_str()) + " (rcpt, msg) VALUES (?, ?)\n";
      if (GetParam() == Backend::SQLite)
         return "DBDriver = sqlite.ddr\nDBName = " + m_file + "\n" + query + extra;
      ConnectionFacts facts = TestConnectionFacts(Backend::PostgreSQL);
      return "DBDriver = pgsql.ddr\nDBServer = " + Narrow(facts.server.c_str()) + "\nDBName = " + Narrow(facts.database.c_str()) +
             "\nDBLogin = " + Narrow(facts.login.c_str()) + "\nDBSchema = " + Narrow(m_schema.c_str()) + "\n" + query + extra;
   }
   int rows(const std::wstring &condition) const
   {
      return SelectCount(m_db, (L"SELECT count(*) FROM " + m_table + L" WHERE " + condition).c_str());
   }

   std::string m_file;
   std::wstring m_schema = L"ncd_sqltable_" + std::to_wstring(getpid());
   std::wstring m_table = L"ncd_sms_" + std::to_wstring(getpid());
   db_handle_t *m_db = nullptr;
};
} // namespace

TEST_P(SQLTableDriverTest, BindsRecipientThenTextCutInWholeCharacters)
{
   auto driver = MakeDriver(L"SQLTable", configuration("MaxMessageLength = 5\nMaxNumberLength = 4\n"));
   ASSERT_NE(driver, nullptr);
   TestMessage message("+4912345", nullptr, "aöbcdef");
   EXPECT_EQ(driver->send(message.record), 0);
   TestMessage whole("+49", nullptr, "ok");
   EXPECT_EQ(driver->send(whole.record), 0);
   EXPECT_EQ(rows(L"rcpt = '+491' AND msg = 'aöbcd'"), 1);
   EXPECT_EQ(rows(L"rcpt = '+49' AND msg = 'ok'"), 1);

   auto broken = MakeDriver(L"SQLTable", configuration("[SqlTable]\nQueryTemplate = INSERT INTO nowhere VALUES (?, ?)\n"));
   ASSERT_NE(broken, nullptr);
   EXPECT_EQ(broken->send(message.record), -1);
   EXPECT_EQ(driver->send(whole.record), 0);
   EXPECT_EQ(MakeDriver(L"SQLTable", configuration("DBDriver = nosuch.ddr\n")), nullptr);
}

TEST_P(SQLTableDriverTest, ConnectsAtTheFirstSendWhenTheDatabaseWasDown)
{
   if (GetParam() == Backend::PostgreSQL)
   {
      auto driver = MakeDriver(L"SQLTable", configuration());
      ASSERT_NE(driver, nullptr);
      TestMessage first("+1", nullptr, "before");
      ASSERT_EQ(driver->send(first.record), 0);
      std::wstring terminate = L"SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE pid <> pg_backend_pid() AND query LIKE 'INSERT INTO " +
                               m_table + L" %'";
      ASSERT_EQ(SelectCount(m_db, terminate.c_str()), 1);
      // The message that meets the dead connection fails; the database
      // library connects again for the next one.
      TestMessage lost("+1", nullptr, "lost");
      EXPECT_EQ(driver->send(lost.record), -1);
      TestMessage second("+1", nullptr, "after");
      EXPECT_EQ(driver->send(second.record), 0);
      EXPECT_EQ(rows(L"msg = 'after'"), 1);
      return;
   }
   std::string later = m_file + ".later";
   auto driver = MakeDriver(L"SQLTable", "DBDriver = sqlite.ddr\nDBName = " + later + "\nQueryTemplate = INSERT INTO " + Narrow(m_table.c_str()) +
                                             " (rcpt, msg) VALUES (?, ?)\n");
   ASSERT_NE(driver, nullptr);
   TestMessage message("+1", nullptr, "hello");
   EXPECT_EQ(driver->send(message.record), -1);
   std::ofstream(later).close();
   wchar_t error[DBDRV_MAX_ERROR_TEXT] = L"";
   db_handle_t *db = DBConnect(TestDriver(Backend::SQLite), L"", String(later.c_str()).cstr(), L"", L"", nullptr, error);
   ASSERT_NE(db, nullptr);
   ASSERT_TRUE(DBQuery(db, (L"CREATE TABLE " + m_table + L" (rcpt varchar(64), msg varchar(512))").c_str()));
   EXPECT_EQ(driver->send(message.record), 0);
   EXPECT_EQ(SelectCount(db, (L"SELECT count(*) FROM " + m_table + L" WHERE msg = 'hello'").c_str()), 1);
   DBDisconnect(db);
}

INSTANTIATE_FOR_ALL_BACKENDS(SQLTableDriverTest);
