// The cluster lease and the change journal on the PostgreSQL test server:
// several lease managers of this process play the cluster's nodes on one
// schema; a test connection that holds the lease row plays a stalled
// database.
#include "core-db-environment.h"
#include "ha-test-nodes.h"
#include "wait-until.h"

#include "../ha-config.h"
#include "../ha-lease.h"

#include <ovcore-kernel-ha-controller.h>
#include <ovcore-kernel-ha-journal.h>
#include <ovcore-kernel-metadata.h>
#include <ovconfig.h>
#include <ovthread.h>
#include <ovtime.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <csignal>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
int64_t LeaseTerm()
{
   return std::stoll(QueryValue(L"SELECT term FROM ha_lease WHERE lease_id=1"));
}

class HALeaseTest : public testing::Test
{
 protected:
   void SetUp() override { ResetLeaseRow(); }
};

// A row the database says is free is taken on the first pass, whether it was
// given back or ran out, and the term grows by one.
TEST_F(HALeaseTest, AFreeLeaseIsTakenAtOnceWithTheNextTerm)
{
   struct Case
   {
      const wchar_t *name;
      const wchar_t *expiresAt;
   };
   const Case cases[] = {{L"released", L"0"}, {L"expired", L"CAST(EXTRACT(EPOCH FROM now()) AS bigint)-1"}};
   for (const Case &c : cases)
   {
      SCOPED_TRACE(Narrow(c.name));
      ExecuteSQL((std::wstring(L"UPDATE ha_lease SET term=7,holder_guid='00000000-0000-0000-0000-000000000001',expires_at=") + c.expiresAt).c_str());
      RecordingNode node(L"alpha");
      ASSERT_TRUE(node.manager.start());
      ASSERT_TRUE(WaitUntil([&] { return node.activeWithTermTaken(); }, 15000));
      EXPECT_EQ(node.takenTerms(), std::vector<int64_t>{8});
      EXPECT_EQ(LeaseTerm(), 8);
      HALeaseStatus status;
      node.manager.getStatus(&status);
      EXPECT_EQ(status.holderGuid, node.manager.getNodeGuid());
      EXPECT_STREQ(status.holderAddress, L"alpha.example");
      node.manager.stop();
      EXPECT_EQ(node.manager.getState(), HALeaseState::STOPPED);
   }
}

TEST_F(HALeaseTest, FourNodesRacingYieldOneHolderPerTerm)
{
   ExecuteSQL(L"UPDATE ha_lease SET expires_at=CAST(EXTRACT(EPOCH FROM now()) AS bigint)+100 WHERE lease_id=1");
   std::vector<std::unique_ptr<RecordingNode>> nodes;
   for (const wchar_t *name : {L"n1", L"n2", L"n3", L"n4"})
   {
      nodes.push_back(std::make_unique<RecordingNode>(name));
      ASSERT_TRUE(nodes.back()->manager.start());
   }
   ASSERT_TRUE(WaitUntil([&] {
      for (auto &node : nodes)
         if (node->manager.getState() != HALeaseState::STANDBY)
            return false;
      return true;
   }, 15000));
   ExecuteSQL(L"UPDATE ha_lease SET expires_at=0 WHERE lease_id=1");
   auto activeCount = [&] {
      int active = 0;
      for (auto &node : nodes)
         active += (node->manager.getState() == HALeaseState::ACTIVE) ? 1 : 0;
      return active;
   };
   ASSERT_TRUE(WaitUntil([&] { return activeCount() == 1; }, 15000));
   ThreadSleepMs(2500); // the losers' next passes must not take it too
   EXPECT_EQ(activeCount(), 1);
   std::set<int64_t> terms;
   size_t promotions = 0;
   for (auto &node : nodes)
   {
      for (int64_t term : node->takenTerms())
         terms.insert(term);
      promotions += node->takenTerms().size();
   }
   EXPECT_EQ(promotions, 1u);
   EXPECT_EQ(terms, std::set<int64_t>{2});
}

