#include <gtest/gtest.h>
#include "ovheap.h"

TEST(Heap, StatisticsAreAvailable)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
   GTEST_SKIP() << "the sanitizer's allocator replaces the one these figures describe";
#endif
   // Large enough to be mapped separately; touched so the allocation is not optimised away.
   char *volatile block = static_cast<char *>(malloc(4 * 1024 * 1024));
   memset(block, 1, 4 * 1024 * 1024);
   EXPECT_GE(GetMappedHeapMemory(), 4 * 1024 * 1024);
   EXPECT_GE(GetAllocatedHeapMemory(), GetMappedHeapMemory());
   EXPECT_GE(GetActiveHeapMemory(), 4 * 1024 * 1024);
   free(block);
   wchar_t *info = GetHeapInfo();
   ASSERT_NE(info, nullptr);
   EXPECT_NE(wcsstr(info, L"<malloc"), nullptr);
   MemFree(info);
}
