// Heap statistics of the process from the C library's allocator, for diagnostics.
#include "ovheap.h"
#include "ovunicode.h"

#include <cstdio>
#include <malloc.h>

wchar_t *GetHeapInfo()
{
   char *text = nullptr;
   size_t size = 0;
   FILE *stream = open_memstream(&text, &size);
   if (stream == nullptr)
      return nullptr;
   int rc = malloc_info(0, stream);
   // Closing flushes the stream and settles text and its terminator, so it has to come before the
   // conversion. The buffer was allocated by the C library and is released with free.
   fclose(stream);
   wchar_t *result = (rc == 0) ? WideStringFromUTF8String(text) : nullptr;
   free(text);
   return result;
}

int64_t GetAllocatedHeapMemory()
{
   struct mallinfo2 mi = mallinfo2();
   return static_cast<int64_t>(mi.arena + mi.hblkhd);
}

int64_t GetActiveHeapMemory()
{
   struct mallinfo2 mi = mallinfo2();
   // uordblks leaves out blocks that were mapped individually, so hblkhd adds them.
   return static_cast<int64_t>(mi.uordblks + mi.hblkhd);
}

int64_t GetMappedHeapMemory()
{
   struct mallinfo2 mi = mallinfo2();
   return static_cast<int64_t>(mi.hblkhd);
}