// The other node took over under this one's feet: the refresh matches no
// row, and the read-back fences at once.
TEST_F(HALeaseTest, ARefreshThatFindsAnotherHolderFencesOnTheReadBack)
{
   RecordingNode node(L"alpha");
   ASSERT_TRUE(node.manager.start());
   ASSERT_TRUE(WaitUntil([&] { return node.manager.getState() == HALeaseState::ACTIVE; }, 15000));
   ExecuteSQL(L"UPDATE ha_lease SET term=term+1,holder_guid='00000000-0000-0000-0000-000000000002',holder_incarnation=5 WHERE lease_id=1");
   // The hook runs just after the state changes.
   ASSERT_TRUE(WaitUntil([&] { return !node.fenceReasons().empty(); }, 3000));
   EXPECT_EQ(node.manager.getState(), HALeaseState::FENCED);
   ASSERT_EQ(node.fenceReasons().size(), 1u);
   EXPECT_EQ(node.fenceReasons()[0], L"lease lost (term 3 held by node 00000000-0000-0000-0000-000000000002)");
}

// The lease row held by another session stalls every refresh; the watchdog
// fences at the deadline although the lease thread is blocked.
TEST_F(HALeaseTest, AStalledDatabaseFencesThroughTheWatchdog)
{
   RecordingNode node(L"alpha");
   ASSERT_TRUE(node.manager.start());
   ASSERT_TRUE(WaitUntil([&] { return node.manager.getState() == HALeaseState::ACTIVE; }, 15000));
   db_handle_t *staller = ConnectToTestSchema();
   ASSERT_NE(staller, nullptr);
   ASSERT_TRUE(DBBegin(staller));
   ASSERT_TRUE(DBQuery(staller, L"SELECT term FROM ha_lease WHERE lease_id=1 FOR UPDATE"));
   ASSERT_TRUE(WaitUntil([&] { return !node.fenceReasons().empty(); }, 10000));
   EXPECT_EQ(node.manager.getState(), HALeaseState::FENCED);
   EXPECT_EQ(node.fenceReasons(), std::vector<std::wstring>{L"fence deadline missed (refresh not confirmed in time)"});
   DBRollback(staller);
   DBDisconnect(staller);
}

// An acquisition whose read-back was lost leaves the row naming this process:
// the next pass adopts it.
TEST_F(HALeaseTest, ALeaseThisProcessHoldsIsAdoptedAtTheNextPass)
{
   RecordingNode node(L"alpha");
   ExecuteSQL(L"UPDATE ha_lease SET expires_at=CAST(EXTRACT(EPOCH FROM now()) AS bigint)+100 WHERE lease_id=1");
   ASSERT_TRUE(node.manager.start());
   ASSERT_TRUE(WaitUntil([&] { return node.manager.getState() == HALeaseState::STANDBY; }, 15000));
   wchar_t guid[40];
   std::wstring sql = L"UPDATE ha_lease SET term=4,holder_guid='" + std::wstring(node.manager.getNodeGuid().toString(guid)) +
                      L"',holder_incarnation=" + std::to_wstring(static_cast<int64_t>(node.manager.getIncarnation())) +
                      L",expires_at=CAST(EXTRACT(EPOCH FROM now()) AS bigint)+3 WHERE lease_id=1";
   ExecuteSQL(sql.c_str());
   ASSERT_TRUE(WaitUntil([&] { return node.activeWithTermTaken(); }, 3000));
   EXPECT_EQ(node.takenTerms(), std::vector<int64_t>{4});
   EXPECT_EQ(LeaseTerm(), 4) << "adopted, not taken again";
}

TEST_F(HALeaseTest, ADatabaseThatCannotArbitrateStopsTheManager)
{
   std::string file = CreateSQLiteFile("ha-lease-sqlite");
   HALeaseManager manager(uuid::generate(), L"alpha",
                          [&]() { return DBConnect(TestDriver(Backend::SQLite), L"", String(file.c_str()).cstr(), L"", L"", nullptr, nullptr); },
                          TEST_TIMING);
   ASSERT_TRUE(manager.start());
   EXPECT_TRUE(WaitUntil([&] { return manager.getState() == HALeaseState::STOPPED; }, 3000));
   manager.stop();
}

