// Message receiver on a plain connected socket.
#include "ovcp-receiver.h"
#include "ovsocket.h"

#include <cerrno>
#include <sys/socket.h>

SocketMessageReceiver::SocketMessageReceiver(int socket, size_t initialSize, size_t maxSize)
    : AbstractMessageReceiver(initialSize, maxSize), m_socket(socket)
{
}

size_t SocketMessageReceiver::readBytes(uint8_t *buffer, size_t size, uint32_t timeout, MessageReceiverResult *result)
{
   int64_t start = monotonicMs();
   while (true)
   {
      // Non-blocking, so a readiness that vanished before the read cannot
      // block past the time-out.
      ssize_t n = RecvEx(m_socket, buffer, size, MSG_DONTWAIT, remainingTime(timeout, start));
      if (n > 0)
         return static_cast<size_t>(n);
      if (n == RECV_TIMEOUT)
      {
         *result = MSGRECV_TIMEOUT;
         return 0;
      }
      if (n == 0 || errno == ECONNRESET)
      {
         *result = MSGRECV_CLOSED;
         return 0;
      }
      if (errno != EAGAIN && errno != EWOULDBLOCK)
      {
         *result = MSGRECV_COMM_FAILURE;
         return 0;
      }
      // Wait again for a vanished readiness, but never loop on a zero timeout.
      if (timeout == 0)
      {
         *result = MSGRECV_TIMEOUT;
         return 0;
      }
   }
}
