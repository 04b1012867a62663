// Socket helpers: whole sends, bounded receives, readiness waits,
// receive buffers and connects with a time-out.
#include "ovsocket.h"
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>

// Milliseconds left of a time-out that started at the given moment; INFINITE stays infinite.
class Deadline
{
   std::chrono::steady_clock::time_point m_end;
   bool m_infinite;

 public:
   explicit Deadline(uint32_t timeoutMs)
       : m_end(std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs)), m_infinite(timeoutMs == INFINITE)
   {
   }

   int remaining() const
   {
      if (m_infinite)
         return -1;
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_end - std::chrono::steady_clock::now()).count();
      return (left > 0) ? static_cast<int>(left) : 0;
   }
};

// Waits for the events; signals interrupting the wait do not shorten it.
static bool WaitForEvents(SOCKET s, short events, uint32_t timeoutMs)
{
   Deadline deadline(timeoutMs);
   while (true)
   {
      struct pollfd pfd = {s, events, 0};
      int rc = poll(&pfd, 1, deadline.remaining());
      if (rc > 0)
         return true;
      if (rc == 0)
      {
         errno = ETIMEDOUT;
         return false;
      }
      if (errno != EINTR)
         return false;
   }
}

bool SocketCanRead(SOCKET s, uint32_t timeoutMs)
{
   return WaitForEvents(s, POLLIN, timeoutMs);
}

bool SocketCanWrite(SOCKET s, uint32_t timeoutMs)
{
   return WaitForEvents(s, POLLOUT, timeoutMs);
}

static ssize_t SendAll(SOCKET s, const uint8_t *data, size_t length, int flags, uint32_t timeoutMs)
{
   Deadline deadline(timeoutMs);
   size_t sent = 0;
   while (sent < length)
   {
      ssize_t rc = send(s, data + sent, length - sent, flags | MSG_NOSIGNAL | MSG_DONTWAIT);
      if (rc > 0)
      {
         sent += static_cast<size_t>(rc);
         continue;
      }
      if ((rc < 0) && (errno == EINTR))
         continue;
      if ((rc < 0) && (errno != EAGAIN) && (errno != EWOULDBLOCK))
         return -1;
      int left = deadline.remaining();
      if ((left == 0) || !WaitForEvents(s, POLLOUT, (left < 0) ? INFINITE : static_cast<uint32_t>(left)))
         return -1;
   }
   return static_cast<ssize_t>(length);
}

ssize_t SendEx(SOCKET s, const void *data, size_t length, int flags, Mutex *mutex, uint32_t timeoutMs)
{
   if (mutex != nullptr)
      mutex->lock();
   ssize_t rc = SendAll(s, static_cast<const uint8_t *>(data), length, flags, timeoutMs);
   if (mutex != nullptr)
      mutex->unlock();
   return rc;
}

ssize_t RecvEx(SOCKET s, void *buffer, size_t size, int flags, uint32_t timeoutMs)
{
   if (!SocketCanRead(s, timeoutMs))
      return (errno == ETIMEDOUT) ? RECV_TIMEOUT : -1;
   while (true)
   {
      ssize_t rc = recv(s, buffer, size, flags);
      if ((rc >= 0) || (errno != EINTR))
         return rc;
   }
}

static bool SetFlag(SOCKET s, int flag, bool on)
{
   int flags = fcntl(s, F_GETFL);
   if (flags == -1)
      return false;
   flags = on ? (flags | flag) : (flags & ~flag);
   return fcntl(s, F_SETFL, flags) != -1;
}

bool SetSocketNonBlocking(SOCKET s)
{
   return SetFlag(s, O_NONBLOCK, true);
}

bool SetSocketBlocking(SOCKET s)
{
   return SetFlag(s, O_NONBLOCK, false);
}

int SetSocketReceiveBuffer(SOCKET s, int bytes)
{
   if (setsockopt(s, SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof(bytes)) != 0)
      setsockopt(s, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof(bytes));
   int granted = -1;
   socklen_t length = sizeof(granted);
   return (getsockopt(s, SOL_SOCKET, SO_RCVBUF, &granted, &length) == 0) ? granted : -1;
}

static int FinishPendingConnect(SOCKET s, uint32_t timeoutMs)
{
   if (!WaitForEvents(s, POLLOUT, timeoutMs))
      return -1;
   int error = 0;
   socklen_t len = sizeof(error);
   if (getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &len) != 0)
      return -1;
   if (error != 0)
   {
      errno = error;
      return -1;
   }
   return 0;
}

int ConnectEx(SOCKET s, const struct sockaddr *addr, socklen_t addrLen, uint32_t timeoutMs)
{
   int savedFlags = fcntl(s, F_GETFL);
   if ((savedFlags == -1) || (fcntl(s, F_SETFL, savedFlags | O_NONBLOCK) == -1))
      return -1;

   int rc = connect(s, addr, addrLen);
   if ((rc != 0) && ((errno == EINPROGRESS) || (errno == EINTR)))
      rc = FinishPendingConnect(s, timeoutMs);

   int savedErrno = errno;
   fcntl(s, F_SETFL, savedFlags);
   errno = savedErrno;
   return rc;
}

static socklen_t SockAddrLength(const InetAddress &address)
{
   return (address.getFamily() == AF_INET) ? sizeof(struct sockaddr_in) : sizeof(struct sockaddr_in6);
}

SOCKET ConnectToHost(const InetAddress &address, uint16_t port, uint32_t timeoutMs)
{
   SockAddrBuffer sa;
   if (address.fillSockAddr(&sa, port) == nullptr)
   {
      errno = EAFNOSUPPORT;
      return INVALID_SOCKET;
   }
   SOCKET s = socket(address.getFamily(), SOCK_STREAM | SOCK_CLOEXEC, 0);
   if (s == INVALID_SOCKET)
      return INVALID_SOCKET;
   if (ConnectEx(s, &sa.sa, SockAddrLength(address), timeoutMs) != 0)
   {
      int savedErrno = errno;
      close(s);
      errno = savedErrno;
      return INVALID_SOCKET;
   }
   return s;
}

SOCKET ConnectToHostUDP(const InetAddress &address, uint16_t port)
{
   SockAddrBuffer sa;
   if (address.fillSockAddr(&sa, port) == nullptr)
   {
      errno = EAFNOSUPPORT;
      return INVALID_SOCKET;
   }
   SOCKET s = socket(address.getFamily(), SOCK_DGRAM | SOCK_CLOEXEC, 0);
   if (s == INVALID_SOCKET)
      return INVALID_SOCKET;
   if (connect(s, &sa.sa, SockAddrLength(address)) != 0)
   {
      int savedErrno = errno;
      close(s);
      errno = savedErrno;
      return INVALID_SOCKET;
   }
   return s;
}

wchar_t *GetLastSocketErrorText(wchar_t *buffer, size_t size)
{
   int error = errno;
   char text[256];
   const char *message = strerror_r(error, text, sizeof(text));
   swprintf(buffer, size, L"%d (%s)", error, message);
   return buffer;
}