TEST(HADatabaseTime, EveryDialectHasItsClockAndTheEmbeddedOneNone)
{
   struct Case
   {
      int syntax;
      const wchar_t *expression;
   };
   const Case cases[] = {
       {DB_SYNTAX_MYSQL, L"UNIX_TIMESTAMP()"},
       {DB_SYNTAX_PGSQL, L"CAST(EXTRACT(EPOCH FROM now()) AS bigint)"},
       {DB_SYNTAX_TSDB, L"CAST(EXTRACT(EPOCH FROM now()) AS bigint)"},
       {DB_SYNTAX_MSSQL, L"DATEDIFF_BIG(SECOND, '19700101', SYSUTCDATETIME())"},
       {DB_SYNTAX_ORACLE, L"TRUNC((CAST(SYS_EXTRACT_UTC(SYSTIMESTAMP) AS DATE) - DATE '1970-01-01') * 86400)"},
       {DB_SYNTAX_DB2, L"(DAYS(CURRENT TIMESTAMP - CURRENT TIMEZONE) - 719163) * 86400 + MIDNIGHT_SECONDS(CURRENT TIMESTAMP - CURRENT TIMEZONE)"},
       {DB_SYNTAX_SQLITE, nullptr},
       {DB_SYNTAX_INFORMIX, nullptr},
   };
   for (const Case &c : cases)
   {
      const wchar_t *expression = HAGetDBTimeExpression(c.syntax);
      if (c.expression == nullptr)
         EXPECT_EQ(expression, nullptr) << c.syntax;
      else
         EXPECT_STREQ(expression, c.expression) << c.syntax;
   }
   std::wstring now = QueryValue((std::wstring(L"SELECT ") + HAGetDBTimeExpression(DB_SYNTAX_PGSQL)).c_str());
   EXPECT_NEAR(std::stoll(now), time(nullptr), 5);
}

// The journal of an active node of this process: cluster mode with the
// lease held by a manager of the test.
class HAJournalTest : public HALeaseTest
{
 protected:
   void SetUp() override
   {
      HALeaseTest::SetUp();
      ClearTables({L"ha_change_journal", L"ha_sync_state"});
      ExecuteSQL(L"DELETE FROM metadata WHERE var_name='HAJournalTruncatedAt'");
      LoadClusterMode(true);
      m_node = std::make_unique<RecordingNode>(L"alpha");
      HASetLeaseManager(&m_node->manager);
      ASSERT_TRUE(m_node->manager.start());
      ASSERT_TRUE(WaitUntil([&] { return m_node->manager.getState() == HALeaseState::ACTIVE; }, 15000));
   }
   void TearDown() override
   {
      HASetLeaseManager(nullptr);
      m_node.reset();
      LoadClusterMode(false);
   }

   // A change of the test's own table with its journal row, committed only
   // when the append succeeds.
   static bool JournalledChange(uint32_t id)
   {
      db_handle_t *hdb = DBConnectionPoolAcquireConnection();
      bool committed = DBBegin(hdb) && DBQuery(hdb, (L"INSERT INTO ha_test_changes (id) VALUES (" + std::to_wstring(id) + L")").c_str()) &&
                       HAJournalAppend(hdb, HA_JOURNAL_ENTITY_OBJECT, HA_JOURNAL_OBJECT_SAVED, id, 2) && DBCommit(hdb);
      if (!committed)
         DBRollback(hdb);
      DBConnectionPoolReleaseConnection(hdb);
      return committed;
   }

   std::unique_ptr<RecordingNode> m_node;
};

TEST_F(HAJournalTest, TheWriterStartsAboveTheHeadByTheRecordGapAndNumbersRowsUniquely)
{
   ExecuteSQL(L"INSERT INTO ha_change_journal (seq,entity_type,change_type,entity_id,entity_class,created_at) VALUES (1000,'0','0',1,2,0)");
   ASSERT_TRUE(HAJournalInitWriter());
   EXPECT_EQ(HAJournalGetHead(), 3000) << "head 1000 plus the default gap of 2000";
   EXPECT_EQ(HAJournalReadWatermark(), 3000) << "the active node's watermark is its head at activation";

   ExecuteSQL(L"CREATE TABLE IF NOT EXISTS ha_test_changes (id integer)");
   ExecuteSQL(L"DELETE FROM ha_test_changes");
   std::vector<std::thread> writers;
   std::atomic<int> committed{0};
   for (int t = 0; t < 4; t++)
      writers.emplace_back([t, &committed] {
         for (uint32_t i = 0; i < 25; i++)
            committed += JournalledChange(t * 100 + i) ? 1 : 0;
      });
   for (std::thread &writer : writers)
      writer.join();
   EXPECT_EQ(committed, 100);
   EXPECT_EQ(QueryValue(L"SELECT min(seq) FROM ha_change_journal WHERE seq>1000"), L"3001");
   EXPECT_EQ(QueryValue(L"SELECT count(DISTINCT seq) FROM ha_change_journal WHERE seq>1000"), L"100");

   std::vector<HAJournalEntry> replayed;
   int64_t last = HAJournalReplay(3050, [&](const HAJournalEntry &entry) { replayed.push_back(entry); });
   EXPECT_EQ(last, 3100);
   ASSERT_EQ(replayed.size(), 50u);
   EXPECT_EQ(replayed[0].sequence, 3051);
   EXPECT_EQ(replayed[0].entityClass, 2);
   EXPECT_EQ(HAJournalReplay(5000, [](const HAJournalEntry &) { ADD_FAILURE(); }), 5000);
}

