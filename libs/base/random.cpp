// Unpredictable bytes from libcrypto's generator, or from the kernel's when that one fails, and
// uniform numbers in a range drawn from them.
#include "ovlibcrypto.h"
#include "ovrandom.h"
#include <sys/random.h>
#include <utility>

void GenerateRandomBytes(void *buffer, size_t size)
{
   auto out = static_cast<uint8_t *>(buffer);
   // The library generator can fail when it cannot seed itself; the kernel's
   // own generator then still gives unpredictable bytes.
   if (size <= static_cast<size_t>(INT32_MAX) && LibCrypto().RAND_bytes(out, static_cast<int>(size)) == 1)
      return;
   size_t filled = 0;
   while (filled < size)
   {
      ssize_t n = getrandom(out + filled, size - filled, 0);
      if (n > 0)
         filled += static_cast<size_t>(n);
   }
}

int32_t GenerateRandomNumber(int32_t min, int32_t max)
{
   if (min > max)
      std::swap(min, max);
   uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min) + 1;
   // Rejecting the top partial block keeps every value equally likely.
   uint64_t limit = UINT64_MAX - UINT64_MAX % span;
   uint64_t draw;
   do
   {
      GenerateRandomBytes(&draw, sizeof(draw));
   } while (draw >= limit);
   return static_cast<int32_t>(static_cast<int64_t>(min) + static_cast<int64_t>(draw % span));
}
