// Plain statements: failures reported, counted and logged with passwords masked, the counters
// and tracers, nested transactions and after-commit actions, and the schema syntax detection.
#include "db-test-backend.h"
#include <ovlog.h>
#include <atomic>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <unistd.h>

// Runs plain SQL through the library on each backend and checks it by return values and error
// texts, by counters, recorded events and log lines, and by the rows left in a table made anew for
// each test. Counters, tracer, long-running threshold and log level are set or read without a
// connection handle, so tests compare differences between two snapshots and put settings back when
// done. One test without the fixture opens its own PostgreSQL connection.
class QueryTest : public DatabaseTest
{
protected:
   void SetUp() override
   {
      // The base set-up must run first, as it provides m_db; without a connection no tables are
      // touched.
      DatabaseTest::SetUp();
      if (m_db == nullptr)
         return;
      DBQuery(m_db, L"DROP TABLE IF EXISTS query_test");
      // The syntax test creates metadata and expects to start without it, so a table left by an
      // interrupted run has to go.
      DBQuery(m_db, L"DROP TABLE IF EXISTS metadata");
      exec(L"CREATE TABLE query_test (id integer PRIMARY KEY, name varchar(63))");
   }
};

TEST_P(QueryTest, FailedStatementsReportFailureTextAndCount)
{
   // The last text holds two statements. The second repeats key 1, so the call must report failure
   // although the first insert is valid by itself.
   static const wchar_t *badStatements[] = {L"INSERT INTO no_such_table VALUES (1)", L"THIS IS NOT SQL",
                                            L"INSERT INTO query_test (id) VALUES (1); INSERT INTO query_test (id) VALUES (1)"};
   for (const wchar_t *sql : badStatements)
   {
      SCOPED_TRACE(Narrow(sql));
      // Emptying the table first means that the only possible key conflict is the one inside the
      // tested text. It also precedes the snapshot, so this statement is not part of the counted
      // difference.
      exec(L"DELETE FROM query_test");
      LIBOVDB_PERF_COUNTERS before, after;
      DBGetPerfCounters(&before);
      wchar_t error[DBDRV_MAX_ERROR_TEXT] = L"";
      EXPECT_FALSE(DBQueryEx(m_db, sql, error));
      EXPECT_NE(error[0], 0);
      DBGetPerfCounters(&after);
      EXPECT_EQ(after.failedQueries, before.failedQueries + 1);
      // A failed statement counts twice, as failed and as non-select, even when its text is not
      // SQL.
      EXPECT_EQ(after.nonSelectQueries, before.nonSelectQueries + 1);

      auto events = TakeRecordedEvents();
      // Exactly one event is expected per round, so a failure reported twice or an event left from
      // an earlier round fails here.
      ASSERT_EQ(events.size(), 1u);
      EXPECT_EQ(events[0].code, static_cast<uint32_t>(DBEVENT_QUERY_FAILED));
      EXPECT_EQ(events[0].query, sql);
      EXPECT_FALSE(events[0].connectionLost);
   }

   wchar_t error[DBDRV_MAX_ERROR_TEXT] = L"";
   EXPECT_EQ(DBSelectEx(m_db, L"SELECT * FROM no_such_table", error), nullptr);
   EXPECT_NE(error[0], 0);
   // The missing table has to show at prepare time, as a null statement, and not only at the first
   // execution.
   EXPECT_EQ(DBPrepare(m_db, L"SELECT * FROM no_such_table WHERE id=?", true), nullptr);
   EXPECT_EQ(DBSelectUnbuffered(m_db, L"SELECT * FROM no_such_table"), nullptr);
   // Only a working select matters here, so the check accepts whatever number of rows the
   // two-statement text left.
   EXPECT_GE(count(L"SELECT count(*) FROM query_test"), 0) << "connection stays usable after failures";
}

