// Insert-or-update statements: their text in every dialect, and on the real
// engines a second write of one key updating the one row, for a number, a
// text and a composite key; the statements run on one object's id beside them.
#include "../merge-statement.h"
#include "db-test-backend.h"

#include <gtest/gtest.h>
#include <ovcore-kernel-db-merge.h>
#include <ovdb.h>
#include <ovsrvflags.h>

#include <string>
#include <unistd.h>

namespace
{
// Compares generated insert-or-update text with literal statements, then runs such statements on
// real SQLite and PostgreSQL connections. The text tests need no database: a dialect and a flag
// give a form, and the form plus the row's presence gives the text. The engine tests set the
// process-wide dialect and merge flag after connecting, create a table, then prepare, bind and
// execute for each write and read the table back as one string. Throughout, the value columns are
// bound first and the key columns last.
const wchar_t *const s_geoColumns[] = {L"name", L"comments", L"configuration", nullptr};

struct MergeCase
{
   int syntax;
   // Matters only for PostgreSQL and TSDB in the table below. SQLite gets ON CONFLICT with the
   // flag off, and MSSQL, DB2 and Informix get no merge with it on.
   bool onConflictAccepted;
   // Chooses between UPDATE and INSERT where the dialect has no single statement; the
   // single-statement texts are the same for both values.
   bool rowExists;
   const wchar_t *text;
};

// The key is in the update list too (id=VALUES(id)), unlike in the other single statements.
// Assigning it is harmless when the conflict is on that same key.
const wchar_t *const MYSQL_TEXT = L"INSERT INTO geo_areas (name,comments,configuration,id) VALUES (?,?,?,?) ON DUPLICATE KEY UPDATE "
                                  L"name=VALUES(name),comments=VALUES(comments),configuration=VALUES(configuration),id=VALUES(id)";
const wchar_t *const ON_CONFLICT_TEXT = L"INSERT INTO geo_areas (name,comments,configuration,id) VALUES (?,?,?,?) ON CONFLICT (id) DO UPDATE SET "
                                        L"name=excluded.name,comments=excluded.comments,configuration=excluded.configuration";
// Each value is a placeholder once, in the USING row, and both branches read it back as d.column,
// so four binds are enough. The key is absent from UPDATE SET because Oracle refuses to update a
// column used in the ON condition.
const wchar_t *const ORACLE_TEXT = L"MERGE INTO geo_areas t USING (SELECT ? AS name,? AS comments,? AS configuration,? AS id FROM dual) d "
                                   L"ON (t.id=d.id) WHEN MATCHED THEN UPDATE SET t.name=d.name,t.comments=d.comments,"
                                   L"t.configuration=d.configuration WHEN NOT MATCHED THEN INSERT (name,comments,configuration,id) "
                                   L"VALUES (d.name,d.comments,d.configuration,d.id)";
// The key is the last placeholder here, in WHERE, and also the last in the INSERT below, so the
// caller binds 1 to 4 in one order whichever text it gets.
const wchar_t *const UPDATE_TEXT = L"UPDATE geo_areas SET name=?,comments=?,configuration=? WHERE id=?";
const wchar_t *const INSERT_TEXT = L"INSERT INTO geo_areas (name,comments,configuration,id) VALUES (?,?,?,?)";
} // namespace

