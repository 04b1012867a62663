// Memory of the server's objects and of what each object owns that a walk
// over many objects reads (its custom attributes). Walks over every object
// (queries, status passes, lookups by filter) read a few lines of each of
// many thousands of objects of several kilobytes each: spread over small
// pages, each object costs the walk address translations of its own. This
// memory therefore comes in blocks of huge-page size that the process maps
// itself and asks the kernel to back with huge pages (where the kernel does
// not, they are ordinary pages and nothing else changes). Pieces are taken
// from a block in the order they are asked for, so what an object allocates
// right after itself lies beside it.
//
// A freed piece goes back to a list for its size, taken by the next piece
// of that size; the blocks stay mapped for the life of the process, as the
// ordinary heap would.
//
// Thread-safety: any thread may allocate and free.
#pragma once

#include <cstddef>

// Cache-line aligned memory; the same size goes back to FreeObjectMemory.
void *AllocateObjectMemory(size_t size);
void FreeObjectMemory(void *block, size_t size);

template <typename T> class ObjectMemoryAllocator
{
 public:
   using value_type = T;

   ObjectMemoryAllocator() = default;
   template <typename U> ObjectMemoryAllocator(const ObjectMemoryAllocator<U> &) {}

   T *allocate(size_t count) { return static_cast<T *>(AllocateObjectMemory(count * sizeof(T))); }
   void deallocate(T *block, size_t count) { FreeObjectMemory(block, count * sizeof(T)); }

   template <typename U> bool operator==(const ObjectMemoryAllocator<U> &) const { return true; }
};
