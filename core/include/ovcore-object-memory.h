// Memory of the server's objects. Walks over every object (queries, status
// passes, lookups by filter) read a few lines of each of many thousands of
// objects of several kilobytes each: spread over small pages, each object
// costs the walk address translations of its own. The objects therefore
// live in blocks of huge-page size that the server maps itself and asks the
// kernel to back with huge pages (where the kernel does not, they are
// ordinary pages and nothing else changes).
//
// A freed object's memory goes back to a list for its size, taken by the
// next object of that size; the blocks stay mapped for the life of the
// process, as the objects' own heap would.
//
// Thread-safety: any thread may allocate and free.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>

// Cache-line aligned memory for one object (with its reference counts); the
// same size goes back to FreeObjectMemory.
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

// A new server object in that memory, its reference counts beside it.
template <typename T, typename... Args> std::shared_ptr<T> MakeObject(Args &&...args)
{
   return std::allocate_shared<T>(ObjectMemoryAllocator<T>(), std::forward<Args>(args)...);
}
