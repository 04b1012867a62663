// COPY on PostgreSQL: texts that carry the format's separators and escape
// character arrive as sent, NULL stays NULL, a refused row fails the copy
// and the connection takes statements afterwards; SQLite has no COPY.
#include "db-test-backend.h"

class CopyTest : public DatabaseTest
{
protected:
   void SetUp() override
   {
      DatabaseTest::SetUp();
      if (m_db == nullptr)
         return;
      DBQuery(m_db, L"DROP TABLE IF EXISTS copy_test");
      exec(L"CREATE TABLE copy_test (id integer PRIMARY KEY, name varchar(63), note text)");
   }

   static std::string Row(int id, const wchar_t *name, const char *note)
   {
      std::string row = std::to_string(id) + '\t';
      DBAppendCopyValue(&row, name, 10);
      row.push_back('\t');
      DBAppendCopyValueUTF8(&row, note);
      return row + '\n';
   }
};

TEST_P(CopyTest, RowsArriveAsSent)
{
   const wchar_t *statement = L"COPY copy_test (id,name,note) FROM STDIN";
   std::string rows = Row(1, L"tab\there\\n", "line\nfeed \\N\r") + Row(2, nullptr, nullptr) + Row(3, L"\u00e9t\u00e9 cut after ten", "'\"");
   wchar_t errorText[DBDRV_MAX_ERROR_TEXT] = L"";
   if (!isPostgres())
   {
      EXPECT_FALSE(DBCopyBegin(m_db, statement, errorText));
      EXPECT_NE(errorText[0], 0);
      return;
   }
   ASSERT_TRUE(DBBegin(m_db));
   ASSERT_TRUE(DBCopyBegin(m_db, statement, errorText)) << Narrow(errorText);
   ASSERT_TRUE(DBCopyPut(m_db, rows, errorText));
   ASSERT_TRUE(DBCopyEnd(m_db, nullptr, errorText)) << Narrow(errorText);
   ASSERT_TRUE(DBCommit(m_db));
   db_result_t *result = DBSelect(m_db, L"SELECT name,note FROM copy_test ORDER BY id");
   ASSERT_NE(result, nullptr);
   ASSERT_EQ(DBGetNumRows(result), 3);
   EXPECT_EQ(DBGetFieldAsString(result, 0, 0), String(L"tab\there\\n"));
   EXPECT_EQ(DBGetFieldAsString(result, 0, 1), String(L"line\nfeed \\N\r"));
   EXPECT_TRUE(DBIsNull(result, 1, 0));
   EXPECT_TRUE(DBIsNull(result, 1, 1));
   EXPECT_EQ(DBGetFieldAsString(result, 2, 0), String(L"\u00e9t\u00e9 cut af"));
   EXPECT_EQ(DBGetFieldAsString(result, 2, 1), String(L"'\""));
   DBFreeResult(result);

   // A key already there fails the copy, an abandoned copy leaves nothing,
   // and the connection goes on.
   ASSERT_TRUE(DBBegin(m_db));
   ASSERT_TRUE(DBCopyBegin(m_db, statement, errorText));
   DBCopyPut(m_db, Row(4, L"new", "x") + Row(1, L"again", "x"), errorText);
   EXPECT_FALSE(DBCopyEnd(m_db, nullptr, errorText));
   EXPECT_NE(errorText[0], 0);
   DBRollback(m_db);
   ASSERT_TRUE(DBCopyBegin(m_db, statement, errorText));
   ASSERT_TRUE(DBCopyPut(m_db, Row(5, L"abandoned", "x"), errorText));
   EXPECT_FALSE(DBCopyEnd(m_db, L"fenced", errorText));
   EXPECT_EQ(count(L"SELECT count(*) FROM copy_test"), 3);
}

INSTANTIATE_FOR_ALL_BACKENDS(CopyTest);
