// Schema operations on each engine: tables listed and renamed with their rows, column types read, NOT NULL, keys,
// column sizes and indexes changed, rows stored in key order, and names that are not identifiers refused.
#include "db-test-backend.h"
#include <ovstrlist.h>
#include <ovstrmap.h>
#include <functional>

// Runs schema changes on a small table and asks the database afterwards what became of it. SetUp
// gives each test a fresh schema_test with two rows and one index. The helpers look at column
// types, indexes and storage order, and insert shows through its result whether a key or
// constraint is in force. Refused changes are followed by checks that the table still stands as
// before. Where the engines differ, isPostgres() selects the expectation.
class SchemaTest : public DatabaseTest
{
protected:
   void SetUp() override
   {
      DatabaseTest::SetUp();
      if (m_db == nullptr)
         return;
      // The renamed table is left behind by RenamesKeepRows, so dropping schema_test alone would
      // make that test fail on its next run.
      for (const wchar_t *table : {L"schema_test", L"schema_renamed", L"ovdb_rebuild_schema_test"})
         DBQuery(m_db, String::format(L"DROP TABLE IF EXISTS %ls", table));
      exec(L"CREATE TABLE schema_test (id integer NOT NULL, name varchar(31) DEFAULT 'none', note varchar(63), PRIMARY KEY (id))");
      exec(L"CREATE INDEX idx_schema_test_name ON schema_test(name)");
      // The rows are chosen for the tests: name is filled in both, so it can become NOT NULL,
      // while the NULL note in row 2 blocks the same change on note.
      exec(L"INSERT INTO schema_test (id,name,note) VALUES (1,'one','first'),(2,'two',NULL)");
   }

   // Returns the outcome instead of asserting it, because many tests expect the row to be refused.
   // The values go into the statement as they stand, parentheses included.
   bool insert(const wchar_t *values) { return DBQuery(m_db, String::format(L"INSERT INTO schema_test (id,name,note) VALUES %ls", values)); }

   // A column that is not found gives "<missing>", so tests can compare for absence as they do for
   // a type.
   String columnType(const wchar_t *column)
   {
      wchar_t type[64] = L"";
      return DBGetColumnDataType(m_db, L"schema_test", column, type, 64) ? String(type) : String(L"<missing>");
   }

   // SQLite's WITHOUT ROWID mark; 0 on PostgreSQL, whose tables keep their form.
   int keyOrdered() { return isPostgres() ? 0 : count(L"SELECT wr FROM pragma_table_list WHERE schema='main' AND name='schema_test'"); }

   bool indexExists(const wchar_t *index)
   {
      const wchar_t *sql = isPostgres() ? L"SELECT count(*) FROM pg_indexes WHERE schemaname=current_schema() AND indexname='%ls'"
                                        : L"SELECT count(*) FROM sqlite_master WHERE type='index' AND name='%ls'";
      return count(String::format(sql, index)) == 1;
   }
};

TEST_P(SchemaTest, TableExistenceAndList)
{
   EXPECT_EQ(DBIsTableExist(m_db, L"schema_test"), 1);
   EXPECT_EQ(DBIsTableExist(m_db, L"SCHEMA_TEST"), 1);
   EXPECT_EQ(DBIsTableExist(m_db, L"no_such_table"), 0);
   StringList tables;
   ASSERT_TRUE(DBGetTableList(m_db, &tables));
   // The database may hold other tables as well, so only the presence of this one is checked.
   EXPECT_GE(tables.indexOf(L"schema_test"), 0);
}

TEST_P(SchemaTest, RenamesKeepRows)
{
   ASSERT_TRUE(DBRenameColumn(m_db, L"schema_test", L"note", L"remark"));
   EXPECT_EQ(columnType(L"note"), String(L"<missing>"));
   EXPECT_EQ(count(L"SELECT count(*) FROM schema_test WHERE remark='first'"), 1);
   ASSERT_TRUE(DBRenameTable(m_db, L"schema_test", L"schema_renamed"));
   EXPECT_EQ(DBIsTableExist(m_db, L"schema_test"), 0);
   EXPECT_EQ(count(L"SELECT count(*) FROM schema_renamed"), 2);
}