TEST_F(HAJournalTest, NoChangeCommitsWithoutItsRowNorAnyAfterTheFence)
{
   ASSERT_TRUE(HAJournalInitWriter());
   ExecuteSQL(L"CREATE TABLE IF NOT EXISTS ha_test_changes (id integer)");
   ExecuteSQL(L"DELETE FROM ha_test_changes");

   // A rolled-back change takes its journal row with it.
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   ASSERT_TRUE(DBBegin(hdb));
   ASSERT_TRUE(HAJournalAppend(hdb, HA_JOURNAL_ENTITY_ALARM, HA_JOURNAL_ALARM_WRITTEN, 77, 0));
   DBRollback(hdb);
   DBConnectionPoolReleaseConnection(hdb);
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM ha_change_journal"), L"0");

   // The other node takes the row over while this one believes it holds it:
   // the append finds the row no longer names it and the change rolls back.
   ExecuteSQL(L"UPDATE ha_lease SET holder_incarnation=holder_incarnation+1 WHERE lease_id=1");
   EXPECT_FALSE(JournalledChange(1));
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM ha_test_changes"), L"0");
   ASSERT_TRUE(WaitUntil([&] { return m_node->manager.getState() == HALeaseState::FENCED; }, 3000));
   EXPECT_TRUE(HACheckFence());
   EXPECT_FALSE(JournalledChange(2));
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM ha_test_changes"), L"0");
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM ha_change_journal"), L"0");
}

// A transaction that appended holds the lease row: the other node's
// acquisition waits for it, so it cannot commit after the takeover.
TEST_F(HAJournalTest, ATakeoverWaitsForTheOpenJournalledTransaction)
{
   ASSERT_TRUE(HAJournalInitWriter());
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   ASSERT_TRUE(DBBegin(hdb));
   ASSERT_TRUE(HAJournalAppend(hdb, HA_JOURNAL_ENTITY_OBJECT, HA_JOURNAL_OBJECT_SAVED, 5, 2));
   EXPECT_FALSE(HAWaitForLeaseHolders(100));

   db_handle_t *rival = ConnectToTestSchema();
   ASSERT_NE(rival, nullptr);
   DBQuery(rival, L"SET statement_timeout=500");
   EXPECT_FALSE(DBQuery(rival, L"WITH held AS (SELECT lease_id FROM ha_lease WHERE lease_id=1 FOR UPDATE) UPDATE ha_lease SET expires_at=0 "
                               L"WHERE lease_id=(SELECT lease_id FROM held)"))
       << "the acquisition's row lock waits for the writer";
   EXPECT_TRUE(DBCommit(hdb));
   DBConnectionPoolReleaseConnection(hdb);
   EXPECT_TRUE(HAWaitForLeaseHolders(100));
   EXPECT_TRUE(DBQuery(rival, L"WITH held AS (SELECT lease_id FROM ha_lease WHERE lease_id=1 FOR UPDATE) UPDATE ha_lease SET term=term "
                              L"WHERE lease_id=(SELECT lease_id FROM held)"));
   DBDisconnect(rival);
}

