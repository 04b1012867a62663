// Feeds an arbitrary TLS syslog byte stream to the framer in pieces whose
// sizes the first input byte chooses, so every split of a length prefix or
// a line is seen. Every message handed on must lie within the framer's limit.
#include "../syslog-tls-framer.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   if (size < 1)
      return 0;
   size_t piece = data[0] % 32 + 1;
   data++;
   size--;
   SyslogTlsFramer framer(L"fuzz");
   auto onMessage = [](const char *message, size_t length)
   {
      if (length > SyslogTlsFramer::MAX_MESSAGE_SIZE)
         abort();
      volatile char last = (length > 0) ? message[length - 1] : 0;
      (void)last;
   };
   for (size_t pos = 0; pos < size; pos += piece)
   {
      if (!framer.feed(reinterpret_cast<const char *>(data) + pos, std::min(piece, size - pos), onMessage))
         break;
   }
   return 0;
}