TEST(MergeStatement, TextOfEveryDialect)
{
   // Dialects that ignore an input appear with that input changed. Oracle, for example, gives one
   // text for flag off with a row and for flag on without one, while PostgreSQL with the flag off
   // gives UPDATE or INSERT by the row alone.
   const MergeCase cases[] = {
       {DB_SYNTAX_MYSQL, false, false, MYSQL_TEXT},     {DB_SYNTAX_MYSQL, true, true, MYSQL_TEXT},
       {DB_SYNTAX_PGSQL, true, false, ON_CONFLICT_TEXT}, {DB_SYNTAX_PGSQL, true, true, ON_CONFLICT_TEXT},
       {DB_SYNTAX_PGSQL, false, true, UPDATE_TEXT},     {DB_SYNTAX_PGSQL, false, false, INSERT_TEXT},
       {DB_SYNTAX_TSDB, true, true, ON_CONFLICT_TEXT},   {DB_SYNTAX_TSDB, false, false, INSERT_TEXT},
       {DB_SYNTAX_MSSQL, true, true, UPDATE_TEXT},      {DB_SYNTAX_MSSQL, false, false, INSERT_TEXT},
       {DB_SYNTAX_ORACLE, false, true, ORACLE_TEXT},    {DB_SYNTAX_ORACLE, true, false, ORACLE_TEXT},
       {DB_SYNTAX_SQLITE, false, true, ON_CONFLICT_TEXT}, {DB_SYNTAX_SQLITE, true, false, ON_CONFLICT_TEXT},
       {DB_SYNTAX_DB2, true, true, UPDATE_TEXT},        {DB_SYNTAX_DB2, false, false, INSERT_TEXT},
       {DB_SYNTAX_INFORMIX, true, true, UPDATE_TEXT},   {DB_SYNTAX_INFORMIX, false, false, INSERT_TEXT},
       {DB_SYNTAX_UNKNOWN, false, true, UPDATE_TEXT},   {DB_SYNTAX_UNKNOWN, true, false, INSERT_TEXT},
   };
   for (const MergeCase &c : cases)
   {
      MergeForm form = MergeFormForDialect(c.syntax, c.onConflictAccepted);
      EXPECT_EQ(std::wstring(MergeStatementText(form, c.rowExists, L"geo_areas", L"id", s_geoColumns).cstr()), c.text)
          << "syntax " << c.syntax << ", ON CONFLICT " << c.onConflictAccepted << ", row " << c.rowExists;
   }
}

TEST(MergeStatement, OneColumnAndCompositeKeys)
{
   // A single column shows that no stray comma is left in any list.
   const wchar_t *const one[] = {L"c1", nullptr};
   EXPECT_EQ(std::wstring(MergeStatementText(MergeForm::MergeInto, false, L"T", L"K", one).cstr()),
             L"MERGE INTO T t USING (SELECT ? AS c1,? AS K FROM dual) d ON (t.K=d.K) WHEN MATCHED THEN UPDATE SET t.c1=d.c1 "
             L"WHEN NOT MATCHED THEN INSERT (c1,K) VALUES (d.c1,d.K)");
   // The key list "a,b" can stand unchanged as the conflict target, but each of its columns still
   // needs its own placeholder: one value and two keys make three.
   EXPECT_EQ(std::wstring(MergeStatementText(MergeForm::OnConflictUpdate, false, L"T", L"a,b", one).cstr()),
             L"INSERT INTO T (c1,a,b) VALUES (?,?,?) ON CONFLICT (a,b) DO UPDATE SET c1=excluded.c1");
   EXPECT_EQ(std::wstring(MergeStatementText(MergeForm::DuplicateKeyUpdate, false, L"T", L"a,b", one).cstr()),
             L"INSERT INTO T (c1,a,b) VALUES (?,?,?) ON DUPLICATE KEY UPDATE c1=VALUES(c1),a=VALUES(a),b=VALUES(b)");
   // Here the key list has to be split, since the ON condition compares column by column: "a,b"
   // becomes t.a=d.a AND t.b=d.b.
   EXPECT_EQ(std::wstring(MergeStatementText(MergeForm::MergeInto, false, L"T", L"a,b", one).cstr()),
             L"MERGE INTO T t USING (SELECT ? AS c1,? AS a,? AS b FROM dual) d ON (t.a=d.a AND t.b=d.b) WHEN MATCHED THEN "
             L"UPDATE SET t.c1=d.c1 WHEN NOT MATCHED THEN INSERT (c1,a,b) VALUES (d.c1,d.a,d.b)");
}

namespace
{
struct EngineCase
{
   Backend backend;
   bool onConflictAccepted;
};

// Builds the suffix of the test name from both parameters, so that the four instances stay
// distinct: SQLite with the flag off gives "SQLiteNoMerge". Only letters are used, as gtest
// accepts no spaces or punctuation here.
std::string EngineCaseName(const testing::TestParamInfo<EngineCase> &info)
{
   return std::string(info.param.backend == Backend::SQLite ? "SQLite" : "PostgreSQL") + (info.param.onConflictAccepted ? "Merge" : "NoMerge");
}

class MergeOnEngine : public testing::TestWithParam<EngineCase>
{
protected:
   db_handle_t *m_db = nullptr;

