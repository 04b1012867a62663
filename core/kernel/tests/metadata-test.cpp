// Tests of this file share the process-wide metadata cache and run in file
// order: the first one runs before the cache is loaded.
#include "core-db-environment.h"

#include <ovcore-kernel-metadata.h>

namespace
{
std::wstring Read(const wchar_t *name)
{
   wchar_t buffer[64];
   MetaDataReadStr(name, buffer, 64, L"<default>");
   return buffer;
}

TEST(MetaData, ReadsBeforeTheCacheIsLoadedGoToTheDatabase)
{
   EXPECT_EQ(MetaDataReadInt32(L"SchemaVersionMajor", 0), 70);
   EXPECT_EQ(Read(L"NoSuchName"), L"<default>");
}

TEST(MetaData, IntegerValuesMustBeWholeNumbers)
{
   ASSERT_TRUE(LoadMetaDataCache());
   struct Case
   {
      const wchar_t *value;
      int32_t expected;
   } cases[] = {{L"12abc", -1}, {L"0x20", 32}, {L"", 0}, {L"017", 15}, {L"-4", -4}};
   for (const Case &c : cases)
   {
      ASSERT_TRUE(MetaDataWriteStr(L"Test.Int", c.value));
      EXPECT_EQ(MetaDataReadInt32(L"Test.Int", -1), c.expected) << Narrow(c.value);
   }
   EXPECT_EQ(MetaDataReadInt32(L"Test.NoSuchInt", -1), -1);
}

TEST(MetaData, WritesInsertThenUpdateWithBoundNames)
{
   const wchar_t *name = L"Test.Meta'; DELETE FROM metadata; --";
   ASSERT_TRUE(MetaDataWriteStr(name, L"first"));
   ASSERT_TRUE(MetaDataWriteInt32(name, 2));
   EXPECT_EQ(Read(name), L"2");
   EXPECT_EQ(QueryValue(L"SELECT COUNT(*) FROM metadata WHERE var_name LIKE 'Test.Meta%'"), L"1");
   EXPECT_EQ(QueryValue(L"SELECT var_value FROM metadata WHERE var_name='SchemaVersionMajor'"), L"70");

   std::wstring name64(64, L'm');
   EXPECT_FALSE(MetaDataWriteStr(name64.c_str(), L"x"));
   EXPECT_EQ(Read(name64.c_str()), L"<default>");
}

TEST(MetaData, ReadingFromTheDatabaseRefreshesTheCache)
{
   ExecuteSQL(L"UPDATE metadata SET var_value='71' WHERE var_name='SchemaVersionMajor'");
   EXPECT_EQ(MetaDataReadInt32(L"SchemaVersionMajor", 0), 70);
   wchar_t buffer[16];
   EXPECT_TRUE(MetaDataReadStrFromDatabase(L"SchemaVersionMajor", buffer, 16, L""));
   EXPECT_EQ(MetaDataReadInt32(L"SchemaVersionMajor", 0), 71);
}
} // namespace
