// Feeds arbitrary client bytes to the web API's WebSocket frame reader on
// one end of a socket pair, until it ends the connection. Every message it
// hands out stays within the limit and is text, binary or the client's
// close, and all it hands out together is no more than the client sent.
#include "../../../libs/base/tls/include/ovwebsocket-frame.h"

#include <ovcore-sessions-webapi.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

namespace
{
constexpr size_t MAX_MESSAGE_SIZE = 2048;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   int pair[2];
   if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0)
      abort();
   // Room for the input and for every answer the reader writes back.
   int room = 1 << 20;
   setsockopt(pair[0], SOL_SOCKET, SO_SNDBUF, &room, sizeof(room));
   setsockopt(pair[1], SOL_SOCKET, SO_SNDBUF, &room, sizeof(room));
   if ((size > 0) && (write(pair[0], data, size) != static_cast<ssize_t>(size)))
      abort();
   shutdown(pair[0], SHUT_WR);

   size_t handedOut = 0;
   while (true)
   {
      ByteStream payload;
      uint8_t frameType = 0;
      if (!ReadWebsocketFrame(pair[1], &payload, &frameType, 1000, MAX_MESSAGE_SIZE))
         break;
      if ((payload.size() > MAX_MESSAGE_SIZE) ||
          ((frameType != WS_OPCODE_TEXT) && (frameType != WS_OPCODE_BINARY) && (frameType != WS_OPCODE_CLOSE)))
         abort();
      handedOut += payload.size();
      if (frameType == WS_OPCODE_CLOSE)
         break;
   }
   if (handedOut > size)
      abort();
   close(pair[0]);
   close(pair[1]);
   return 0;
}
