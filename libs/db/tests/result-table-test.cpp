// Results as tables: the result's column names and cell texts, NULL as no text, and the columns
// of an empty result.
#include "db-test-backend.h"
#include <ovtable.h>

// Turns query results into a Table and checks its column names and cell texts. SetUp builds
// table_test afresh for each test and stops early without a connection. selectInto frees the
// result before it returns, so the checks that follow read what the Table itself holds.
class ResultTableTest : public DatabaseTest
{
 protected:
   void SetUp() override
   {
      DatabaseTest::SetUp();
      if (m_db == nullptr)
         return;
      // The outcome is ignored; a table left by an earlier run would otherwise make the CREATE
      // TABLE below fail.
      DBQuery(m_db, L"DROP TABLE IF EXISTS table_test");
      exec(L"CREATE TABLE table_test (id integer PRIMARY KEY, name varchar(63), ratio double precision)");
   }

   void selectInto(const wchar_t *query, Table *table)
   {
      db_result_t *result = DBSelect(m_db, query);
      ASSERT_NE(result, nullptr);
      DBResultToTable(result, table);
      DBFreeResult(result);
   }
};

TEST_P(ResultTableTest, ColumnsAndCellsFollowTheResult)
{
   exec(L"INSERT INTO table_test (id,name,ratio) VALUES (1,'first \u00e9',0.5)");
   exec(L"INSERT INTO table_test (id,name,ratio) VALUES (2,NULL,-2)");
   Table table;
   selectInto(L"SELECT id,name AS label,ratio FROM table_test ORDER BY id", &table);

   ASSERT_EQ(table.getNumColumns(), 3);
   EXPECT_STREQ(table.getColumnName(0), L"id");
   EXPECT_STREQ(table.getColumnName(1), L"label");
   EXPECT_STREQ(table.getColumnName(2), L"ratio");
   ASSERT_EQ(table.getNumRows(), 2);
   static const struct
   {
      int row, column;
      const wchar_t *text; // null: the cell has no text
   } cells[] = {{0, 0, L"1"}, {0, 1, L"first \u00e9"}, {0, 2, L"0.5"}, {1, 0, L"2"}, {1, 1, nullptr}, {1, 2, L"-2"}};
   for (const auto &c : cells)
   {
      SCOPED_TRACE(testing::Message() << "row " << c.row << ", column " << c.column);
      // EXPECT_STREQ takes null as equal to null alone, not to an empty string, so cell {1, 1}
      // passes only when NULL comes back as a null pointer.
      EXPECT_STREQ(table.getAsString(c.row, c.column), c.text);
   }
}

TEST_P(ResultTableTest, EmptyResultGivesColumnsWithoutRows)
{
   Table table;
   selectInto(L"SELECT id,name FROM table_test", &table);
   EXPECT_EQ(table.getNumColumns(), 2);
   EXPECT_EQ(table.getNumRows(), 0);
}

INSTANTIATE_FOR_ALL_BACKENDS(ResultTableTest);
