#include "ovrandom.h"
#include <openssl/rand.h>
#include <sys/random.h>

void GenerateRandomBytes(void *buffer, size_t size)
{
   auto out = static_cast<uint8_t *>(buffer);
   // The library generator can fail when it cannot seed itself; the kernel's
   // own generator then still gives unpredictable bytes.
   if (size <= static_cast<size_t>(INT32_MAX) && RAND_bytes(out, static_cast<int>(size)) == 1)
      return;
   size_t filled = 0;
   while (filled < size)
   {
      ssize_t n = getrandom(out + filled, size - filled, 0);
      if (n > 0)
         filled += static_cast<size_t>(n);
   }
}
