// Pipelined executions: every one lands, a failure ends the pipeline and leaves the connection
// usable, and commits and begins in a pipeline end their transactions only as they should.
#include "db-test-backend.h"

class PipelineTest : public DatabaseTest
{
protected:
   void SetUp() override
   {
      DatabaseTest::SetUp();
      if (m_db == nullptr)
         return;
      DBQuery(m_db, L"DROP TABLE IF EXISTS pipeline_test");
      exec(L"CREATE TABLE pipeline_test (id integer PRIMARY KEY, name varchar(63))");
   }

   bool insert(db_statement_t *stmt, int id, const wchar_t *name, wchar_t *errorText = nullptr)
   {
      DBBind(stmt, 1, DB_SQLTYPE_INTEGER, static_cast<int32_t>(id));
      DBBind(stmt, 2, DB_SQLTYPE_VARCHAR, name, DB_BIND_TRANSIENT);
      return DBExecutePipelined(stmt, errorText);
   }
};

// A statement bound again right after each send, and one prepared while the
// pipeline is open, all land.
TEST_P(PipelineTest, EveryExecutionLands)
{
   ASSERT_TRUE(DBBegin(m_db));
   db_statement_t *stmt = DBPrepareCached(m_db, L"INSERT INTO pipeline_test (id,name) VALUES (?,?)");
   ASSERT_NE(stmt, nullptr);
   for (int id = 1; id <= 5; id++)
      EXPECT_TRUE(insert(stmt, id, String::format(L"row %d", id)));
   db_statement_t *later = DBPrepare(m_db, L"INSERT INTO pipeline_test (name,id) VALUES (?,?)", true);
   ASSERT_NE(later, nullptr);
   DBBind(later, 1, DB_SQLTYPE_VARCHAR, L"prepared meanwhile", DB_BIND_STATIC);
   DBBind(later, 2, DB_SQLTYPE_INTEGER, static_cast<int32_t>(6));
   EXPECT_TRUE(DBExecutePipelined(later, nullptr));
   wchar_t errorText[DBDRV_MAX_ERROR_TEXT] = L"";
   EXPECT_TRUE(DBEndPipeline(m_db, errorText)) << Narrow(errorText);
   ASSERT_TRUE(DBCommit(m_db));
   DBFreeStatement(later);

   EXPECT_EQ(count(L"SELECT count(*) FROM pipeline_test"), 6);
   EXPECT_EQ(count(L"SELECT id FROM pipeline_test WHERE name='row 3'"), 3);
   EXPECT_EQ(count(L"SELECT id FROM pipeline_test WHERE name='prepared meanwhile'"), 6);
}

// The failed execution's text comes back, nothing after it runs, and the
// connection is ready for plain statements, a statement whose preparing the
// failure skipped and a new pipeline afterwards.
TEST_P(PipelineTest, AFailureEndsThePipeline)
{
   ASSERT_TRUE(DBBegin(m_db));
   db_statement_t *stmt = DBPrepareCached(m_db, L"INSERT INTO pipeline_test (id,name) VALUES (?,?)");
   ASSERT_NE(stmt, nullptr);
   EXPECT_TRUE(insert(stmt, 1, L"first"));
   insert(stmt, 1, L"same key");
   insert(stmt, 2, L"after the failure");
   // Prepared after the failure, so the server skips its preparing too.
   const wchar_t *laterText = L"INSERT INTO pipeline_test (name,id) VALUES (?,?)";
   db_statement_t *later = DBPrepareCached(m_db, laterText);
   ASSERT_NE(later, nullptr);
   DBExecutePipelined(later, nullptr);
   wchar_t errorText[DBDRV_MAX_ERROR_TEXT] = L"";
   EXPECT_FALSE(DBEndPipeline(m_db, errorText));
   EXPECT_NE(errorText[0], 0);
   DBRollback(m_db);
   EXPECT_EQ(count(L"SELECT count(*) FROM pipeline_test"), 0);

   later = DBPrepareCached(m_db, laterText);
   ASSERT_NE(later, nullptr);
   DBBind(later, 1, DB_SQLTYPE_VARCHAR, L"prepared again", DB_BIND_STATIC);
   DBBind(later, 2, DB_SQLTYPE_INTEGER, static_cast<int32_t>(9));
   EXPECT_TRUE(DBExecute(later));
   exec(L"INSERT INTO pipeline_test (id,name) VALUES (10,'plain')");
   stmt = DBPrepareCached(m_db, L"INSERT INTO pipeline_test (id,name) VALUES (?,?)");
   ASSERT_NE(stmt, nullptr);
   EXPECT_TRUE(insert(stmt, 11, L"again"));
   EXPECT_TRUE(DBEndPipeline(m_db, nullptr));
   EXPECT_EQ(count(L"SELECT count(*) FROM pipeline_test"), 3);
   EXPECT_TRUE(DBEndPipeline(m_db, nullptr)) << "an empty pipeline";
}

