#include "db-test-backend.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
db_handle_t *Connect(const std::string &file, wchar_t *error)
{
   return DBConnect(TestDriver(Backend::SQLite), L"", String(file.c_str()).cstr(), L"", L"", nullptr, error);
}

unsigned Mode(const std::string &file)
{
   struct stat st;
   return (stat(file.c_str(), &st) == 0) ? (st.st_mode & 0777) : 0;
}

// A mistyped path must not become an empty database that later fails as
// "no schema"; the database manager creates the file when it initialises.
TEST(SQLiteFileTest, MissingFileIsNotCreated)
{
   std::string file = CreateSQLiteFile("/tmp/ovdb-sqlite-missing.XXXXXX");
   ASSERT_EQ(unlink(file.c_str()), 0);
   wchar_t error[DBDRV_MAX_ERROR_TEXT] = L"";
   EXPECT_EQ(Connect(file, error), nullptr);
   EXPECT_NE(error[0], 0);
   EXPECT_NE(access(file.c_str(), F_OK), 0);
   std::filesystem::remove_all(std::filesystem::path(file).parent_path());
}

// The journal files hold the same rows as the database, so they keep its mode.
TEST(SQLiteFileTest, JournalFilesTakeTheModeOfTheDatabaseFile)
{
   std::string file = CreateSQLiteFile("/tmp/ovdb-sqlite-journal.XXXXXX");
   wchar_t error[DBDRV_MAX_ERROR_TEXT] = L"";
   db_handle_t *db = Connect(file, error);
   ASSERT_NE(db, nullptr) << Narrow(error);
   EXPECT_TRUE(DBQuery(db, L"CREATE TABLE t (id integer)"));
   EXPECT_TRUE(DBQuery(db, L"INSERT INTO t VALUES (1)"));
   EXPECT_EQ(Mode(file + "-wal"), 0600u);
   EXPECT_EQ(Mode(file + "-shm"), 0600u);
   DBDisconnect(db);
   std::filesystem::remove_all(std::filesystem::path(file).parent_path());
}
// Writers of one file in this process take turns: every way a transaction
// ends gives the turn on, so the next writer begins at once instead of
// waiting out the busy time-out.
TEST(SQLiteWriteTurnTest, EveryEndOfATransactionGivesTheTurnOn)
{
   struct Ending
   {
      const char *name;
      std::function<void(db_handle_t *&)> end;
   };
   const Ending endings[] = {
       {"commit", [](db_handle_t *&db) { EXPECT_TRUE(DBCommit(db)); }},
       {"rollback", [](db_handle_t *&db) { EXPECT_TRUE(DBRollback(db)); }},
       {"COMMIT as a query", [](db_handle_t *&db) { EXPECT_TRUE(DBQuery(db, L"COMMIT")); }},
       {"disconnect",
        [](db_handle_t *&db)
        {
           DBDisconnect(db);
           db = nullptr;
        }},
   };
   std::string file = CreateSQLiteFile("/tmp/ovdb-sqlite-turn.XXXXXX");
   wchar_t error[DBDRV_MAX_ERROR_TEXT] = L"";
   db_handle_t *next = Connect(file, error);
   ASSERT_NE(next, nullptr) << Narrow(error);
   ASSERT_TRUE(DBQuery(next, L"CREATE TABLE t (id integer)"));
   for (const Ending &ending : endings)
   {
      SCOPED_TRACE(ending.name);
      db_handle_t *first = Connect(file, error);
      ASSERT_NE(first, nullptr) << Narrow(error);
      ASSERT_TRUE(DBBegin(first));
      EXPECT_TRUE(DBQuery(first, L"INSERT INTO t VALUES (1)"));
      ending.end(first);
      ASSERT_TRUE(DBBegin(next));
      EXPECT_TRUE(DBQuery(next, L"INSERT INTO t VALUES (2)"));
      EXPECT_TRUE(DBCommit(next));
      if (first != nullptr)
         DBDisconnect(first);
   }
   DBDisconnect(next);
   std::filesystem::remove_all(std::filesystem::path(file).parent_path());
}

// A writer that finds the turn taken waits for it, asleep after a while,
// and then writes.
TEST(SQLiteWriteTurnTest, AWriterWaitsForTheTurnAndThenWrites)
{
   std::string file = CreateSQLiteFile("/tmp/ovdb-sqlite-wait.XXXXXX");
   wchar_t error[DBDRV_MAX_ERROR_TEXT] = L"";
   db_handle_t *first = Connect(file, error);
   db_handle_t *second = Connect(file, error);
   ASSERT_NE(first, nullptr) << Narrow(error);
   ASSERT_NE(second, nullptr) << Narrow(error);
   ASSERT_TRUE(DBQuery(first, L"CREATE TABLE t (id integer)"));
   ASSERT_TRUE(DBBegin(first));
   std::atomic<bool> began{false};
   std::thread waiter(
       [&]
       {
          began = DBBegin(second);
          EXPECT_TRUE(DBQuery(second, L"INSERT INTO t VALUES (2)"));
          EXPECT_TRUE(DBCommit(second));
       });
   EXPECT_TRUE(DBQuery(first, L"INSERT INTO t VALUES (1)"));
   // Long enough for the waiter to stop watching the turn and sleep.
   std::this_thread::sleep_for(std::chrono::milliseconds(20));
   EXPECT_FALSE(began.load());
   EXPECT_TRUE(DBCommit(first));
   waiter.join();
   EXPECT_TRUE(began.load());
   db_result_t *result = DBSelect(first, L"SELECT count(*) FROM t");
   ASSERT_NE(result, nullptr);
   EXPECT_EQ(DBGetFieldInt64(result, 0, 0), 2);
   DBFreeResult(result);
   DBDisconnect(first);
   DBDisconnect(second);
   std::filesystem::remove_all(std::filesystem::path(file).parent_path());
}
} // namespace
