// The connection pool: acquiring waits at the limit or gives up in time, idle connections above
// the base set close, connections are recycled, a release rolls back, and exit stays clean.
#include "db-test-backend.h"
#include "futex-wait.h"
#include "wait-until.h"
#include <atomic>
#include <thread>
#include <unistd.h>

// Runs the process-wide connection pool on each backend, with limits chosen per case. A case calls
// start(), acquires and releases connections, then checks the counters from stats() or the list of
// holders. TearDown shuts the pool down, so the next case can start it with other limits. Changes
// that come without a call from the test are awaited with WaitUntil, not with a fixed sleep.
class ConnectionPoolTest : public testing::TestWithParam<Backend>
{
protected:
   // A failed ASSERT here returns from this function only, so callers wrap the call in
   // ASSERT_NO_FATAL_FAILURE to end the test as well.
   void start(int baseSize, int maxSize, int cooldown, int lifetime)
   {
      ConnectionFacts facts = TestConnectionFacts(GetParam());
      db_driver_t *driver = TestDriver(GetParam());
      ASSERT_NE(driver, nullptr);
      // Only PostgreSQL is checked, because the SQLite facts have an empty server name by design.
      ASSERT_FALSE(GetParam() == Backend::PostgreSQL && facts.server.empty()) << "no PostgreSQL test server";
      ASSERT_TRUE(DBConnectionPoolStartup(driver, facts.server.c_str(), facts.database.c_str(), facts.login.c_str(), L"", nullptr,
                                          baseSize, maxSize, cooldown, lifetime));
   }

   void TearDown() override { DBConnectionPoolShutdown(); }

   static DBConnectionPoolStats stats()
   {
      DBConnectionPoolStats s;
      DBConnectionPoolGetStats(&s);
      return s;
   }
};

TEST_P(ConnectionPoolTest, AcquireWaitsAtTheLimitAndListsHolders)
{
   // Startup opens the base connection, the second acquire grows the pool to its maximum of 2, and
   // a third has to wait. The long cooldown and lifetime keep closing and recycling out of this
   // case.
   ASSERT_NO_FATAL_FAILURE(start(1, 2, 3600, 3600));
   EXPECT_EQ(stats().size, 1);
   db_handle_t *first = DBConnectionPoolAcquireConnection();
   // Gives the line of the acquire just above, so the two lines must stay next to each other.
   int firstLine = __LINE__ - 1;
   db_handle_t *second = DBConnectionPoolAcquireConnection();
   ASSERT_NE(first, second);
   EXPECT_EQ(stats().size, 2);

   auto list = DBConnectionPoolGetConnectionList();
   ASSERT_EQ(list.size(), 2u);
   EXPECT_EQ(list[0].handle, first);
   EXPECT_EQ(list[0].sourceLine, firstLine);
   EXPECT_NE(strstr(list[0].sourceFile, "connection-pool-test.cpp"), nullptr);

   std::atomic<db_handle_t *> third{nullptr};
   // Stays 0 until the waiter runs; the waiter stores its id before it acquires, so the poll below
   // can look up the right thread.
   std::atomic<pid_t> waiterThread{0};
   std::thread waiter([&] {
      waiterThread = gettid();
      third = DBConnectionPoolAcquireConnection();
   });
   // The waiter sleeps until a connection comes back.
   EXPECT_TRUE(WaitUntil([&] { return ThreadWaitsInFutex(waiterThread); }, 30000));
   EXPECT_EQ(third.load(), nullptr);
   DBConnectionPoolReleaseConnection(second);
   waiter.join();
   // The waiter gets the very handle that was released, and the size stays 2, so no further
   // connection was opened for it.
   EXPECT_EQ(third.load(), second);
   EXPECT_EQ(stats().size, 2);

   db_result_t *result = DBSelect(third, L"SELECT 1");
   ASSERT_NE(result, nullptr);
   DBFreeResult(result);
   DBConnectionPoolReleaseConnection(third);
   DBConnectionPoolReleaseConnection(first);
   EXPECT_TRUE(DBConnectionPoolGetConnectionList().empty());
}

// Shutdown must not wait for ever on a database that stopped answering.
TEST_P(ConnectionPoolTest, BoundedAcquireGivesUpWhenNoConnectionComes)
{
   ASSERT_NO_FATAL_FAILURE(start(1, 1, 3600, 3600));
   db_handle_t *only = DBConnectionPoolAcquireConnection();
   // The only connection is held, so the wait has to end with null. The same call succeeds after
   // the release, which shows that the wait given up did not use up the pool's one place.
   EXPECT_EQ(DBConnectionPoolAcquireConnectionWithin(50), nullptr);
   DBConnectionPoolReleaseConnection(only);
   db_handle_t *again = DBConnectionPoolAcquireConnectionWithin(50);
   EXPECT_EQ(again, only);
   DBConnectionPoolReleaseConnection(again);
}

