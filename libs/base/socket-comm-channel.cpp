// Byte channel over a connected socket, waiting in the background on a
// shared poller.
#include "ovcommchannel.h"
#include <cerrno>

SocketCommChannel::SocketCommChannel(SOCKET s, BackgroundSocketPollerHandle *poller, bool ownsSocket)
    : m_socket(s), m_poller(poller), m_ownsSocket(ownsSocket), m_closed(false)
{
}

SocketCommChannel::~SocketCommChannel()
{
   close();
}

ssize_t SocketCommChannel::send(const void *data, size_t size, Mutex *mutex)
{
   if (m_closed)
      return -1;
   return SendEx(m_socket, data, size, 0, mutex);
}

ssize_t SocketCommChannel::recv(void *buffer, size_t size, uint32_t timeoutMs)
{
   if (m_closed)
      return 0;
   if (timeoutMs != 0)
      return RecvEx(m_socket, buffer, size, 0, timeoutMs);
   while (true)
   {
      ssize_t rc = ::recv(m_socket, buffer, size, MSG_DONTWAIT);
      if ((rc >= 0) || (errno != EINTR))
         return ((rc < 0) && ((errno == EAGAIN) || (errno == EWOULDBLOCK))) ? RECV_WOULD_BLOCK : rc;
   }
}

int SocketCommChannel::poll(uint32_t timeoutMs, bool write)
{
   if (m_closed)
      return -1;
   bool ready = write ? SocketCanWrite(m_socket, timeoutMs) : SocketCanRead(m_socket, timeoutMs);
   if (ready)
      return 1;
   return (errno == ETIMEDOUT) ? 0 : -1;
}

// After close the number may already name another socket of the process,
// so a late shutdown (an owner's destructor, say) must not reach it.
int SocketCommChannel::shutdown()
{
   std::lock_guard<std::mutex> lock(m_descriptorLock);
   if (m_closed)
      return -1;
   return ::shutdown(m_socket, SHUT_RDWR);
}

void SocketCommChannel::close()
{
   if (m_closed.exchange(true))
      return;
   if (m_poller != nullptr)
   {
      // Pending waits must end before the descriptor can be reused by another socket.
      m_poller->poller.cancel(m_socket);
      m_poller->usageCount--;
   }
   if (m_ownsSocket)
   {
      std::lock_guard<std::mutex> lock(m_descriptorLock);
      closesocket(m_socket);
   }
}

void SocketCommChannel::backgroundPoll(uint32_t timeoutMs, PollCallback callback, void *context)
{
   if (m_closed || (m_poller == nullptr))
   {
      callback(m_closed ? BackgroundSocketPollResult::CANCELLED : BackgroundSocketPollResult::FAILURE, this, context);
      return;
   }
   m_poller->poller.poll(m_socket, timeoutMs,
                         [this, callback, context](BackgroundSocketPollResult r, SOCKET) { callback(r, this, context); });
}