TEST_P(SchemaTest, NotNullConstraintIsSetAndRemoved)
{
   ASSERT_TRUE(DBSetNotNullConstraint(m_db, L"schema_test", L"name"));
   EXPECT_FALSE(insert(L"(3,NULL,'x')"));
   ASSERT_TRUE(DBRemoveNotNullConstraint(m_db, L"schema_test", L"name"));
   EXPECT_TRUE(insert(L"(3,NULL,'x')"));
   // Rebuilding kept rows, defaults and indexes.
   EXPECT_EQ(count(L"SELECT count(*) FROM schema_test"), 3);
   // Only the id is given, so name takes its default. Row 3 has a NULL name, which leaves row 4 as
   // the only 'none'.
   exec(L"INSERT INTO schema_test (id) VALUES (4)");
   EXPECT_EQ(count(L"SELECT count(*) FROM schema_test WHERE name='none'"), 1);
   EXPECT_TRUE(indexExists(L"idx_schema_test_name"));
   // Row 2 had a NULL note from the start, and row 4 got one just above.
   EXPECT_FALSE(DBSetNotNullConstraint(m_db, L"schema_test", L"note")) << "existing NULLs block the constraint";
   EXPECT_EQ(count(L"SELECT count(*) FROM schema_test"), 4) << "a failed change leaves the table as it was";
}

// PostgreSQL aborts the whole transaction at a failed statement, so there the caller keeps a savepoint of its own.
TEST_P(SchemaTest, FailedRebuildInsideATransactionKeepsTheEarlierWork)
{
   if (isPostgres())
      GTEST_SKIP() << "the caller's savepoint decides there";
   ASSERT_TRUE(DBBegin(m_db));
   ASSERT_TRUE(insert(L"(3,'three','third')"));
   // The change fails while row 3 is not yet committed. Undoing it must not take that row along or
   // end the transaction, as the next insert and the commit show: 2 + 1 + 1 = 4 rows.
   EXPECT_FALSE(DBSetNotNullConstraint(m_db, L"schema_test", L"note"));
   EXPECT_TRUE(insert(L"(4,'four','fourth')"));
   ASSERT_TRUE(DBCommit(m_db));
   EXPECT_EQ(count(L"SELECT count(*) FROM schema_test"), 4);
   EXPECT_TRUE(insert(L"(5,'five',NULL)")) << "the column stays nullable";
}

TEST_P(SchemaTest, PrimaryKeyIsDroppedAndAdded)
{
   EXPECT_FALSE(insert(L"(1,'dup','x')"));
   ASSERT_TRUE(DBDropPrimaryKey(m_db, L"schema_test"));
   // Accepted now that no key is left, and it puts id 1 in the table twice, which is why a key on
   // id alone is refused next.
   EXPECT_TRUE(insert(L"(1,'dup','x')"));
   EXPECT_FALSE(DBAddPrimaryKey(m_db, L"schema_test", L"id")) << "duplicate keys present";
   // The pairs (1,one), (2,two) and (1,dup) are all different, so a key on both columns fits.
   // After that, (1,dup) is refused as a repeat and (1,other) is accepted.
   ASSERT_TRUE(DBAddPrimaryKey(m_db, L"schema_test", L"id, name"));
   EXPECT_FALSE(insert(L"(1,'dup','y')"));
   EXPECT_TRUE(insert(L"(1,'other','y')"));
}

TEST_P(SchemaTest, ColumnsAreResizedAndDropped)
{
   // Looks for the length in parentheses only, since the engines may spell the type name
   // differently.
   EXPECT_NE(columnType(L"name").find(L"(31)"), String::npos);
   ASSERT_TRUE(DBResizeColumn(m_db, L"schema_test", L"name", 200, true));
   EXPECT_NE(columnType(L"name").find(L"(200)"), String::npos);
   EXPECT_EQ(count(L"SELECT count(*) FROM schema_test WHERE name='two'"), 1);
   ASSERT_TRUE(DBDropColumn(m_db, L"schema_test", L"note"));
   EXPECT_EQ(columnType(L"note"), String(L"<missing>"));
   EXPECT_EQ(count(L"SELECT count(*) FROM schema_test"), 2);
}