// The lines an error-level log gets while the test runs its statements.
static std::string LoggedLines(const std::function<void()> &statements)
{
   // mkstemp replaces the X characters with a unique name and creates the file. Its descriptor is
   // closed at once because the log opens the file by name.
   char file[] = "/tmp/ovdb-log-test.XXXXXX";
   close(mkstemp(file));
   int level = ovlog_get_debug_level();
   ovlog_set_debug_level(0);
   EXPECT_TRUE(ovlog_open(String(file).cstr(), 0));
   statements();
   // The log is closed before the file is read, and the earlier debug level is put back for the
   // tests that follow.
   ovlog_close();
   ovlog_set_debug_level(level);
   std::ifstream in(file);
   std::stringstream text;
   text << in.rdbuf();
   unlink(file);
   return text.str();
}

TEST_P(QueryTest, FailedStatementIsLoggedAsErrorWithPasswordsMasked)
{
   std::string log = LoggedLines([this] {
      DBQuery(m_db, L"UPDATE no_such_table SET password='Hunter2' WHERE id=1");
      DBQuery(m_db, L"INSERT INTO query_test (id) VALUES (7)");
   });
   EXPECT_NE(log.find(" *E* "), std::string::npos) << log;
   EXPECT_NE(log.find("SQL query failed ("), std::string::npos) << log;
   EXPECT_NE(log.find("no_such_table SET password='***'"), std::string::npos) << log;
   // The password is searched for in the whole log, so a copy inside the error text would be found
   // as well as one in the query.
   EXPECT_EQ(log.find("Hunter2"), std::string::npos) << log;
   // Only the successful insert names query_test, so finding that name means a statement that
   // worked was logged.
   EXPECT_EQ(log.find("query_test"), std::string::npos) << "a statement that worked is not logged: " << log;
}

// A program that shows failures itself (the database manager) gets them
// instead of the log.
TEST_P(QueryTest, FailureGoesToTheUtilityTracerInsteadOfTheLog)
{
   std::string log = LoggedLines([this] {
      DBSetUtilityQueryTracer([](const wchar_t *, bool, const wchar_t *) {});
      DBQuery(m_db, L"UPDATE no_such_table SET x=1");
      // A null tracer removes the one set above; otherwise it would stay in place for later tests.
      DBSetUtilityQueryTracer(nullptr);
   });
   EXPECT_EQ(log.find("no_such_table"), std::string::npos) << log;
}

TEST_P(QueryTest, FailuresAreCountedForTheThreadThatRanThem)
{
   uint64_t before = DBGetThreadFailedQueryCount();
   std::thread other([backend = GetParam()] {
      db_handle_t *db = ConnectTestDatabase(backend);
      DBQuery(db, L"UPDATE no_such_table SET x=1");
      DBDisconnect(db);
   });
   // Joining first makes sure the other thread's failure has already happened when this thread's
   // count is compared.
   other.join();
   EXPECT_EQ(DBGetThreadFailedQueryCount(), before);
   DBQuery(m_db, L"UPDATE no_such_table SET x=1");
   // The successful select must add nothing, so this thread's count rises by one for the failed
   // update alone.
   DBFreeResult(DBSelect(m_db, L"SELECT count(*) FROM query_test"));
   EXPECT_EQ(DBGetThreadFailedQueryCount(), before + 1);
}

TEST_P(QueryTest, CountersSeparateSelectsFromOtherStatements)
{
   LIBOVDB_PERF_COUNTERS before, after;
   DBGetPerfCounters(&before);
   exec(L"INSERT INTO query_test (id) VALUES (1)");
   DBFreeResult(DBSelect(m_db, L"SELECT id FROM query_test"));
   DBGetPerfCounters(&after);
   EXPECT_EQ(after.selectQueries - before.selectQueries, 1u);
   EXPECT_EQ(after.nonSelectQueries - before.nonSelectQueries, 1u);
   EXPECT_EQ(after.totalQueries - before.totalQueries, 2u);
}