// A commit in the pipeline ends the transaction only when the pipeline
// succeeded; otherwise the transaction is still there to roll back.
TEST_P(PipelineTest, ACommitInThePipelineEndsTheTransactionOnlyOnSuccess)
{
   exec(L"INSERT INTO pipeline_test (id,name) VALUES (1,'before')");
   db_statement_t *stmt = DBPrepareCached(m_db, L"INSERT INTO pipeline_test (id,name) VALUES (?,?)");
   ASSERT_NE(stmt, nullptr);
   int afterCommit = 0;

   ASSERT_TRUE(DBBegin(m_db));
   DBAfterCommit(m_db, [&] { afterCommit++; });
   EXPECT_TRUE(insert(stmt, 2, L"committed"));
   EXPECT_TRUE(DBCommitPipelined(m_db, nullptr));
   EXPECT_TRUE(DBEndPipeline(m_db, nullptr));
   EXPECT_EQ(afterCommit, 1);
   EXPECT_FALSE(DBRollback(m_db)) << "no transaction left";

   ASSERT_TRUE(DBBegin(m_db));
   DBAfterCommit(m_db, [&] { afterCommit++; });
   EXPECT_TRUE(insert(stmt, 3, L"rolled back"));
   insert(stmt, 1, L"same key");
   DBCommitPipelined(m_db, nullptr);
   wchar_t errorText[DBDRV_MAX_ERROR_TEXT] = L"";
   EXPECT_FALSE(DBEndPipeline(m_db, errorText));
   EXPECT_NE(errorText[0], 0);
   EXPECT_TRUE(DBRollback(m_db));
   EXPECT_EQ(afterCommit, 1);

   // Inside an outer transaction it only leaves the inner level.
   ASSERT_TRUE(DBBegin(m_db));
   ASSERT_TRUE(DBBegin(m_db));
   EXPECT_TRUE(insert(stmt, 4, L"nested"));
   EXPECT_TRUE(DBCommitPipelined(m_db, nullptr));
   EXPECT_TRUE(DBEndPipeline(m_db, nullptr));
   EXPECT_TRUE(DBCommit(m_db));
   EXPECT_EQ(count(L"SELECT count(*) FROM pipeline_test"), 3);
   EXPECT_EQ(count(L"SELECT count(*) FROM pipeline_test WHERE id=3"), 0);
}

// On PostgreSQL an error aborts the whole transaction and its COMMIT ends
// as a rollback, so a pipeline holding that commit has failed; SQLite
// keeps the transaction's other writes and commits them.
TEST_P(PipelineTest, ACommitAfterAnErrorInTheTransaction)
{
   bool aborts = (GetParam() == Backend::PostgreSQL);
   ASSERT_TRUE(DBBegin(m_db));
   exec(L"INSERT INTO pipeline_test (id,name) VALUES (1,'kept or lost')");
   EXPECT_FALSE(DBQuery(m_db, L"INSERT INTO pipeline_test (id,name) VALUES (1,'same key')"));
   EXPECT_TRUE(DBCommitPipelined(m_db, nullptr));
   EXPECT_EQ(DBEndPipeline(m_db, nullptr), !aborts);
   EXPECT_EQ(DBRollback(m_db), aborts);
   EXPECT_EQ(count(L"SELECT count(*) FROM pipeline_test"), aborts ? 0 : 1);
}

