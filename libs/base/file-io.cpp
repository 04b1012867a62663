// Whole-buffer writes to a file descriptor, retried after interruptions and short writes.
#include "ovfileio.h"

#include <cerrno>
#include <unistd.h>

bool WriteFully(int fd, const void *data, size_t size)
{
   const uint8_t *next = static_cast<const uint8_t *>(data);
   while (size > 0)
   {
      ssize_t written = write(fd, next, size);
      if (written < 0)
      {
         if (errno == EINTR)
            continue;
         return false;
      }
      next += written;
      size -= static_cast<size_t>(written);
   }
   return true;
}