// A release stops the writers first and gives the lease back only once no
// journalled transaction is open.
TEST_F(HAJournalTest, AReleaseWaitsForOpenWritersThenGivesTheLeaseBack)
{
   ASSERT_TRUE(HAJournalInitWriter());
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   ASSERT_TRUE(DBBegin(hdb));
   ASSERT_TRUE(HAJournalAppend(hdb, HA_JOURNAL_ENTITY_OBJECT, HA_JOURNAL_OBJECT_SAVED, 5, 2));
   m_node->manager.requestRelease();
   ASSERT_TRUE(WaitUntil([] { return HAIsFenced(); }, 3000));
   EXPECT_FALSE(HAJournalAppend(hdb, HA_JOURNAL_ENTITY_OBJECT, HA_JOURNAL_OBJECT_SAVED, 6, 2)) << "writers stop before the release";
   EXPECT_NE(QueryValue(L"SELECT expires_at FROM ha_lease WHERE lease_id=1"), L"0");
   EXPECT_TRUE(DBCommit(hdb));
   DBConnectionPoolReleaseConnection(hdb);
   ASSERT_TRUE(WaitUntil([&] { return m_node->manager.getState() == HALeaseState::STOPPED; }, 3000));
   EXPECT_EQ(QueryValue(L"SELECT expires_at FROM ha_lease WHERE lease_id=1"), L"0");
}

TEST_F(HAJournalTest, PruningFollowsTheLivePeerOrTruncatesByAge)
{
   ASSERT_TRUE(HAJournalInitWriter());
   int64_t head = HAJournalGetHead();
   ClearTables({L"ha_change_journal"});
   for (int seq = 1; seq <= 10; seq++)
      ExecuteSQL((L"INSERT INTO ha_change_journal (seq,entity_type,change_type,entity_id,entity_class,created_at) VALUES (" +
                  std::to_wstring(seq) + L",'0','0',1,2," + ((seq <= 6) ? L"0" : L"CAST(EXTRACT(EPOCH FROM now()) AS bigint)") + L")")
                     .c_str());

   // A live standby at 4: its rows go, the others stay, no truncation mark.
   ExecuteSQL(L"INSERT INTO ha_sync_state (node_guid,applied_seq,updated_at) VALUES ('peer',4,CAST(EXTRACT(EPOCH FROM now()) AS bigint))");
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   HAJournalPrune(hdb);
   EXPECT_EQ(QueryValue(L"SELECT min(seq) FROM ha_change_journal"), L"5");
   EXPECT_EQ(HAJournalGetTruncationPoint(), 0);
   EXPECT_EQ(HAJournalGetPeerSyncWatermark(), 4);

   // The standby fell silent past the retention window: rows older than it go
   // and the mark tells the standby it missed them.
   ExecuteSQL(L"UPDATE ha_sync_state SET updated_at=0 WHERE node_guid='peer'");
   HAJournalPrune(hdb);
   DBConnectionPoolReleaseConnection(hdb);
   EXPECT_EQ(QueryValue(L"SELECT min(seq) FROM ha_change_journal"), L"7");
   EXPECT_EQ(HAJournalGetTruncationPoint(), 6);
   EXPECT_EQ(HAJournalComputeHead(), head) << "the active node's own watermark, above the journal's rows";
}

// A node in a forked child: it takes the lease as soon as it is free and,
// once active, commits journalled changes of the test's table until its
// fence hook ends it with the restart code. A child the test did not reap
// is killed with the test.
class ChildNode
{
 public:
   ChildNode() : m_pid(fork())
   {
      if (m_pid == 0)
         run();
   }
   ~ChildNode()
   {
      if (m_pid > 0)
      {
         kill(m_pid, SIGKILL);
         waitpid(m_pid, nullptr, 0);
      }
   }
   ChildNode(const ChildNode &) = delete;
   ChildNode &operator=(const ChildNode &) = delete;

   void signal(int number) { kill(m_pid, number); }
   // The exit code, minus the signal that ended it; -1 when it runs on.
   int exitCode()
   {
      int status = 0;
      if (!WaitUntil([&] { return waitpid(m_pid, &status, WNOHANG) == m_pid; }, 30000))
         return -1;
      m_pid = 0;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
   }

