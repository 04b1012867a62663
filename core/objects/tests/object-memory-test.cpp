// The memory of server objects: pieces over many blocks aligned and apart, a freed piece reused for
// its size, none shared by threads, and an object's memory kept until its last weak reference goes.
#include <ovcore-classes-container.h>
#include <ovcore-objects-memory.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

namespace
{
struct Piece
{
   char *start;
   size_t size;
};

bool IsLineAligned(const void *block)
{
   return reinterpret_cast<uintptr_t>(block) % 64 == 0;
}

// Every piece still holds its own fill: no two pieces overlap.
void ExpectIntact(const std::vector<Piece> &pieces)
{
   for (size_t i = 0; i < pieces.size(); i++)
   {
      char fill = static_cast<char>(i);
      for (size_t b = 0; b < pieces[i].size; b++)
         ASSERT_EQ(pieces[i].start[b], fill) << "piece " << i << " byte " << b;
   }
}

bool OwnHeap()
{
#if defined(__SANITIZE_ADDRESS__)
   return false;
#else
   return true;
#endif
}
} // namespace

// Object sizes over several huge-page blocks, and one past what the blocks
// take, each aligned to a cache line and apart from all others.
TEST(ObjectMemory, PiecesOfManyBlocksAreAlignedAndApart)
{
   const size_t sizes[] = {3800, 2488, 4100, 1, 65, 512 * 1024};
   std::vector<Piece> pieces;
   for (int round = 0; round < 300; round++)
      for (size_t size : sizes)
         if (round == 0 || size < 8192)
            pieces.push_back(Piece{static_cast<char *>(AllocateObjectMemory(size)), size});
   for (size_t i = 0; i < pieces.size(); i++)
   {
      EXPECT_TRUE(IsLineAligned(pieces[i].start)) << "piece " << i;
      memset(pieces[i].start, static_cast<char>(i), pieces[i].size);
   }
   ExpectIntact(pieces);
   for (const Piece &piece : pieces)
      FreeObjectMemory(piece.start, piece.size);
}

TEST(ObjectMemory, FreedPieceGoesToTheNextOfItsSize)
{
   if (!OwnHeap())
      GTEST_SKIP() << "the sanitizer's heap serves objects";
   void *first = AllocateObjectMemory(3000);
   FreeObjectMemory(first, 3000);
   void *otherSize = AllocateObjectMemory(5000);
   EXPECT_NE(otherSize, first);
   void *sameSize = AllocateObjectMemory(2990);
   EXPECT_EQ(sameSize, first);
   FreeObjectMemory(sameSize, 2990);
   FreeObjectMemory(otherSize, 5000);
}

TEST(ObjectMemory, ThreadsNeverShareAPiece)
{
   constexpr int THREADS = 4;
   constexpr int ROUNDS = 2000;
   std::vector<std::vector<void *>> kept(THREADS);
   std::vector<std::thread> threads;
   for (int t = 0; t < THREADS; t++)
      threads.emplace_back(
          [&kept, t]()
          {
             for (int i = 0; i < ROUNDS; i++)
             {
                void *piece = AllocateObjectMemory(1024);
                if (i % 2 == 0)
                   kept[t].push_back(piece);
                else
                   FreeObjectMemory(piece, 1024);
             }
          });
   for (std::thread &thread : threads)
      thread.join();
   std::set<void *> distinct;
   for (const std::vector<void *> &pieces : kept)
      distinct.insert(pieces.begin(), pieces.end());
   EXPECT_EQ(distinct.size(), static_cast<size_t>(THREADS * ROUNDS / 2));
   for (const std::vector<void *> &pieces : kept)
      for (void *piece : pieces)
         FreeObjectMemory(piece, 1024);
}

// An object made there hands out references to itself, and its memory
// goes to the next object of its class once the last weak reference goes,
// not before.
TEST(ObjectMemory, ObjectMemoryOutlivesTheLastWeakReference)
{
   std::shared_ptr<Container> object = MakeObject<Container>(L"box");
   std::shared_ptr<NObject> self = object->shared_from_this();
   EXPECT_EQ(self.get(), static_cast<NObject *>(object.get()));
   const void *address = object.get();
   std::weak_ptr<Container> weak = object;
   self.reset();
   object.reset();
   EXPECT_TRUE(weak.expired());

   std::shared_ptr<Container> whileWeak = MakeObject<Container>(L"second");
   EXPECT_NE(static_cast<const void *>(whileWeak.get()), address);
   weak.reset();
   std::shared_ptr<Container> afterWeak = MakeObject<Container>(L"third");
   if (OwnHeap())
      EXPECT_EQ(static_cast<const void *>(afterWeak.get()), address);
   EXPECT_STREQ(afterWeak->getName(), L"third");
}
