// The SQLite driver: a missing file is not created, journal files take the file's mode, and the
// writers of one file take turns on one shared connection that sees its own writes.
#include "db-test-backend.h"
#include "futex-wait.h"
#include "wait-until.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
db_handle_t *Connect(const std::string &file, wchar_t *error)
{
   return DBConnect(TestDriver(Backend::SQLite), L"", String(file.c_str()).cstr(), L"", L"", nullptr, error);
}

// How many times the log of the file has started over from its beginning
// since it was made: SQLite keeps the count in the log's header (bytes 12 to
// 15, big-endian), written with the first frame after each start.
uint32_t LogRestarts(const std::string &file)
{
   std::ifstream log(file + "-wal", std::ios::binary);
   unsigned char header[16] = {};
   log.read(reinterpret_cast<char *>(header), sizeof(header));
   return (static_cast<uint32_t>(header[12]) << 24) | (static_cast<uint32_t>(header[13]) << 16) |
          (static_cast<uint32_t>(header[14]) << 8) | header[15];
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
   std::string file = CreateSQLiteFile("ovdb-sqlite-missing");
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
   std::string file = CreateSQLiteFile("ovdb-sqlite-journal");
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

// A connection to a file already in WAL mode is not told the mode again: it
// runs in the mode the file's header gives.
TEST(SQLiteFileTest, EveryConnectionRunsInWalMode)
{
   std::string file = CreateSQLiteFile("ovdb-sqlite-wal");
   wchar_t error[DBDRV_MAX_ERROR_TEXT] = L"";
   db_handle_t *first = Connect(file, error);
   ASSERT_NE(first, nullptr) << Narrow(error);
   EXPECT_TRUE(DBQuery(first, L"CREATE TABLE t (id integer)"));
   DBDisconnect(first);
   for (int i = 0; i < 2; i++)
   {
      db_handle_t *db = Connect(file, error);
      ASSERT_NE(db, nullptr) << Narrow(error);
      db_result_t *mode = DBSelect(db, L"PRAGMA journal_mode");
      ASSERT_NE(mode, nullptr);
      EXPECT_EQ(std::wstring(DBGetFieldAsString(mode, 0, 0).cstr()), L"wal");
      DBFreeResult(mode);
      DBDisconnect(db);
   }
   std::filesystem::remove_all(std::filesystem::path(file).parent_path());
}
// A write transaction runs on the writer's connection, which keeps 64 MiB of
// pages (a KiB count when negative) and maps 256 MiB of the file; other
// reads keep SQLite's defaults.
TEST(SQLiteFileTest, TheWritersConnectionHoldsALargePageCacheAndMapsTheFile)
{
   std::string file = CreateSQLiteFile("ovdb-sqlite-cache");
   wchar_t error[DBDRV_MAX_ERROR_TEXT] = L"";
   db_handle_t *db = Connect(file, error);
   ASSERT_NE(db, nullptr) << Narrow(error);
   EXPECT_EQ(SelectCount(db, L"PRAGMA cache_size"), -2000);
   ASSERT_TRUE(DBBegin(db));
   EXPECT_EQ(SelectCount(db, L"PRAGMA cache_size"), -65536);
   EXPECT_EQ(SelectCount(db, L"PRAGMA mmap_size"), 268435456);
   EXPECT_TRUE(DBCommit(db));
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
   std::string file = CreateSQLiteFile("ovdb-sqlite-turn");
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
   EXPECT_EQ(SelectCount(next, L"SELECT count(*) FROM t WHERE id=1"), 2) << "committed twice, rolled back by rollback and by disconnect";
   EXPECT_EQ(SelectCount(next, L"SELECT count(*) FROM t WHERE id=2"), 4);
   DBDisconnect(next);
   std::filesystem::remove_all(std::filesystem::path(file).parent_path());
}

// Two connections to one file with a table t (id integer).
class SQLiteTwoWritersTest : public ::testing::Test
{
 protected:
   std::string m_file;
   db_handle_t *m_first = nullptr;
   db_handle_t *m_second = nullptr;
   std::atomic<pid_t> m_secondThread{0};

   void SetUp() override
   {
      m_file = CreateSQLiteFile("ovdb-sqlite-two");
      wchar_t error[DBDRV_MAX_ERROR_TEXT] = L"";
      m_first = Connect(m_file, error);
      m_second = Connect(m_file, error);
      ASSERT_NE(m_first, nullptr) << Narrow(error);
      ASSERT_NE(m_second, nullptr) << Narrow(error);
      ASSERT_TRUE(DBQuery(m_first, L"CREATE TABLE t (id integer)"));
   }

   void TearDown() override
   {
      if (m_first != nullptr)
         DBDisconnect(m_first);
      if (m_second != nullptr)
         DBDisconnect(m_second);
      std::filesystem::remove_all(std::filesystem::path(m_file).parent_path());
   }

   // Once the second writer sleeps, it has watched the turn in vain and
   // waits to be given it: its begin cannot end before the turn is free.
   bool secondSleepsForTheTurn()
   {
      return WaitUntil([this] { return ThreadWaitsInFutex(m_secondThread); }, 30000);
   }

   // The second connection begins on a thread of its own, notes that it
   // began, and stores row 2.
   std::thread secondWrites(std::atomic<bool> *began)
   {
      return std::thread(
          [this, began]
          {
             m_secondThread = gettid();
             *began = DBBegin(m_second);
             EXPECT_TRUE(DBQuery(m_second, L"INSERT INTO t VALUES (2)"));
             EXPECT_TRUE(DBCommit(m_second));
          });
   }
};

int64_t PreparedCount(db_statement_t *stmt)
{
   db_result_t *result = DBSelectPrepared(stmt);
   if (result == nullptr)
      return -1;
   int64_t count = DBGetFieldInt64(result, 0, 0);
   DBFreeResult(result);
   return count;
}

// A file removed and made anew under the same path is another file: its
// writers do not write into the one that connections still hold open.
TEST_F(SQLiteTwoWritersTest, AFileMadeAnewUnderTheSamePathIsWrittenItself)
{
   for (const char *suffix : {"", "-wal", "-shm"})
      unlink((m_file + suffix).c_str());
   int fd = open(m_file.c_str(), O_CREAT | O_WRONLY, 0600);
   ASSERT_GE(fd, 0);
   close(fd);
   wchar_t error[DBDRV_MAX_ERROR_TEXT] = L"";
   db_handle_t *anew = Connect(m_file, error);
   ASSERT_NE(anew, nullptr) << Narrow(error);
   EXPECT_TRUE(DBQuery(anew, L"CREATE TABLE n (id integer)"));
   EXPECT_TRUE(DBBegin(anew));
   EXPECT_TRUE(DBQuery(anew, L"INSERT INTO n VALUES (1)"));
   EXPECT_TRUE(DBCommit(anew));
   EXPECT_EQ(SelectCount(anew, L"SELECT count(*) FROM n"), 1);
   DBDisconnect(anew);
}

// Write transactions run on a connection the file's writers share: what a
// transaction reads, in every way a statement can read, includes its own
// writes, which other connections see once it commits; its connection's
// reads after the commit see them too.
TEST_F(SQLiteTwoWritersTest, ATransactionReadsItsOwnWritesWhichOthersSeeOnceCommitted)
{
   db_statement_t *counting = DBPrepare(m_first, L"SELECT count(*) FROM t WHERE id>?", true);
   ASSERT_NE(counting, nullptr);
   DBBind(counting, 1, DB_SQLTYPE_INTEGER, 0);
   ASSERT_TRUE(DBBegin(m_first));
   EXPECT_TRUE(DBQuery(m_first, L"INSERT INTO t VALUES (1)"));
   EXPECT_EQ(SelectCount(m_first, L"SELECT count(*) FROM t"), 1);
   EXPECT_EQ(PreparedCount(counting), 1);
   db_unbuffered_result_t *unbuffered = DBSelectUnbuffered(m_first, L"SELECT id FROM t");
   ASSERT_NE(unbuffered, nullptr);
   EXPECT_TRUE(DBFetch(unbuffered));
   EXPECT_EQ(DBGetFieldInt64(unbuffered, 0), 1);
   DBFreeResult(unbuffered);
   EXPECT_EQ(SelectCount(m_second, L"SELECT count(*) FROM t"), 0);
   EXPECT_TRUE(DBCommit(m_first));
   EXPECT_EQ(SelectCount(m_second, L"SELECT count(*) FROM t"), 1);
   EXPECT_EQ(PreparedCount(counting), 1);
   DBFreeStatement(counting);
}

// Set-up scripts make tables and fill them in one transaction.
TEST_F(SQLiteTwoWritersTest, AStatementPreparedInATransactionMayNameATableItMade)
{
   ASSERT_TRUE(DBBegin(m_first));
   EXPECT_TRUE(DBQuery(m_first, L"CREATE TABLE u (id integer)"));
   db_statement_t *insert = DBPrepare(m_first, L"INSERT INTO u (id) VALUES (?)");
   ASSERT_NE(insert, nullptr);
   DBBind(insert, 1, DB_SQLTYPE_INTEGER, 7);
   EXPECT_TRUE(DBExecute(insert));
   EXPECT_TRUE(DBCommit(m_first));
   DBBind(insert, 1, DB_SQLTYPE_INTEGER, 8);
   EXPECT_TRUE(DBExecute(insert));
   DBFreeStatement(insert);
   EXPECT_EQ(SelectCount(m_second, L"SELECT count(*) FROM u"), 2);
}

// A result still read from the shared connection after its transaction
// ended keeps the turn: the next writer would begin on a connection that is
// still reading.
TEST_F(SQLiteTwoWritersTest, AnOpenResultKeepsTheTurnUntilItIsFreed)
{
   ASSERT_TRUE(DBBegin(m_first));
   EXPECT_TRUE(DBQuery(m_first, L"INSERT INTO t VALUES (1)"));
   db_unbuffered_result_t *open = DBSelectUnbuffered(m_first, L"SELECT id FROM t");
   ASSERT_NE(open, nullptr);
   EXPECT_TRUE(DBCommit(m_first));
   std::atomic<bool> began{false};
   std::thread waiter = secondWrites(&began);
   EXPECT_TRUE(secondSleepsForTheTurn());
   EXPECT_FALSE(began.load());
   EXPECT_TRUE(DBFetch(open));
   EXPECT_EQ(DBGetFieldInt64(open, 0), 1);
   DBFreeResult(open);
   waiter.join();
   EXPECT_TRUE(began.load());
   EXPECT_EQ(SelectCount(m_first, L"SELECT count(*) FROM t"), 2);
}

std::wstring s_failureText;

// A thread that holds the turn and begins a transaction on another
// connection would wait for itself until the busy time-out: it is refused
// at once, saying why, whether the turn is held by its open transaction or
// by a result still read after the commit. Once the turn is given, that
// connection begins and writes.
TEST_F(SQLiteTwoWritersTest, AThreadHoldingTheTurnIsRefusedASecondTransactionAtOnce)
{
   struct Holding
   {
      const char *name;
      std::function<void()> hold;
      std::function<void()> give;
   };
   db_unbuffered_result_t *open = nullptr;
   const Holding holdings[] = {
       {"open transaction", [this] { ASSERT_TRUE(DBBegin(m_first)); }, [this] { EXPECT_TRUE(DBCommit(m_first)); }},
       {"result read after the commit",
        [this, &open]
        {
           ASSERT_TRUE(DBBegin(m_first));
           open = DBSelectUnbuffered(m_first, L"SELECT id FROM t");
           ASSERT_NE(open, nullptr);
           EXPECT_TRUE(DBCommit(m_first));
        },
        [&open] { DBFreeResult(open); }},
   };
   for (const Holding &holding : holdings)
   {
      SCOPED_TRACE(holding.name);
      holding.hold();
      s_failureText.clear();
      DBSetUtilityQueryTracer(
          [](const wchar_t *, bool failed, const wchar_t *errorText)
          {
             if (failed)
                s_failureText = errorText;
          });
      EXPECT_FALSE(DBBegin(m_second));
      DBSetUtilityQueryTracer(nullptr);
      EXPECT_NE(s_failureText.find(L"this thread already holds a write transaction of the database"), std::wstring::npos)
          << Narrow(s_failureText.c_str());
      holding.give();
      ASSERT_TRUE(DBBegin(m_second));
      EXPECT_TRUE(DBQuery(m_second, L"INSERT INTO t VALUES (2)"));
      EXPECT_TRUE(DBCommit(m_second));
   }
   EXPECT_EQ(SelectCount(m_first, L"SELECT count(*) FROM t"), 2);
}

// A writer that finds the turn taken waits for it, asleep after a while,
// and then writes.
TEST_F(SQLiteTwoWritersTest, AWriterWaitsForTheTurnAndThenWrites)
{
   ASSERT_TRUE(DBBegin(m_first));
   std::atomic<bool> began{false};
   std::thread waiter = secondWrites(&began);
   EXPECT_TRUE(DBQuery(m_first, L"INSERT INTO t VALUES (1)"));
   EXPECT_TRUE(secondSleepsForTheTurn());
   EXPECT_FALSE(began.load());
   EXPECT_TRUE(DBCommit(m_first));
   waiter.join();
   EXPECT_TRUE(began.load());
   EXPECT_EQ(SelectCount(m_first, L"SELECT count(*) FROM t"), 2);
}

// More writers than may watch the turn at once, each committing many
// transactions of several pages: none is left asleep with the turn free,
// every row is stored, and the log is checkpointed on the way and starts
// over instead of growing with what is written (7,000 pages and more here,
// against SQLite's checkpoint size of 1000). How far it grows before each
// start depends on how long a checkpoint beside the writers keeps the
// others' checkpoints out, which a busy machine stretches: its size is no
// measure of the driver.
TEST(SQLiteWriteTurnTest, ManyWritersAllCommitAndTheLogIsCheckpointed)
{
   constexpr int WRITERS = 8, TRANSACTIONS = 200;
   std::string file = CreateSQLiteFile("ovdb-sqlite-many");
   wchar_t error[DBDRV_MAX_ERROR_TEXT] = L"";
   db_handle_t *setup = Connect(file, error);
   ASSERT_NE(setup, nullptr) << Narrow(error);
   ASSERT_TRUE(DBQuery(setup, L"CREATE TABLE t (writer integer, n integer, value text)"));
   std::string text(10000, 'x');
   std::atomic<int> failed{0};
   std::vector<std::thread> writers;
   for (int w = 0; w < WRITERS; w++)
   {
      writers.emplace_back(
          [&, w]
          {
             db_handle_t *db = Connect(file, nullptr);
             if (db == nullptr)
             {
                failed++;
                return;
             }
             for (int n = 0; n < TRANSACTIONS; n++)
             {
                db_statement_t *insert = DBPrepareCached(db, L"INSERT INTO t (writer,n,value) VALUES (?,?,?)");
                DBBind(insert, 1, DB_SQLTYPE_INTEGER, w);
                DBBind(insert, 2, DB_SQLTYPE_INTEGER, n);
                DBBind(insert, 3, DB_SQLTYPE_TEXT, DB_CTYPE_UTF8_STRING, text.data(), DB_BIND_STATIC);
                if (!DBBegin(db) || !DBExecute(insert) || !DBCommit(db))
                   failed++;
             }
             DBDisconnect(db);
          });
   }
   for (std::thread &writer : writers)
      writer.join();
   EXPECT_EQ(failed.load(), 0);
   EXPECT_EQ(SelectCount(setup, L"SELECT count(*) FROM t"), WRITERS * TRANSACTIONS);
   EXPECT_EQ(SelectCount(setup, L"SELECT count(DISTINCT writer * 1000 + n) FROM t"), WRITERS * TRANSACTIONS);
   EXPECT_GE(LogRestarts(file), 1u);
   DBDisconnect(setup);
   std::filesystem::remove_all(std::filesystem::path(file).parent_path());
}

} // namespace