   void SetUp() override
   {
      // The process id in the schema name keeps test processes running at the same time on one
      // server apart.
      std::wstring schema = L"dbmerge_" + std::to_wstring(getpid());
      m_db = ConnectPrivateTestDatabase(GetParam().backend, schema.c_str());
      ASSERT_NE(m_db, nullptr);
      g_dbSyntax = (GetParam().backend == Backend::SQLite) ? DB_SYNTAX_SQLITE : DB_SYNTAX_PGSQL;
      // With the flag off, PostgreSQL is treated as a server without ON CONFLICT, so the separate
      // UPDATE and INSERT forms also run on a real engine.
      SetServerFlag(AF_DB_SUPPORTS_MERGE, GetParam().onConflictAccepted);
   }
   void TearDown() override
   {
      // TearDown also runs after SetUp failed its assertion, and then there is no connection to
      // close.
      if (m_db != nullptr)
         DBDisconnect(m_db);
   }
   // A failed assertion returns from this helper only; the test is marked as failed and goes on
   // with its next line.
   void exec(const wchar_t *sql) { ASSERT_TRUE(DBQuery(m_db, sql)) << Narrow(sql); }

   // Every row as "key:name:comments|", in key order.
   std::wstring rows(const wchar_t *query)
   {
      // A failed query and an empty table both give empty text. Two rows of three columns give,
      // for example, "5:1:c|5:2:b|".
      std::wstring text;
      db_result_t *result = DBSelect(m_db, query);
      for (int i = 0; (result != nullptr) && (i < DBGetNumRows(result)); i++)
      {
         for (int c = 0; c < DBGetNumColumns(result); c++)
            text += std::wstring(c > 0 ? L":" : L"") + DBGetFieldAsString(result, i, c).cstr();
         text += L"|";
      }
      if (result != nullptr)
         DBFreeResult(result);
      return text;
   }
};

const wchar_t *const s_nameColumns[] = {L"name", L"comments", nullptr};
} // namespace

TEST_P(MergeOnEngine, SecondWriteOfANumberKeyUpdatesTheRow)
{
   // The primary key is required, not decoration: ON CONFLICT (id) needs a unique constraint on
   // exactly that column.
   exec(L"CREATE TABLE areas (id integer PRIMARY KEY, name varchar(63), comments varchar(255))");
   const wchar_t *values[][2] = {{L"north", L"first"}, {L"south", L"second"}};
   for (auto &value : values)
   {
      // Prepared anew for each write, because without a merge form the text depends on whether row
      // 7 exists: INSERT the first time, UPDATE the second. The key is therefore given here as
      // well as bound below.
      DBStatementOwner statement = DBPrepareMerge(m_db, L"areas", L"id", 7u, s_nameColumns);
      ASSERT_NE(statement.get(), nullptr);
      DBBind(statement.get(), 1, DB_SQLTYPE_VARCHAR, value[0], DB_BIND_STATIC);
      DBBind(statement.get(), 2, DB_SQLTYPE_VARCHAR, value[1], DB_BIND_STATIC);
      DBBind(statement.get(), 3, DB_SQLTYPE_INTEGER, 7u);
      EXPECT_TRUE(DBExecute(statement.get()));
   }
   // One row with the second values shows both that the update took place and that no duplicate
   // was added.
   EXPECT_EQ(rows(L"SELECT id,name,comments FROM areas"), L"7:south:second|");
}

TEST_P(MergeOnEngine, SecondWriteOfATextKeyUpdatesTheRow)
{
   exec(L"CREATE TABLE bots (name varchar(63) PRIMARY KEY, comments varchar(255))");
   const wchar_t *const columns[] = {L"comments", nullptr};
   for (const wchar_t *comment : {L"old", L"new"})
   {
      DBStatementOwner statement = DBPrepareMerge(m_db, L"bots", L"name", L"helper", columns);
      ASSERT_NE(statement.get(), nullptr);
      DBBind(statement.get(), 1, DB_SQLTYPE_VARCHAR, comment, DB_BIND_STATIC);
      DBBind(statement.get(), 2, DB_SQLTYPE_VARCHAR, L"helper", DB_BIND_STATIC);
      EXPECT_TRUE(DBExecute(statement.get()));
   }
   EXPECT_EQ(rows(L"SELECT name,comments FROM bots"), L"helper:new|");
}

