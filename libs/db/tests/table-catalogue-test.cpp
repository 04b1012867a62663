// The table set that the pool's connections share, and the one a stand-alone
// connection keeps, answer every existence check as the database's own
// catalogue does, across creations, renames and drops in and out of
// transactions, a restart, and tables made by another connection.
#include "db-test-backend.h"

#include <string>
#include <vector>

namespace
{
const wchar_t *const POSTGRES_SCHEMA = L"ovdb_table_catalogue";

// Names asked after every step, in the case the server writes and in others.
const wchar_t *const PROBES[] = {L"cat_a", L"CAT_A", L"cat_b", L"cat_c", L"cat_d", L"cat_e", L"cat_f", L"cat_g",
                                 L"cat_t", L"cat_v", L"cat_mixed", L"Cat_Mixed", L"cat_lit", L"cat_gone", L"no_such_table"};

struct Step
{
   const wchar_t *statements[4];
   bool inTransaction;
   bool commit; // else rolled back
};

// Statements whose effect the text tells, and those it does not (several in
// one text, a view, a quoted name, a failure): each must leave the checks
// true.
const Step STEPS[] = {
    {{L"CREATE TABLE cat_a (id integer PRIMARY KEY)"}, false, false},
    {{L"CREATE TABLE IF NOT EXISTS cat_b (id integer)", L"CREATE TABLE IF NOT EXISTS cat_b (id integer)"}, false, false},
    {{L"CREATE TABLE cat_c (id integer)", L"CREATE TABLE cat_d (id integer)"}, true, true},
    {{L"CREATE TABLE cat_e (id integer)", L"ALTER TABLE cat_c RENAME TO cat_gone"}, true, false},
    {{L"ALTER TABLE cat_a RENAME TO cat_f", L"ALTER TABLE cat_f RENAME COLUMN id TO ident"}, false, false},
    {{L"ALTER TABLE cat_d RENAME TO cat_g"}, true, true},
    {{L"INSERT INTO cat_b (id) VALUES (1) -- DROP TABLE cat_b", L"UPDATE cat_b SET id=2 WHERE id=1 OR 'x; DROP TABLE cat_b'=''"}, false, false},
    {{L"CREATE TEMPORARY TABLE cat_t (id integer)", L"CREATE VIEW cat_v AS SELECT id FROM cat_b"}, false, false},
    {{L"CREATE TABLE \"Cat_Mixed\" (id integer)", L"CREATE TABLE cat_lit (id integer); DROP TABLE cat_lit; CREATE TABLE cat_lit (v integer)"}, false, false},
    {{L"CREATE TABLE cat_b (id integer)", L"DROP TABLE cat_no_such"}, false, false},
    {{L"DROP TABLE cat_b", L"DROP TABLE IF EXISTS cat_g"}, false, false},
    {{L"DROP VIEW cat_v", L"DROP TABLE cat_c"}, true, true},
};
void RunStep(db_handle_t *hdb, const Step &step)
{
   if (step.inTransaction)
   {
      ASSERT_TRUE(DBBegin(hdb));
   }
   for (const wchar_t *statement : step.statements)
      if (statement != nullptr)
         DBQuery(hdb, statement);
   if (step.inTransaction)
      step.commit ? DBCommit(hdb) : DBRollback(hdb);
}
} // namespace

class TableCatalogueTest : public testing::TestWithParam<Backend>
{
protected:
   void SetUp() override
   {
      if (GetParam() == Backend::SQLite)
      {
         std::string path = CreateSQLiteFile("ovdb-catalogue");
         m_database.assign(path.begin(), path.end());
         wchar_t error[DBDRV_MAX_ERROR_TEXT] = L"";
         m_witness = DBConnect(TestDriver(GetParam()), L"", m_database.c_str(), L"", L"", nullptr, error);
      }
      else
      {
         m_witness = ConnectPrivateTestDatabase(GetParam(), POSTGRES_SCHEMA);
         m_database = TestConnectionFacts(GetParam()).database;
      }
      ASSERT_NE(m_witness, nullptr);
      ASSERT_NO_FATAL_FAILURE(startPool());
   }

   void TearDown() override
   {
      DBConnectionPoolShutdown();
      if (m_witness != nullptr)
         DBDisconnect(m_witness);
   }

   void startPool()
   {
      ConnectionFacts facts = TestConnectionFacts(GetParam());
      bool postgres = GetParam() == Backend::PostgreSQL;
      ASSERT_TRUE(DBConnectionPoolStartup(TestDriver(GetParam()), facts.server.c_str(), m_database.c_str(), facts.login.c_str(), L"",
                                          postgres ? POSTGRES_SCHEMA : nullptr, 2, 2, 3600, 3600));
   }

   // A connection of its own that keeps a set of its own.
   db_handle_t *connectKeepingCatalogue()
   {
      ConnectionFacts facts = TestConnectionFacts(GetParam());
      bool postgres = GetParam() == Backend::PostgreSQL;
      wchar_t error[DBDRV_MAX_ERROR_TEXT] = L"";
      db_handle_t *hdb = DBConnect(TestDriver(GetParam()), postgres ? facts.server.c_str() : L"", m_database.c_str(),
                                   postgres ? facts.login.c_str() : L"", L"", postgres ? POSTGRES_SCHEMA : nullptr, error);
      if (hdb != nullptr)
         DBKeepTableCatalogue(hdb);
      return hdb;
   }