// One read of a table's columns gives what a question per column gives, the
// names found with case ignored; a table that is not there gives none.
TEST_P(SchemaTest, ColumnTypesOfATableComeInOneRead)
{
   StringMap types;
   ASSERT_TRUE(DBGetColumnDataTypes(m_db, L"schema_test", &types));
   EXPECT_EQ(types.size(), 3);
   for (const wchar_t *column : {L"id", L"name", L"note"})
   {
      ASSERT_NE(types.get(column), nullptr) << column;
      // Compares with the answer to a single question for that column, so the test does not depend
      // on how the engine writes the type.
      EXPECT_EQ(String(types.get(column)), columnType(column)) << column;
   }
   EXPECT_EQ(String(types.get(L"NAME")), columnType(L"name"));
   EXPECT_NE(String(types.get(L"name")).find(L"(31)"), String::npos);
   StringMap none;
   EXPECT_TRUE(DBGetColumnDataTypes(m_db, L"no_such_table", &none));
   EXPECT_EQ(none.size(), 0);
}

TEST_P(SchemaTest, IndexIsDropped)
{
   ASSERT_TRUE(DBDropIndex(m_db, L"schema_test", L"idx_schema_test_name"));
   EXPECT_FALSE(indexExists(L"idx_schema_test_name"));
   // The index is already gone, and dropping it again must be reported as a failure.
   EXPECT_FALSE(DBDropIndex(m_db, L"schema_test", L"idx_schema_test_name"));
}

// On SQLite a WITHOUT ROWID table, which a rebuild keeps as long as it has a
// key; PostgreSQL's tables keep their form.
TEST_P(SchemaTest, RowsAreStoredInKeyOrderThroughRebuilds)
{
   EXPECT_EQ(keyOrdered(), 0);
   ASSERT_TRUE(DBStoreInKeyOrder(m_db, L"schema_test"));
   ASSERT_TRUE(DBStoreInKeyOrder(m_db, L"schema_test")) << "a second time leaves it";
   EXPECT_EQ(keyOrdered(), isPostgres() ? 0 : 1);
   EXPECT_TRUE(indexExists(L"idx_schema_test_name"));
   EXPECT_EQ(count(L"SELECT count(*) FROM schema_test WHERE id=1 AND name='one' AND note='first'"), 1);
   // Resizing rebuilds the table on SQLite, and the check below shows that the storage form comes
   // through it.
   ASSERT_TRUE(DBResizeColumn(m_db, L"schema_test", L"name", 200, true));
   EXPECT_EQ(keyOrdered(), isPostgres() ? 0 : 1);
   // SQLite allows WITHOUT ROWID only for a table with a primary key, so dropping the key has to
   // bring back an ordinary table.
   ASSERT_TRUE(DBDropPrimaryKey(m_db, L"schema_test"));
   EXPECT_EQ(keyOrdered(), 0);
   EXPECT_TRUE(insert(L"(1,'dup','x')"));
   // PostgreSQL has nothing to change and reports success even without a key; SQLite must refuse.
   EXPECT_EQ(DBStoreInKeyOrder(m_db, L"schema_test"), isPostgres()) << "SQLite has no key to order by";
   EXPECT_EQ(count(L"SELECT count(*) FROM schema_test"), 3);
   EXPECT_FALSE(DBStoreInKeyOrder(m_db, L"schema_test; DROP TABLE schema_test"));
}

