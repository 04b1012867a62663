// Lost PostgreSQL sessions: the statement that meets the loss fails and is counted, the session
// is restored and set up anew, a cut transaction cannot commit, without reconnect it stays lost,
// and under a reconnect limit it fails at the limit and its next statement restores it first.
#include "db-test-backend.h"
#include <atomic>

static std::atomic<int> s_sessionsSetUp;

class ConnectionLossTest : public PostgreSQLSessionTest
{
protected:
   void SetUp() override
   {
      PostgreSQLSessionTest::SetUp();
      TakeRecordedEvents();
   }

   static std::vector<uint32_t> eventCodes()
   {
      std::vector<uint32_t> codes;
      for (const RecordedEvent &e : TakeRecordedEvents())
         codes.push_back(e.code);
      return codes;
   }
};

TEST_F(ConnectionLossTest, FailedStatementFailsThenConnectionIsRestored)
{
   db_statement_t *stmt = DBPrepare(m_db, L"SELECT ?::integer + 1", true);
   ASSERT_NE(stmt, nullptr);
   terminateSession();
   s_sessionsSetUp = 0;
   DBSetSessionInitCallback([](db_handle_t *) { s_sessionsSetUp++; });

   LIBOVDB_PERF_COUNTERS before, after;
   DBGetPerfCounters(&before);
   EXPECT_FALSE(DBQuery(m_db, L"SELECT 1")) << "the statement that met the lost connection must not succeed";
   DBGetPerfCounters(&after);
   EXPECT_EQ(after.failedQueries, before.failedQueries + 1);
   DBSetSessionInitCallback(nullptr);
   EXPECT_EQ(eventCodes(), (std::vector<uint32_t>{DBEVENT_CONNECTION_LOST, DBEVENT_QUERY_FAILED, DBEVENT_CONNECTION_RESTORED}));
   EXPECT_EQ(s_sessionsSetUp, 1) << "the new session is set up like a fresh connection";

   db_result_t *result = DBSelect(m_db, L"SELECT 41 + 1");
   ASSERT_NE(result, nullptr);
   EXPECT_EQ(DBGetFieldInt32(result, 0, 0), 42);
   DBFreeResult(result);

   // A statement prepared on the old session still works on the new one.
   DBBind(stmt, 1, DB_SQLTYPE_INTEGER, static_cast<int32_t>(9));
   result = DBSelectPrepared(stmt);
   ASSERT_NE(result, nullptr);
   EXPECT_EQ(DBGetFieldInt32(result, 0, 0), 10);
   DBFreeResult(result);
   DBFreeStatement(stmt);
}

TEST_F(ConnectionLossTest, TransactionCutByLossCannotCommit)
{
   ASSERT_TRUE(DBBegin(m_db));
   terminateSession();
   EXPECT_FALSE(DBQuery(m_db, L"SELECT 1"));
   EXPECT_FALSE(DBCommit(m_db)) << "the server ended the transaction with the session";
}

TEST_F(ConnectionLossTest, WithoutReconnectTheConnectionStaysLost)
{
   DBEnableReconnect(m_db, false);
   terminateSession();
   EXPECT_FALSE(DBQuery(m_db, L"SELECT 1"));
   EXPECT_FALSE(DBQuery(m_db, L"SELECT 1"));
   auto codes = eventCodes();
   ASSERT_FALSE(codes.empty());
   EXPECT_EQ(std::count(codes.begin(), codes.end(), static_cast<uint32_t>(DBEVENT_CONNECTION_RESTORED)), 0);
}

// A session of a role of its own, so the role's login can be refused while
// the rest of the tests go on connecting.
class BoundedReconnectTest : public ConnectionLossTest
{
 protected:
   db_handle_t *m_bounded = nullptr;

   void SetUp() override
   {
      ConnectionLossTest::SetUp();
      if (HasFatalFailure())
         return;
      DBQuery(m_admin, L"DROP ROLE IF EXISTS ovdb_bounded");
      ASSERT_TRUE(DBQuery(m_admin, L"CREATE ROLE ovdb_bounded LOGIN"));
      ConnectionFacts facts = TestConnectionFacts(Backend::PostgreSQL);
      wchar_t error[DBDRV_MAX_ERROR_TEXT] = L"";
      m_bounded =
          DBConnect(TestDriver(Backend::PostgreSQL), facts.server.c_str(), facts.database.c_str(), L"ovdb_bounded", L"", nullptr, error);
      ASSERT_NE(m_bounded, nullptr) << Narrow(error);
   }

   void TearDown() override
   {
      if (m_bounded != nullptr)
         DBDisconnect(m_bounded);
      DBQuery(m_admin, L"DROP ROLE IF EXISTS ovdb_bounded");
      ConnectionLossTest::TearDown();
   }

   void endBoundedSessions() const
   {
      db_result_t *result = DBSelect(m_admin, L"SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename='ovdb_bounded'");
      ASSERT_NE(result, nullptr);
      DBFreeResult(result);
   }
};

// The bounded statement returns while the server still refuses the session;
// the connection's next statement, unbounded, restores it and succeeds, and
// the transaction the loss cut cannot commit on the new session.
TEST_F(BoundedReconnectTest, ABoundedStatementFailsWithoutWaitingAndTheNextOneRestoresFirst)
{
   ASSERT_TRUE(DBBegin(m_bounded));
   ASSERT_TRUE(DBQuery(m_admin, L"ALTER ROLE ovdb_bounded NOLOGIN"));
   endBoundedSessions();
   TakeRecordedEvents();
   {
      DBReconnectLimit limit(100);
      EXPECT_FALSE(DBQuery(m_bounded, L"SELECT 1"));
      EXPECT_FALSE(DBQuery(m_bounded, L"SELECT 1")) << "the login is still refused";
   }
   auto codes = eventCodes();
   EXPECT_EQ(std::count(codes.begin(), codes.end(), static_cast<uint32_t>(DBEVENT_CONNECTION_RESTORED)), 0);

   ASSERT_TRUE(DBQuery(m_admin, L"ALTER ROLE ovdb_bounded LOGIN"));
   db_result_t *result = DBSelect(m_bounded, L"SELECT 41 + 1");
   ASSERT_NE(result, nullptr) << "the statement after the refusal restores the connection before it runs";
   EXPECT_EQ(DBGetFieldInt32(result, 0, 0), 42);
   DBFreeResult(result);
   EXPECT_EQ(eventCodes(), std::vector<uint32_t>{DBEVENT_CONNECTION_RESTORED});
   EXPECT_FALSE(DBCommit(m_bounded)) << "the server ended the transaction with the session";
}
