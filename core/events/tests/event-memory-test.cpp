// The pool behind events and their parameter blocks: blocks made on one
// thread and freed on another come back whole, of every size class and
// beyond the largest, and a block in use is never handed out twice.
#include "event-memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
struct Block
{
   unsigned char *memory;
   size_t size;
   unsigned char fill;
};

// Sizes on both sides of every class border, and past the pooled sizes.
std::vector<size_t> Sizes()
{
   std::vector<size_t> sizes{1, 8};
   for (size_t border = 256; border <= 4096 + 256; border += 256)
      for (size_t size : {border - 1, border, border + 1})
         sizes.push_back(size);
   sizes.push_back(100000);
   return sizes;
}

std::vector<Block> Allocate(int rounds, unsigned char firstFill)
{
   std::vector<Block> blocks;
   unsigned char fill = firstFill;
   for (int r = 0; r < rounds; r++)
      for (size_t size : Sizes())
      {
         auto *memory = static_cast<unsigned char *>(AllocateEventMemory(size));
         memset(memory, fill, size);
         blocks.push_back(Block{memory, size, fill++});
      }
   return blocks;
}

bool Intact(const Block &block)
{
   for (size_t i = 0; i < block.size; i++)
      if (block.memory[i] != block.fill)
         return false;
   return true;
}
} // namespace

TEST(EventMemoryTest, BlocksFreedOnAnotherThreadComeBackWholeAndNeverTwice)
{
   std::vector<Block> first = Allocate(40, 0);
   std::thread freer(
       [&first]
       {
          for (size_t i = 0; i < first.size(); i += 2)
             FreeEventMemory(first[i].memory, first[i].size);
       });
   freer.join();
   // The freed blocks are in the shared stock now (the freeing thread has
   // ended); the ones still held keep their contents beside new ones.
   std::vector<Block> second = Allocate(40, 128);
   for (size_t i = 1; i < first.size(); i += 2)
      EXPECT_TRUE(Intact(first[i])) << first[i].size;
   for (const Block &block : second)
      EXPECT_TRUE(Intact(block)) << block.size;
   std::thread secondFreer(
       [&]
       {
          for (size_t i = 1; i < first.size(); i += 2)
             FreeEventMemory(first[i].memory, first[i].size);
          for (const Block &block : second)
             FreeEventMemory(block.memory, block.size);
       });
   secondFreer.join();
   FreeEventMemory(nullptr, 0);
}

TEST(EventMemoryTest, ABlockFreedWithItsSizeGoesBackToItsOwnSizeClass)
{
   for (size_t size : Sizes())
   {
      void *block = AllocateEventMemory(size);
      FreeEventMemory(block, size);
      void *again = AllocateEventMemory(size);
      if (size <= 4096)
      {
         EXPECT_EQ(again, block) << size;
         // An event lies on the fewest lines from a line's start.
         EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 64, 0u) << size;
      }
      FreeEventMemory(again, size);
   }
}