TEST_P(ConnectionPoolTest, IdleConnectionsAboveBaseCloseAfterCooldown)
{
   // With cooldown 0 a released connection is due for closing at once. Of the three opened here,
   // the two above the base of 1 go, so the size falls from 3 to 1.
   ASSERT_NO_FATAL_FAILURE(start(1, 3, 0, 3600));
   db_handle_t *a = DBConnectionPoolAcquireConnection();
   db_handle_t *b = DBConnectionPoolAcquireConnection();
   db_handle_t *c = DBConnectionPoolAcquireConnection();
   EXPECT_EQ(stats().size, 3);
   DBConnectionPoolReleaseConnection(a);
   DBConnectionPoolReleaseConnection(b);
   DBConnectionPoolReleaseConnection(c);
   EXPECT_EQ(stats().inUse, 0);
   EXPECT_TRUE(WaitUntil([] { return stats().size == 1; }, 10000));
}

TEST_P(ConnectionPoolTest, ConnectionsAreRecycledAfterLifetimeAndReset)
{
   // With lifetime 0 a connection has expired as soon as it is open. The opened counter is watched
   // because a replacement leaves the size at 1.
   ASSERT_NO_FATAL_FAILURE(start(1, 1, 3600, 0));
   uint64_t opened = stats().opened;
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   DBConnectionPoolReleaseConnection(hdb);
   EXPECT_TRUE(WaitUntil([opened] { return stats().opened > opened; }, 10000)) << "an expired connection is replaced";
   hdb = DBConnectionPoolAcquireConnection();
   ASSERT_NE(hdb, nullptr);
   DBConnectionPoolReleaseConnection(hdb);

   DBConnectionPoolShutdown();
   // Two connections let the reset meet both kinds: one is free, the other is held by hdb.
   ASSERT_NO_FATAL_FAILURE(start(2, 2, 3600, 3600));
   // Read again after the restart, so the checks below count from here whatever the counter held
   // before.
   opened = stats().opened;
   hdb = DBConnectionPoolAcquireConnection();
   ASSERT_TRUE(DBConnectionPoolReset());
   EXPECT_EQ(stats().opened, opened + 1) << "the free connection is reopened";
   DBConnectionPoolReleaseConnection(hdb);
   // Checked without waiting: the reopening has to be finished when the release returns.
   EXPECT_EQ(stats().opened, opened + 2) << "the busy one is reopened when it comes back";
   EXPECT_EQ(stats().size, 2);
}

TEST_P(ConnectionPoolTest, ReleaseInsideTransactionRollsBack)
{
   // With a single connection, the second acquire can only be served from the place where the
   // transaction was left open.
   ASSERT_NO_FATAL_FAILURE(start(1, 1, 3600, 3600));
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   DBQuery(hdb, L"DROP TABLE IF EXISTS pool_test");
   // Created before DBBegin, so the rollback takes back the inserted row but not the table, and
   // the count below can still run.
   ASSERT_TRUE(DBQuery(hdb, L"CREATE TABLE pool_test (id integer)"));
   ASSERT_TRUE(DBBegin(hdb));
   ASSERT_TRUE(DBQuery(hdb, L"INSERT INTO pool_test VALUES (1)"));
   DBConnectionPoolReleaseConnection(hdb);

   hdb = DBConnectionPoolAcquireConnection();
   db_result_t *result = DBSelect(hdb, L"SELECT count(*) FROM pool_test");
   ASSERT_NE(result, nullptr);
   EXPECT_EQ(DBGetFieldInt32(result, 0, 0), 0);
   DBFreeResult(result);
   EXPECT_TRUE(DBBegin(hdb)) << "the next user starts clean";
   DBRollback(hdb);
   DBConnectionPoolReleaseConnection(hdb);
}

TEST_P(ConnectionPoolTest, ProcessEndsCleanlyWithThePoolStillStarted)
{
   // The threadsafe style starts the test program anew for the child instead of relying on a bare
   // fork, which would carry over only the calling thread.
   GTEST_FLAG_SET(death_test_style, "threadsafe");
   // Only the child starts the pool, and it exits without a shutdown. A failed ASSERT in start()
   // merely returns, so the exit code 2 keeps a pool that never started from passing as a clean
   // end.
   EXPECT_EXIT(
       {
          start(1, 1, 3600, 3600);
          exit(HasFailure() ? 2 : 0);
       },
       testing::ExitedWithCode(0), "");
}

INSTANTIATE_FOR_ALL_BACKENDS(ConnectionPoolTest);