   void expectSameAnswers(db_handle_t *hdb, const std::string &context)
   {
      for (const wchar_t *probe : PROBES)
         EXPECT_EQ(DBIsTableExist(hdb, probe), DBIsTableExist(m_witness, probe)) << context << ", table " << Narrow(probe);
   }

   // The pooled connection's answer beside the one its own catalogue gives,
   // for every probe.
   void expectSameAnswers(const std::string &context)
   {
      db_handle_t *pooled = DBConnectionPoolAcquireConnection();
      expectSameAnswers(pooled, context);
      DBConnectionPoolReleaseConnection(pooled);
   }

   // The checks after the first one read no list of tables. SQLite's checks
   // each read the schema version, a number in the file's header;
   // PostgreSQL's read nothing.
   void expectChecksReadNoList(db_handle_t *hdb)
   {
      ASSERT_EQ(DBIsTableExist(hdb, L"no_such_table"), 0);
      LIBOVDB_PERF_COUNTERS before, after;
      DBGetPerfCounters(&before);
      for (const wchar_t *probe : PROBES)
         DBIsTableExist(hdb, probe);
      DBGetPerfCounters(&after);
      uint64_t perCheck = (GetParam() == Backend::SQLite) ? 1 : 0;
      EXPECT_EQ(after.totalQueries - before.totalQueries, perCheck * (sizeof(PROBES) / sizeof(PROBES[0])));
   }

   std::wstring m_database;
   db_handle_t *m_witness = nullptr;
};

TEST_P(TableCatalogueTest, AnswersAsTheDatabaseAcrossChangesAndRestart)
{
   expectSameAnswers("before any change");
   for (size_t i = 0; i < sizeof(STEPS) / sizeof(STEPS[0]); i++)
   {
      const Step &step = STEPS[i];
      // Each step on a connection of its own, so the set's sharing counts.
      db_handle_t *pooled = DBConnectionPoolAcquireConnection();
      db_handle_t *other = DBConnectionPoolAcquireConnection();
      RunStep(pooled, step);
      DBConnectionPoolReleaseConnection(other);
      DBConnectionPoolReleaseConnection(pooled);
      expectSameAnswers("after step " + std::to_string(i + 1));
   }
   DBConnectionPoolShutdown();
   ASSERT_NO_FATAL_FAILURE(startPool());
   expectSameAnswers("after a restart");
}

// SQLite tells of every change to its schema, so the set sees another
// connection's table at once. PostgreSQL does not: the server's own attempt
// to create the table fails, and that failure makes the set read the list
// again, so the table is never taken for missing twice. A table another
// connection drops there stays in the set until then; asking for it fails
// the statement, which loses nothing.
TEST_P(TableCatalogueTest, TableMadeByAnotherConnectionIsFound)
{
   expectSameAnswers("before");
   ASSERT_TRUE(DBQuery(m_witness, L"CREATE TABLE cat_a (id integer)"));
   db_handle_t *pooled = DBConnectionPoolAcquireConnection();
   if (GetParam() == Backend::PostgreSQL)
   {
      EXPECT_FALSE(DBQuery(pooled, L"CREATE TABLE cat_a (id integer)"));
   }
   EXPECT_EQ(DBIsTableExist(pooled, L"cat_a"), 1);
   DBConnectionPoolReleaseConnection(pooled);
   ASSERT_TRUE(DBQuery(m_witness, L"DROP TABLE cat_a"));
   if (GetParam() == Backend::SQLite)
      expectSameAnswers("after the other connection dropped it");
}

// What the set is for: a check reads no list of tables once the set holds
// one.
TEST_P(TableCatalogueTest, ChecksAfterTheFirstReadNoList)
{
   db_handle_t *pooled = DBConnectionPoolAcquireConnection();
   expectChecksReadNoList(pooled);
   DBConnectionPoolReleaseConnection(pooled);
}

// A stand-alone connection's set follows its own statements as the pool's
// does, and on SQLite another connection's change as well.
TEST_P(TableCatalogueTest, StandAloneConnectionKeepsASetOfItsOwn)
{
   db_handle_t *kept = connectKeepingCatalogue();
   ASSERT_NE(kept, nullptr);
   expectChecksReadNoList(kept);
   for (size_t i = 0; i < sizeof(STEPS) / sizeof(STEPS[0]); i++)
   {
      RunStep(kept, STEPS[i]);
      expectSameAnswers(kept, "after step " + std::to_string(i + 1));
   }
   if (GetParam() == Backend::SQLite)
   {
      ASSERT_TRUE(DBQuery(m_witness, L"CREATE TABLE cat_a (id integer)"));
      EXPECT_EQ(DBIsTableExist(kept, L"cat_a"), 1);
   }
   DBDisconnect(kept);
}

INSTANTIATE_FOR_ALL_BACKENDS(TableCatalogueTest);
