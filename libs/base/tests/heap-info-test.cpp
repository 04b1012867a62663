// Heap statistics: a large mapped block shows in the figures, and the allocator's report is XML.
#include <gtest/gtest.h>
#include "ovheap.h"

TEST(Heap, StatisticsAreAvailable)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
   GTEST_SKIP() << "the sanitizer's allocator replaces the one these figures describe";
#endif
   // Above the highest threshold the allocator may raise itself to (32 MB),
   // so the block is always mapped separately whatever ran before; touched so
   // the allocation is not optimised away.
   const size_t size = 64 * 1024 * 1024;
   char *volatile block = static_cast<char *>(malloc(size));
   memset(block, 1, size);
   EXPECT_GE(GetMappedHeapMemory(), static_cast<int64_t>(size));
   EXPECT_GE(GetAllocatedHeapMemory(), GetMappedHeapMemory());
   EXPECT_GE(GetActiveHeapMemory(), static_cast<int64_t>(size));
   free(block);
   wchar_t *info = GetHeapInfo();
   ASSERT_NE(info, nullptr);
   EXPECT_NE(wcsstr(info, L"<malloc"), nullptr);
   MemFree(info);
}