TEST_P(QueryTest, LongRunningQueriesAreCounted)
{
   LIBOVDB_PERF_COUNTERS before, after;
   DBGetPerfCounters(&before);
   DBSetLongRunningThreshold(1);
   // pg_sleep takes seconds, so PostgreSQL waits 50 ms. The SQLite query has no sleep and instead
   // counts 3,000,000 rows produced by recursion.
   const wchar_t *slow = isPostgres() ? L"SELECT pg_sleep(0.05)"
                                      : L"WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM n WHERE x<3000000) SELECT count(*) FROM n";
   db_result_t *result = DBSelect(m_db, slow);
   // The threshold is reset before the assertion, which would leave the test early on failure and
   // keep the setting for later tests.
   DBSetLongRunningThreshold(0);
   ASSERT_NE(result, nullptr);
   DBFreeResult(result);
   DBGetPerfCounters(&after);
   EXPECT_EQ(after.longRunningQueries, before.longRunningQueries + 1);
}

// The tracer lambda captures nothing, so it counts in these variables. They outlive a single run,
// which is why the test sets them to zero first.
static std::atomic<int> s_tracedQueries;
static std::atomic<int> s_tracedFailures;

TEST_P(QueryTest, UtilityTracerSeesEveryQuery)
{
   s_tracedQueries = 0;
   s_tracedFailures = 0;
   DBSetUtilityQueryTracer([](const wchar_t *query, bool failed, const wchar_t *errorText) {
      s_tracedQueries++;
      if (failed && errorText != nullptr && *errorText != 0)
         s_tracedFailures++;
   });
   DBQuery(m_db, L"INSERT INTO query_test (id) VALUES (1)");
   // The repeated key makes this insert fail, giving two traced queries and one failure with a
   // text.
   DBQuery(m_db, L"INSERT INTO query_test (id) VALUES (1)");
   DBSetUtilityQueryTracer(nullptr);
   EXPECT_EQ(s_tracedQueries, 2);
   EXPECT_EQ(s_tracedFailures, 1);
}

TEST_P(QueryTest, TransactionsCommitRollBackAndNest)
{
   ASSERT_TRUE(DBBegin(m_db));
   exec(L"INSERT INTO query_test (id) VALUES (1)");
   ASSERT_TRUE(DBRollback(m_db));
   EXPECT_EQ(count(L"SELECT count(*) FROM query_test"), 0);

   ASSERT_TRUE(DBBegin(m_db));
   exec(L"INSERT INTO query_test (id) VALUES (2)");
   ASSERT_TRUE(DBCommit(m_db));
   EXPECT_EQ(count(L"SELECT count(*) FROM query_test"), 1);

   // The inner commit only closes its level; the outer rollback undoes both.
   ASSERT_TRUE(DBBegin(m_db));
   ASSERT_TRUE(DBBegin(m_db));
   exec(L"INSERT INTO query_test (id) VALUES (3)");
   ASSERT_TRUE(DBCommit(m_db));
   ASSERT_TRUE(DBRollback(m_db));
   // The remaining row is id 2 from the transaction committed before; id 3 is gone although its
   // inner level was committed.
   EXPECT_EQ(count(L"SELECT count(*) FROM query_test"), 1);

   EXPECT_FALSE(DBCommit(m_db)) << "commit without a transaction";
   EXPECT_FALSE(DBRollback(m_db)) << "rollback without a transaction";
}

TEST_P(QueryTest, InnerRollbackMakesOuterCommitFail)
{
   ASSERT_TRUE(DBBegin(m_db));
   ASSERT_TRUE(DBBegin(m_db));
   exec(L"INSERT INTO query_test (id) VALUES (1)");
   ASSERT_TRUE(DBRollback(m_db));
   // The outer level is still open after the inner rollback, but its commit must return false
   // because the work done inside it is lost.
   EXPECT_FALSE(DBCommit(m_db));
   EXPECT_EQ(count(L"SELECT count(*) FROM query_test"), 0);
}

