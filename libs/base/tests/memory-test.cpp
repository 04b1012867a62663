// Heap copies of blocks: the bytes copied, and bad_alloc when the heap cannot hold the copy.
#include <gtest/gtest.h>
#include <ovtypes.h>
#include <new>

TEST(MemCopyBlock, CopiesTheBytes)
{
   const char text[] = "copied";
   char *copy = static_cast<char *>(MemCopyBlock(text, sizeof(text)));
   EXPECT_STREQ(copy, text);
   MemFree(copy);
}

TEST(MemCopyBlock, ThrowsWhenTheHeapCannotHoldTheCopy)
{
   const char text[] = "x";
   EXPECT_THROW(MemCopyBlock(text, SIZE_MAX / 2), std::bad_alloc);
}
