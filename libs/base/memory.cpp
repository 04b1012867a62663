// Heap copies of blocks handed between components.
#include <ovtypes.h>
#include <new>

void *MemCopyBlock(const void *data, size_t size)
{
   void *p = malloc(size > 0 ? size : 1);
   if (p == nullptr)
      throw std::bad_alloc();
   if (size > 0)
      memcpy(p, data, size);
   return p;
}
