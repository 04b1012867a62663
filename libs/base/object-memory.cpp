// The server objects' own heap: huge-page blocks cut into cache-line
// aligned pieces, with a free list per size.
#include "ovobject-memory.h"

#include <ovmutex.h>

#include <sys/mman.h>

#include <cstdint>
#include <new>
#include <unordered_map>

namespace
{
// The address sanitizer sees overruns and late uses only in memory it
// hands out itself, and its leak check sees no pointer kept in memory it
// does not scan. Clang tells of it only through __has_feature.
#ifndef __has_feature
#define __has_feature(feature) 0
#endif
#if defined(__SANITIZE_ADDRESS__) || __has_feature(address_sanitizer)
constexpr bool OWN_HEAP = false;
#else
constexpr bool OWN_HEAP = true;
#endif

constexpr size_t HUGE_PAGE_SIZE = 2 * 1024 * 1024;
constexpr size_t PIECE_ALIGNMENT = 64;
// Larger requests would waste much of a block's end: they take the ordinary heap.
constexpr size_t LARGEST_PIECE = HUGE_PAGE_SIZE / 8;

bool IsOwnHeapSize(size_t size)
{
   return OWN_HEAP && size <= LARGEST_PIECE;
}

// At least one line, which also holds the free list's link.
size_t PieceSize(size_t size)
{
   return (size == 0) ? PIECE_ALIGNMENT : (size + PIECE_ALIGNMENT - 1) & ~(PIECE_ALIGNMENT - 1);
}

// A block on a huge-page boundary, so that the kernel can back it with one
// huge page.
char *MapHugePageBlock()
{
   size_t mapped = 2 * HUGE_PAGE_SIZE;
   void *area = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
   if (area == MAP_FAILED)
      throw std::bad_alloc();
   uintptr_t start = reinterpret_cast<uintptr_t>(area);
   uintptr_t aligned = (start + HUGE_PAGE_SIZE - 1) & ~(HUGE_PAGE_SIZE - 1);
   if (aligned > start)
      munmap(area, aligned - start);
   uintptr_t end = start + mapped;
   if (end > aligned + HUGE_PAGE_SIZE)
      munmap(reinterpret_cast<void *>(aligned + HUGE_PAGE_SIZE), end - (aligned + HUGE_PAGE_SIZE));
   madvise(reinterpret_cast<void *>(aligned), HUGE_PAGE_SIZE, MADV_HUGEPAGE);
   return reinterpret_cast<char *>(aligned);
}

struct FreePiece
{
   FreePiece *next;
};

class ObjectHeap
{
 public:
   void *allocate(size_t size)
   {
      FastLockGuard guard(m_lock);
      FreePiece *&freeList = m_freeLists[size];
      if (freeList != nullptr)
      {
         FreePiece *piece = freeList;
         freeList = piece->next;
         return piece;
      }
      if (static_cast<size_t>(m_end - m_next) < size)
      {
         m_next = MapHugePageBlock();
         m_end = m_next + HUGE_PAGE_SIZE;
      }
      void *piece = m_next;
      m_next += size;
      return piece;
   }

   void free(void *block, size_t size)
   {
      FastLockGuard guard(m_lock);
      auto piece = static_cast<FreePiece *>(block);
      FreePiece *&freeList = m_freeLists[size];
      piece->next = freeList;
      freeList = piece;
   }

 private:
   FastMutex m_lock;
   char *m_next = nullptr;
   char *m_end = nullptr;
   std::unordered_map<size_t, FreePiece *> m_freeLists;
};

// Objects freed by static destructors at exit still find it.
ObjectHeap &TheObjectHeap()
{
   static ObjectHeap *heap = new ObjectHeap();
   return *heap;
}

} // namespace

void *AllocateObjectMemory(size_t size)
{
   if (!IsOwnHeapSize(size))
      return ::operator new(size, std::align_val_t(PIECE_ALIGNMENT));
   return TheObjectHeap().allocate(PieceSize(size));
}

void FreeObjectMemory(void *block, size_t size)
{
   if (!IsOwnHeapSize(size))
      ::operator delete(block, std::align_val_t(PIECE_ALIGNMENT));
   else
      TheObjectHeap().free(block, PieceSize(size));
}