// A begin sent with its writes and commit: the pipeline's outcome tells a
// refused begin (no transaction is left open, nothing ran) from a refused
// write (the transaction is still there to roll back). The begin is
// refused on a session the library does not know to be in a transaction
// already, which on PostgreSQL an error has aborted.
TEST_P(PipelineTest, ABegunPipelineTellsARefusedBeginFromARefusedWrite)
{
   db_statement_t *stmt = DBPrepareCached(m_db, L"INSERT INTO pipeline_test (id,name) VALUES (?,?)");
   ASSERT_NE(stmt, nullptr);
   int afterCommit = 0;
   auto store = [&](int id, bool *beginFailed)
   {
      bool sent = DBBeginPipelined(m_db, nullptr);
      if (sent)
      {
         DBAfterCommit(m_db, [&] { afterCommit++; });
         sent = insert(stmt, id, L"row") && DBCommitPipelined(m_db, nullptr);
      }
      return DBEndPipeline(m_db, nullptr, beginFailed) && sent;
   };

   bool beginFailed = true;
   EXPECT_TRUE(store(1, &beginFailed));
   EXPECT_FALSE(beginFailed);
   EXPECT_EQ(afterCommit, 1);
   EXPECT_FALSE(DBRollback(m_db)) << "the commit ended the transaction";

   EXPECT_FALSE(store(1, &beginFailed));
   EXPECT_FALSE(beginFailed);
   EXPECT_TRUE(DBRollback(m_db));

   exec(L"BEGIN");
   if (isPostgres())
   {
      EXPECT_FALSE(DBQuery(m_db, L"SELECT 1/0"));
   }
   EXPECT_FALSE(store(2, &beginFailed));
   EXPECT_TRUE(beginFailed);
   EXPECT_FALSE(DBRollback(m_db)) << "no transaction began";
   exec(L"ROLLBACK");

   EXPECT_TRUE(store(3, &beginFailed));
   EXPECT_EQ(afterCommit, 2);

   // Inside an outer transaction it only adds a level, which the commit leaves.
   ASSERT_TRUE(DBBegin(m_db));
   EXPECT_TRUE(store(4, &beginFailed));
   EXPECT_EQ(afterCommit, 2);
   EXPECT_TRUE(DBCommit(m_db));
   EXPECT_EQ(afterCommit, 3);
   EXPECT_EQ(count(L"SELECT count(*) FROM pipeline_test"), 3);
   EXPECT_EQ(count(L"SELECT count(*) FROM pipeline_test WHERE id=2"), 0);
}

INSTANTIATE_FOR_ALL_BACKENDS(PipelineTest);

// Transactions chained in one pipeline: all are committed when it
// succeeds; after a failure in the second the first stays committed, the
// second is rolled back and nothing after the failure runs.
TEST_P(PipelineTest, TransactionsChainedInOnePipeline)
{
   db_statement_t *stmt = DBPrepareCached(m_db, L"INSERT INTO pipeline_test (id,name) VALUES (?,?)");
   ASSERT_NE(stmt, nullptr);
   int afterCommit = 0;
   auto transaction = [&](std::initializer_list<int> ids)
   {
      bool sent = DBBeginPipelined(m_db, nullptr);
      DBAfterCommit(m_db, [&] { afterCommit++; });
      for (int id : ids)
         sent = sent && insert(stmt, id, L"row");
      return sent && DBCommitPipelined(m_db, nullptr);
   };

   EXPECT_TRUE(transaction({1, 2}) && transaction({3}) && transaction({4}));
   EXPECT_TRUE(DBEndPipeline(m_db, nullptr));
   EXPECT_EQ(afterCommit, 3);
   EXPECT_FALSE(DBRollback(m_db)) << "no transaction left";
   EXPECT_EQ(count(L"SELECT count(*) FROM pipeline_test"), 4);

   bool sent = transaction({5}) && transaction({6, 1, 7});
   sent = transaction({8}) && sent;
   bool beginFailed = true;
   EXPECT_FALSE(DBEndPipeline(m_db, nullptr, &beginFailed) && sent);
   EXPECT_FALSE(beginFailed);
   DBRollback(m_db);
   EXPECT_EQ(count(L"SELECT count(*) FROM pipeline_test WHERE id=5"), 1);
   EXPECT_EQ(count(L"SELECT count(*) FROM pipeline_test WHERE id IN (6,7,8)"), 0);
   EXPECT_TRUE(DBBegin(m_db)) << "the session takes a new transaction";
   EXPECT_TRUE(DBCommit(m_db));
}