// The agent configuration cache's two-column key: one statement where the
// dialect has it; where only the look-up form exists there is none, rather
// than a look-up on half the key.
TEST_P(MergeOnEngine, CompositeKeyWritesOneRowPerPair)
{
   exec(L"CREATE TABLE cache (node_id integer NOT NULL, config_type integer NOT NULL, content varchar(255), PRIMARY KEY (node_id,config_type))");
   const wchar_t *const columns[] = {L"content", nullptr};
   // False only for PostgreSQL with the flag off.
   bool singleStatement = (GetParam().backend == Backend::SQLite) || GetParam().onConflictAccepted;
   // The third pair repeats type 1, so "c" must replace "a" while type 2 keeps "b".
   for (const auto &[type, content] : {std::pair(1, L"a"), std::pair(2, L"b"), std::pair(1, L"c")})
   {
      DBStatementOwner statement = DBPrepareMerge(m_db, L"cache", L"node_id,config_type", 5u, columns);
      // The missing statement is the whole expectation in this case, so the test ends on the first
      // pair with nothing written.
      if (!singleStatement)
      {
         EXPECT_EQ(statement.get(), nullptr);
         return;
      }
      ASSERT_NE(statement.get(), nullptr);
      DBBind(statement.get(), 1, DB_SQLTYPE_VARCHAR, content, DB_BIND_STATIC);
      DBBind(statement.get(), 2, DB_SQLTYPE_INTEGER, 5u);
      // The second key column reaches the statement only through this bind; the prepare call was
      // given just the node's value.
      DBBind(statement.get(), 3, DB_SQLTYPE_INTEGER, type);
      EXPECT_TRUE(DBExecute(statement.get()));
   }
   EXPECT_EQ(rows(L"SELECT node_id,config_type,content FROM cache ORDER BY config_type"), L"5:1:c|5:2:b|");
}

TEST_P(MergeOnEngine, StatementsOnOneObject)
{
   // The id is bigint because 5000000000 does not fit in 32 bits; a truncated id would leave that
   // row in the table.
   exec(L"CREATE TABLE objs (id bigint, name varchar(63))");
   exec(L"INSERT INTO objs VALUES (1,'one'),(2,'two'),(5000000000,'big'),(42,'x')");
   // The four calls cover unsigned, signed, 64-bit and text keys. Each removes one row, the last
   // one by name, so the table must end up empty.
   EXPECT_TRUE(ExecuteQueryOnObject(m_db, uint32_t(1), L"DELETE FROM objs WHERE id=?"));
   EXPECT_TRUE(ExecuteQueryOnObject(m_db, int32_t(2), L"DELETE FROM objs WHERE id=?"));
   EXPECT_TRUE(ExecuteQueryOnObject(m_db, uint64_t(5000000000), L"DELETE FROM objs WHERE id=?"));
   EXPECT_TRUE(ExecuteQueryOnObject(m_db, L"x", L"DELETE FROM objs WHERE name=?"));
   EXPECT_EQ(rows(L"SELECT id FROM objs"), L"");
   EXPECT_FALSE(ExecuteQueryOnObject(m_db, uint32_t(1), L"DELETE FROM no_such_table WHERE id=?"));

   exec(L"INSERT INTO objs VALUES (42,'answer'),(43,'other')");
   // Every {id} has to be replaced: the condition becomes id=42 AND id<>42+1, which keeps "answer"
   // and leaves out row 43.
   db_result_t *twice = ExecuteSelectOnObject(m_db, 42, L"SELECT name FROM objs WHERE id={id} AND id<>{id}+1");
   ASSERT_NE(twice, nullptr);
   ASSERT_EQ(DBGetNumRows(twice), 1);
   EXPECT_EQ(std::wstring(DBGetFieldAsString(twice, 0, 0).cstr()), L"answer");
   DBFreeResult(twice);
   // A query without the placeholder runs as it stands, so the id filters nothing and both rows
   // come back.
   db_result_t *none = ExecuteSelectOnObject(m_db, 42, L"SELECT name FROM objs ORDER BY id");
   ASSERT_NE(none, nullptr);
   EXPECT_EQ(DBGetNumRows(none), 2);
   DBFreeResult(none);
   EXPECT_EQ(ExecuteSelectOnObject(m_db, 42, L"SELECT name FROM no_such_table WHERE id={id}"), nullptr);
}

// SQLite runs with both flag values to show that its result does not depend on the flag.
INSTANTIATE_TEST_SUITE_P(Engines, MergeOnEngine,
                         testing::Values(EngineCase{Backend::SQLite, false}, EngineCase{Backend::SQLite, true},
                                         EngineCase{Backend::PostgreSQL, false}, EngineCase{Backend::PostgreSQL, true}),
                         EngineCaseName);