// Work outside the database follows only a commit that reached the server.
TEST_P(QueryTest, AfterCommitActionsRunOnlyOnceTheOutermostCommitSucceeded)
{
   std::vector<int> ran;
   DBAfterCommit(m_db, [&ran] { ran.push_back(0); });
   EXPECT_EQ(ran, std::vector<int>{0}) << "outside a transaction the action runs at once";

   ran.clear();
   ASSERT_TRUE(DBBegin(m_db));
   ASSERT_TRUE(DBBegin(m_db));
   DBAfterCommit(m_db, [&ran] { ran.push_back(1); });
   ASSERT_TRUE(DBCommit(m_db));
   EXPECT_TRUE(ran.empty()) << "an inner commit is not the end of the transaction";
   // This action is added at the outer level after the inner commit. Both wait for the outermost
   // commit and then run in the order they were added, giving 1, 2.
   DBAfterCommit(m_db, [&ran] { ran.push_back(2); });
   ASSERT_TRUE(DBCommit(m_db));
   EXPECT_EQ(ran, (std::vector<int>{1, 2}));

   ran.clear();
   ASSERT_TRUE(DBBegin(m_db));
   DBAfterCommit(m_db, [&ran] { ran.push_back(3); });
   ASSERT_TRUE(DBRollback(m_db));
   // An empty transaction that commits shows that action 3 was dropped and not carried over to the
   // next commit.
   ASSERT_TRUE(DBBegin(m_db));
   ASSERT_TRUE(DBCommit(m_db));
   EXPECT_TRUE(ran.empty()) << "a rollback drops the action";
}

TEST_P(QueryTest, PreparedStringsSurviveQuotesAndUnicode)
{
   // The texts hold characters with a meaning in SQL: quotes, backslashes, a comment start and a
   // question mark that could pass for a placeholder. Each must come back unchanged.
   static const wchar_t *texts[] = {L"plain", L"it's", L"''", L"back\\slash\\", L"\u00fcml\u00e4ut \u4e2d\u6587", L"--comment", L"a?b"};
   int id = 0;
   for (const wchar_t *text : texts)
   {
      SCOPED_TRACE(Narrow(text));
      String literal = DBPrepareString(m_db, text);
      // The format has no quotes around the name because DBPrepareString returns the literal with
      // its quotes.
      exec(String::format(L"INSERT INTO query_test (id,name) VALUES (%d,%ls)", ++id, literal.cstr()));
      db_result_t *result = DBSelect(m_db, String::format(L"SELECT name FROM query_test WHERE id=%d", id));
      ASSERT_NE(result, nullptr);
      EXPECT_EQ(DBGetFieldAsString(result, 0, 0), String(text));
      DBFreeResult(result);
   }
   // A null string becomes the bare keyword NULL, not a quoted text. The length argument cuts
   // before quoting, so 3 characters of abcdef give 'abc'.
   EXPECT_EQ(DBPrepareString(m_db, nullptr), String(L"NULL"));
   EXPECT_EQ(DBPrepareString(m_db, L"abcdef", 3), String(L"'abc'"));
   EXPECT_EQ(DBPrepareStringUTF8(m_db, "it's"), String(L"'it''s'"));
}

TEST_P(QueryTest, RecordExistenceIsCheckedWithBoundValues)
{
   exec(L"INSERT INTO query_test (id,name) VALUES (5,'five')");
   EXPECT_TRUE(IsDatabaseRecordExist(m_db, L"query_test", L"id", 5u));
   EXPECT_FALSE(IsDatabaseRecordExist(m_db, L"query_test", L"id", 6u));
   EXPECT_TRUE(IsDatabaseRecordExist(m_db, L"query_test", L"id", static_cast<uint64_t>(5)));
   EXPECT_TRUE(IsDatabaseRecordExist(m_db, L"query_test", L"name", L"five"));
   // A bound value is compared as a whole, so its quotes and OR stay plain text and no name
   // matches.
   EXPECT_FALSE(IsDatabaseRecordExist(m_db, L"query_test", L"name", L"x' OR '1'='1"));
   // Id 5 exists, yet the answer is false, because the table argument has to be a plain name and
   // not a piece of SQL.
   EXPECT_FALSE(IsDatabaseRecordExist(m_db, L"query_test WHERE 1=1 --", L"id", 5u));
}

