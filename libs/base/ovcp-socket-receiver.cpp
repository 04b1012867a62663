// Message receiver on a plain connected socket.
#include "ovcp-receiver.h"

#include <cerrno>
#include <poll.h>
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
      int ready = waitForSocket(m_socket, POLLIN, remainingTime(timeout, start));
      if (ready <= 0)
      {
         *result = (ready == 0) ? MSGRECV_TIMEOUT : MSGRECV_COMM_FAILURE;
         return 0;
      }
      ssize_t n = recv(m_socket, buffer, size, MSG_DONTWAIT);
      if (n > 0)
         return static_cast<size_t>(n);
      if (n == 0)
      {
         *result = MSGRECV_CLOSED;
         return 0;
      }
      if (errno == ECONNRESET)
      {
         *result = MSGRECV_CLOSED;
         return 0;
      }
      if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)
      {
         *result = MSGRECV_COMM_FAILURE;
         return 0;
      }
      // A readiness that vanished before recv: wait again, but never loop
      // on a zero timeout.
      if (timeout == 0)
      {
         *result = MSGRECV_TIMEOUT;
         return 0;
      }
   }
}
