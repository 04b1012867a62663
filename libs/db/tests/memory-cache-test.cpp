// The in-memory cache: a table is copied with its integer columns stored as integers, and an
// already cached, missing or malformed table name is refused.
#include "db-test-backend.h"

class MemoryCacheTest : public DatabaseTest
{
};

TEST_P(MemoryCacheTest, TablesAreCopiedWithIntegerColumns)
{
   DBQuery(m_db, L"DROP TABLE IF EXISTS cache_source");
   exec(L"CREATE TABLE cache_source (id integer, seq integer, name varchar(63), PRIMARY KEY (id,seq))");
   exec(L"INSERT INTO cache_source VALUES (1,2,'one'),(1,10,NULL),(2,1,'\u00e9t\u00e9')");

   db_handle_t *cache = DBOpenInMemoryDatabase();
   ASSERT_NE(cache, nullptr);
   static const wchar_t *integerColumns[] = {L"id", L"seq", nullptr};
   ASSERT_TRUE(DBCacheTable(cache, m_db, L"cache_source", L"id,seq", L"*", integerColumns));

   // Integer storage makes numeric comparison work in the cache.
   db_result_t *result = DBSelect(cache, L"SELECT name FROM cache_source WHERE seq>5");
   ASSERT_NE(result, nullptr);
   ASSERT_EQ(DBGetNumRows(result), 1);
   EXPECT_TRUE(DBIsNull(result, 0, 0));
   DBFreeResult(result);
   result = DBSelect(cache, L"SELECT name FROM cache_source WHERE id=2");
   ASSERT_NE(result, nullptr);
   EXPECT_EQ(DBGetFieldAsString(result, 0, 0), String(L"\u00e9t\u00e9"));
   DBFreeResult(result);

   ASSERT_TRUE(DBCacheTable(cache, m_db, L"cache_source", L"id", L"id", nullptr) == false) << "table already cached";
   EXPECT_FALSE(DBCacheTable(cache, m_db, L"no_such_table", L"id", L"*", nullptr));
   EXPECT_FALSE(DBCacheTable(cache, m_db, L"cache_source; DROP TABLE x", L"id", L"*", nullptr));
   DBCloseInMemoryDatabase(cache);
}

INSTANTIATE_FOR_ALL_BACKENDS(MemoryCacheTest);