// Every rebuild asks the catalogue whether the table is WITHOUT ROWID; where
// it cannot say, the rebuild is refused and the table left as it was, not
// rebuilt as a rowid table. A view in main named like the catalogue's
// table-valued pragma hides it, so its query fails.
TEST_P(SchemaTest, RebuildsWhoseKeyOrderTheCatalogueCannotTellAreRefused)
{
   if (isPostgres())
      GTEST_SKIP() << "PostgreSQL's tables keep their form";
   struct Change
   {
      const char *name;
      std::function<bool(db_handle_t *)> run;
   };
   // Each change would be possible on this table under normal conditions, except where it already
   // holds, so a refusal points to the hidden catalogue. The name is printed when one of them goes
   // through.
   const Change changes[] = {
       {"resize", [](db_handle_t *db) { return DBResizeColumn(db, L"schema_test", L"name", 200, true); }},
       {"set NOT NULL", [](db_handle_t *db) { return DBSetNotNullConstraint(db, L"schema_test", L"name"); }},
       {"remove NOT NULL", [](db_handle_t *db) { return DBRemoveNotNullConstraint(db, L"schema_test", L"id"); }},
       {"add key", [](db_handle_t *db) { return DBAddPrimaryKey(db, L"schema_test", L"id,name"); }},
       {"drop key", [](db_handle_t *db) { return DBDropPrimaryKey(db, L"schema_test"); }},
       {"store in key order", [](db_handle_t *db) { return DBStoreInKeyOrder(db, L"schema_test"); }},
   };
   // The view has a single column called unrelated, so a query that asks it for wr fails.
   const wchar_t *hideCatalogue = L"CREATE VIEW pragma_table_list AS SELECT 1 AS unrelated";
   exec(hideCatalogue);
   EXPECT_FALSE(DBStoreInKeyOrder(m_db, L"schema_test"));
   exec(L"DROP VIEW pragma_table_list");
   EXPECT_EQ(keyOrdered(), 0) << "a rowid table stays one";
   // The first attempt was on a rowid table; from here on the changes are tried on one stored in
   // key order.
   ASSERT_TRUE(DBStoreInKeyOrder(m_db, L"schema_test"));
   exec(hideCatalogue);
   for (const Change &change : changes)
      EXPECT_FALSE(change.run(m_db)) << change.name;
   exec(L"DROP VIEW pragma_table_list");
   EXPECT_EQ(keyOrdered(), 1) << "WITHOUT ROWID is kept";
   EXPECT_NE(columnType(L"name").find(L"(31)"), String::npos);
   // This row would be refused if the change to NOT NULL had gone through, and the next one would
   // be accepted if the key had been dropped or widened to (id,name).
   EXPECT_TRUE(insert(L"(3,NULL,NULL)")) << "name stays nullable";
   EXPECT_FALSE(insert(L"(3,'dup',NULL)")) << "the key stays";
   EXPECT_EQ(count(L"SELECT count(*) FROM schema_test"), 3);
   EXPECT_TRUE(indexExists(L"idx_schema_test_name"));
}

TEST_P(SchemaTest, NamesThatAreNotIdentifiersAreRefused)
{
   // Covers a second statement, an empty name, a leading digit, a space, a quote and a null
   // pointer. The loop tries each as a new table name, as a column and as the table to change.
   static const wchar_t *badNames[] = {L"schema_test; DROP TABLE schema_test", L"", L"1abc", L"a b", L"x\"y", nullptr};
   for (const wchar_t *bad : badNames)
   {
      EXPECT_FALSE(DBRenameTable(m_db, L"schema_test", bad));
      EXPECT_FALSE(DBDropColumn(m_db, L"schema_test", bad));
      EXPECT_FALSE(DBAddPrimaryKey(m_db, L"schema_test", bad));
      EXPECT_FALSE(DBSetNotNullConstraint(m_db, bad, L"name"));
   }
   // A key may name several columns separated by commas, as in "id, name" above, but an empty part
   // between two commas is refused.
   EXPECT_FALSE(DBAddPrimaryKey(m_db, L"schema_test", L"id,,name"));
   EXPECT_EQ(DBIsTableExist(m_db, L"schema_test"), 1);
   // The table and both rows are still there, so no part of the refused names was run as SQL.
   EXPECT_EQ(count(L"SELECT count(*) FROM schema_test"), 2);
}

INSTANTIATE_FOR_ALL_BACKENDS(SchemaTest);