TEST_P(QueryTest, SyntaxComesFromMetadataThenFallbackThenDriver)
{
   int own = isPostgres() ? DB_SYNTAX_PGSQL : DB_SYNTAX_SQLITE;
   // Without a metadata table the fallback name decides, and with a null fallback the driver's own
   // syntax does.
   EXPECT_EQ(DBGetSyntax(m_db, nullptr), own);
   EXPECT_EQ(DBGetSyntax(m_db, L"TSDB"), DB_SYNTAX_TSDB);
   int32_t major = 0, minor = 0;
   EXPECT_FALSE(DBGetSchemaVersion(m_db, &major, &minor));

   exec(L"CREATE TABLE metadata (var_name varchar(63) PRIMARY KEY, var_value varchar(255))");
   exec(L"INSERT INTO metadata (var_name,var_value) VALUES ('Syntax','MSSQL'),('SchemaVersionMajor','70'),('SchemaVersionMinor','62')");
   // The stored syntax wins over the fallback passed in.
   EXPECT_EQ(DBGetSyntax(m_db, L"TSDB"), DB_SYNTAX_MSSQL);
   ASSERT_TRUE(DBGetSchemaVersion(m_db, &major, &minor));
   EXPECT_EQ(major, 70);
   EXPECT_EQ(minor, 62);
   exec(L"UPDATE metadata SET var_value='NOSUCH' WHERE var_name='Syntax'");
   // A stored but unrecognised name gives the unknown syntax and does not fall back to the
   // driver's.
   EXPECT_EQ(DBGetSyntax(m_db, nullptr), DB_SYNTAX_UNKNOWN);
   exec(L"DROP TABLE metadata");
}

INSTANTIATE_FOR_ALL_BACKENDS(QueryTest);

TEST(PostgreSQLTransactionTest, CommitAfterFailedStatementReportsFailure)
{
   db_handle_t *db = ConnectTestDatabase(Backend::PostgreSQL);
   ASSERT_NE(db, nullptr);
   DBQuery(db, L"DROP TABLE IF EXISTS tx_test");
   ASSERT_TRUE(DBQuery(db, L"CREATE TABLE tx_test (id integer PRIMARY KEY)"));
   ASSERT_TRUE(DBBegin(db));
   ASSERT_TRUE(DBQuery(db, L"INSERT INTO tx_test VALUES (1)"));
   EXPECT_FALSE(DBQuery(db, L"INSERT INTO tx_test VALUES (1)"));
   // PostgreSQL ends an aborted transaction as a rollback when it receives COMMIT, without raising
   // an error, so DBCommit has to tell that outcome from a real commit.
   EXPECT_FALSE(DBCommit(db)) << "the server rolled the transaction back";
   db_result_t *result = DBSelect(db, L"SELECT count(*) FROM tx_test");
   ASSERT_NE(result, nullptr);
   // The first insert succeeded by itself, but the abort took it away too.
   EXPECT_EQ(DBGetFieldInt32(result, 0, 0), 0);
   DBFreeResult(result);
   DBDisconnect(db);
}

TEST_P(QueryTest, ThreadsMayShareOneConnection)
{
   std::vector<std::thread> threads;
   std::atomic<int> failures{0};
   for (int t = 0; t < 4; t++)
   {
      // The thread number is captured by value because the loop changes it, while the shared
      // failure counter is atomic and outlives the threads, which are joined below.
      threads.emplace_back([this, t, &failures] {
         db_statement_t *stmt = DBPrepare(m_db, L"INSERT INTO query_test (id,name) VALUES (?,?)", true);
         if (stmt == nullptr)
         {
            failures++;
            return;
         }
         for (int32_t i = 0; i < 100; i++)
         {
            // Ids stay distinct across threads because i is below 100: thread 0 uses 0 to 99 and
            // thread 3 uses 3000 to 3099.
            DBBind(stmt, 1, DB_SQLTYPE_INTEGER, t * 1000 + i);
            DBBind(stmt, 2, DB_SQLTYPE_VARCHAR, L"shared", DB_BIND_STATIC);
            if (!DBExecute(stmt))
               failures++;
         }
         DBFreeStatement(stmt);
      });
   }
   for (std::thread &t : threads)
      t.join();
   EXPECT_EQ(failures, 0);
   // Four threads with 100 inserts each must leave 400 rows, so a lost execution or mixed-up
   // bindings would show.
   EXPECT_EQ(count(L"SELECT count(*) FROM query_test"), 400);
}
