// Tests of this file share the process-wide metadata and run in file order:
// the first one meets a database that has no server identifier yet.
#include "core-db-environment.h"
#include "log-capture.h"

#include <ovcore-kernel-dblock.h>
#include <ovcore-kernel-metadata.h>

#include <ctime>
#include <cwctype>

namespace
{
TEST(ServerId, CreatedOnceAsSixteenHexDigitsThenReused)
{
   ASSERT_EQ(QueryValue(L"SELECT var_value FROM metadata WHERE var_name='ServerID'"), L"<none>");
   time_t before = time(nullptr);
   LogCapture log;
   ASSERT_TRUE(InitServerId());

   std::wstring stored = QueryValue(L"SELECT var_value FROM metadata WHERE var_name='ServerID'");
   ASSERT_EQ(stored.size(), 16u);
   for (wchar_t ch : stored)
      EXPECT_TRUE(iswdigit(ch) || (ch >= L'A' && ch <= L'F')) << Narrow(stored.c_str());
   EXPECT_EQ(g_serverId, wcstoull(stored.c_str(), nullptr, 16));
   EXPECT_GE(static_cast<time_t>(g_serverId >> 31), before);
   EXPECT_TRUE(log.contains(L"Server ID " + stored));

   uint64_t first = g_serverId;
   g_serverId = 0;
   ASSERT_TRUE(InitServerId());
   EXPECT_EQ(g_serverId, first);
   EXPECT_EQ(QueryValue(L"SELECT COUNT(*) FROM metadata WHERE var_name='ServerID'"), L"1");
}

TEST(ServerId, StoredValueIsTrimmedAndParsed)
{
   ASSERT_TRUE(MetaDataWriteStr(L"ServerID", L"  0123456789ABCDEF \t"));
   ASSERT_TRUE(InitServerId());
   EXPECT_EQ(g_serverId, UINT64_C(0x0123456789ABCDEF));
}
} // namespace
