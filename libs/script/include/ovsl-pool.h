// OVSL_Pool: fixed-size cells for one type, carved from blocks and recycled
// through a free list, so values, identifiers and objects of a script cost no
// general heap call in the common case.
//
// allocate() returns raw storage; the caller constructs and destroys the
// object in it. Freed cells are reused before a new block is taken; blocks
// are released only with the pool, which runs no destructors. Not
// thread-safe: a pool belongs to its manager's thread.
#pragma once

#include <ovtypes.h>
#include <cstddef>
#include <new>
#include <utility>

template <typename T> class OVSL_Pool
{
   union Cell
   {
      Cell *next;
      alignas(T) unsigned char storage[sizeof(T)];
   };

   // A block is this header followed by its cells.
   struct Block
   {
      Block *next;
   };
   static constexpr size_t CELLS_OFFSET = (sizeof(Block) + alignof(Cell) - 1) / alignof(Cell) * alignof(Cell);

   Block *m_blocks;
   Cell *m_freeList;
   size_t m_blockSize;
   size_t m_usedInBlock;
   size_t m_blockCount;

   static size_t blockBytes(size_t cells) { return CELLS_OFFSET + cells * sizeof(Cell); }
   static Cell *cellsOf(Block *block) { return reinterpret_cast<Cell *>(reinterpret_cast<char *>(block) + CELLS_OFFSET); }

 public:
   explicit OVSL_Pool(size_t blockSize)
       : m_blocks(nullptr), m_freeList(nullptr), m_blockSize((blockSize > 0) ? blockSize : 1), m_usedInBlock(0), m_blockCount(0)
   {
   }
   OVSL_Pool(const OVSL_Pool &) = delete;
   OVSL_Pool &operator=(const OVSL_Pool &) = delete;
   ~OVSL_Pool()
   {
      while (m_blocks != nullptr)
      {
         Block *next = m_blocks->next;
         MemFree(m_blocks);
         m_blocks = next;
      }
   }

   void *allocate()
   {
      if (m_freeList != nullptr)
      {
         Cell *cell = m_freeList;
         m_freeList = cell->next;
         return cell->storage;
      }
      if (m_blocks == nullptr || m_usedInBlock == m_blockSize)
      {
         Block *block = static_cast<Block *>(MemAlloc(blockBytes(m_blockSize)));
         if (block == nullptr)
            throw std::bad_alloc();
         block->next = m_blocks;
         m_blocks = block;
         m_usedInBlock = 0;
         m_blockCount++;
      }
      return cellsOf(m_blocks)[m_usedInBlock++].storage;
   }

   void free(void *p)
   {
      Cell *cell = reinterpret_cast<Cell *>(p);
      cell->next = m_freeList;
      m_freeList = cell;
   }

   template <typename... Args> T *create(Args &&...args) { return new (allocate()) T(std::forward<Args>(args)...); }
   void destroy(T *object)
   {
      object->~T();
      free(object);
   }

   size_t getMemoryUsage() const { return m_blockCount * blockBytes(m_blockSize); }
};