 private:
   [[noreturn]] static void run()
   {
      HALeaseManager manager(uuid::generate(), L"child", ConnectToTestSchema, TEST_TIMING);
      manager.setHooks(nullptr, [](const wchar_t *) { _exit(HA_EXIT_CODE_RESTART_STANDBY); });
      HASetLeaseManager(&manager);
      manager.start();
      while (manager.getState() != HALeaseState::ACTIVE)
         ThreadSleepMs(20);
      db_handle_t *hdb = ConnectToTestSchema();
      for (uint32_t id = 1;; id++)
      {
         bool committed = DBBegin(hdb) && DBQuery(hdb, (L"INSERT INTO ha_test_changes (id) VALUES (" + std::to_wstring(id) + L")").c_str()) &&
                          HAJournalAppend(hdb, HA_JOURNAL_ENTITY_OBJECT, HA_JOURNAL_OBJECT_SAVED, id, 2) && DBCommit(hdb);
         if (!committed)
            DBRollback(hdb);
      }
   }

   pid_t m_pid;
};

// The active node of another process: the writer is enabled in the test
// process before the fork, so the child journals from its first change.
class HATakeoverTest : public HALeaseTest
{
 protected:
   void SetUp() override
   {
      HALeaseTest::SetUp();
      ExecuteSQL(L"CREATE TABLE IF NOT EXISTS ha_test_changes (id integer)");
      ClearTables({L"ha_test_changes", L"ha_change_journal", L"ha_sync_state"});
      LoadClusterMode(true);
      HALeaseManager writer(uuid::generate(), L"writer", nullptr, TEST_TIMING);
      HASetLeaseManager(&writer);
      ASSERT_TRUE(HAJournalInitWriter());
      HASetLeaseManager(nullptr);
   }
   void TearDown() override { LoadClusterMode(false); }

   static int64_t ChangeCount() { return std::stoll(QueryValue(L"SELECT count(*) FROM ha_test_changes")); }
};

// The holder dies at once: the standby takes the lease only once the
// database clock says it expired, with the next term.
TEST_F(HATakeoverTest, AKilledHolderIsSucceededAfterExpiryByTheDatabaseClock)
{
   ChildNode child;
   ASSERT_TRUE(WaitUntil([] { return ChangeCount() > 10; }, 15000));
   RecordingNode standby(L"standby");
   ASSERT_TRUE(standby.manager.start());
   ASSERT_TRUE(WaitUntil([&] { return standby.manager.getState() == HALeaseState::STANDBY; }, 15000));
   child.signal(SIGKILL);
   EXPECT_EQ(child.exitCode(), -SIGKILL);
   int64_t expiresAt = std::stoll(QueryValue(L"SELECT expires_at FROM ha_lease WHERE lease_id=1"));
   ASSERT_TRUE(WaitUntil([&] { return standby.activeWithTermTaken(); }, 15000));
   EXPECT_EQ(standby.takenTerms(), std::vector<int64_t>{3});
   EXPECT_GE(std::stoll(QueryValue(L"SELECT acquired_at FROM ha_lease WHERE lease_id=1")), expiresAt);
}

// The holder is stopped past its deadline, in the middle of its writes, and
// the other node takes over; continued, it finds itself fenced and commits
// nothing more, not even the transaction it was stopped in.
TEST_F(HATakeoverTest, AStoppedHolderWritesNothingOnceContinued)
{
   ChildNode child;
   ASSERT_TRUE(WaitUntil([] { return ChangeCount() > 10; }, 15000));
   RecordingNode standby(L"standby");
   ASSERT_TRUE(standby.manager.start());
   child.signal(SIGSTOP);
   ASSERT_TRUE(WaitUntil([&] { return standby.manager.getState() == HALeaseState::ACTIVE; }, 15000));
   int64_t changesAtTakeover = ChangeCount();
   child.signal(SIGCONT);
   EXPECT_EQ(child.exitCode(), HA_EXIT_CODE_RESTART_STANDBY);
   EXPECT_EQ(ChangeCount(), changesAtTakeover);
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM ha_change_journal"), std::to_wstring(changesAtTakeover));
}

TEST(HAJournalAlone, OutsideClusterModeNothingIsWritten)
{
   ClearTables({L"ha_change_journal"});
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   EXPECT_TRUE(HAJournalAppend(hdb, HA_JOURNAL_ENTITY_OBJECT, HA_JOURNAL_OBJECT_SAVED, 1, 2));
   EXPECT_TRUE(HAJournalInitWriter());
   DBConnectionPoolReleaseConnection(hdb);
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM ha_change_journal"), L"0");
}
} // namespace
