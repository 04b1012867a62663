// Statements the PostgreSQL driver prepares on the server: each holds one
// prepared statement there however it is run (in a pipeline that prepares
// it, again after a failure skipped its preparing, again on a new session),
// and freeing it leaves none behind, also in an open pipeline or in a
// transaction that a failure aborted.
#include "db-test-backend.h"

#include <functional>

namespace
{
const wchar_t *const TESTED_INSERT = L"INSERT INTO prepared_statements_test (name,id) VALUES (?,?)";

class PreparedStatementsTest : public PostgreSQLSessionTest
{
 protected:
   void SetUp() override
   {
      PostgreSQLSessionTest::SetUp();
      if (HasFatalFailure())
         return;
      DBQuery(m_db, L"DROP TABLE IF EXISTS prepared_statements_test");
      ASSERT_TRUE(DBQuery(m_db, L"CREATE TABLE prepared_statements_test (id integer PRIMARY KEY, name varchar(63))"));
   }

   // What the server holds prepared of the tested statement on this session.
   int held()
   {
      return SelectCount(
          m_db, L"SELECT count(*) FROM pg_prepared_statements WHERE statement LIKE 'INSERT INTO prepared_statements_test (name,id)%'");
   }

   int rows() { return SelectCount(m_db, L"SELECT count(*) FROM prepared_statements_test"); }

   static bool insert(db_statement_t *stmt, int id, bool pipelined)
   {
      DBBind(stmt, 1, DB_SQLTYPE_VARCHAR, L"row", DB_BIND_STATIC);
      DBBind(stmt, 2, DB_SQLTYPE_INTEGER, static_cast<int32_t>(id));
      return pipelined ? DBExecutePipelined(stmt, nullptr) : DBExecute(stmt);
   }

   // A transaction whose pipeline is open: its first statement is only sent.
   void openPipelineInTransaction(int id)
   {
      ASSERT_TRUE(DBBegin(m_db));
      sendOther(id);
   }

   // The tested statement prepared in a pipeline that is open, and sent
   // there with ids from 1.
   db_statement_t *prepareAndSendInPipeline(int executions)
   {
      openPipelineInTransaction(0);
      db_statement_t *stmt = DBPrepare(m_db, TESTED_INSERT, true);
      for (int id = 1; id <= executions && stmt != nullptr; id++)
         EXPECT_TRUE(insert(stmt, id, true));
      return stmt;
   }

   void sendOther(int id)
   {
      db_statement_t *other = DBPrepareCached(m_db, L"INSERT INTO prepared_statements_test (id) VALUES (?)");
      ASSERT_NE(other, nullptr);
      DBBind(other, 1, DB_SQLTYPE_INTEGER, static_cast<int32_t>(id));
      ASSERT_TRUE(DBExecutePipelined(other, nullptr));
   }

};

struct Use
{
   const char *name;
   // Runs the statement and returns it, outside a transaction, for the
   // test to free; or frees it itself and returns nullptr.
   std::function<db_statement_t *()> run;
   int rows;
};

TEST_F(PreparedStatementsTest, AStatementHoldsOnePreparedStatementAndLeavesNoneWhenFreed)
{
   const Use uses[] = {
       {"executed many times in the pipeline that prepares it",
        [this]
        {
           db_statement_t *stmt = prepareAndSendInPipeline(50);
           EXPECT_TRUE(DBEndPipeline(m_db, nullptr));
           EXPECT_TRUE(DBCommit(m_db));
           return stmt;
        },
        51},
       {"freed before the pipeline that prepares it ends",
        [this]
        {
           DBFreeStatement(prepareAndSendInPipeline(10));
           EXPECT_TRUE(DBEndPipeline(m_db, nullptr));
           EXPECT_TRUE(DBCommit(m_db));
           return static_cast<db_statement_t *>(nullptr);
        },
        11},
       {"freed in a transaction that its failure aborted",
        [this]
        {
           EXPECT_TRUE(DBBegin(m_db));
           db_statement_t *stmt = DBPrepare(m_db, TESTED_INSERT, true);
           EXPECT_NE(stmt, nullptr);
           EXPECT_TRUE(insert(stmt, 1, false));
           EXPECT_FALSE(insert(stmt, 1, false));
           DBFreeStatement(stmt);
           EXPECT_TRUE(DBRollback(m_db));
           return static_cast<db_statement_t *>(nullptr);
        },
        0},
       {"prepared again after an earlier failure in its pipeline skipped its preparing",
        [this]
        {
           openPipelineInTransaction(0);
           sendOther(0);
           db_statement_t *stmt = DBPrepare(m_db, TESTED_INSERT, true);
           if (stmt != nullptr)
              insert(stmt, 1, true);
           EXPECT_FALSE(DBEndPipeline(m_db, nullptr));
           DBRollback(m_db);
           if (stmt != nullptr)
           {
              EXPECT_TRUE(insert(stmt, 2, false));
              EXPECT_TRUE(insert(stmt, 3, false));
           }
           return stmt;
        },
        2},
       {"prepared again on a new session",
        [this]
        {
           db_statement_t *stmt = DBPrepare(m_db, TESTED_INSERT, true);
           if (stmt == nullptr)
              return stmt;
           EXPECT_TRUE(insert(stmt, 1, false));
           terminateSession();
           EXPECT_FALSE(insert(stmt, 2, false)) << "the execution that meets the lost session fails";
           for (int id = 3; id <= 5; id++)
              EXPECT_TRUE(insert(stmt, id, false));
           return stmt;
        },
        4},
   };
   for (const Use &use : uses)
   {
      SCOPED_TRACE(use.name);
      // A session of its own, so that what an earlier case left is not counted.
      DBDisconnect(m_db);
      m_db = ConnectTestDatabase(Backend::PostgreSQL);
      ASSERT_NE(m_db, nullptr);
      ASSERT_TRUE(DBQuery(m_db, L"DELETE FROM prepared_statements_test"));
      db_statement_t *stmt = use.run();
      EXPECT_EQ(rows(), use.rows);
      if (stmt != nullptr)
      {
         EXPECT_EQ(held(), 1);
         DBFreeStatement(stmt);
      }
      EXPECT_EQ(held(), 0);
   }
}
} // namespace
