// The UDP syslog receiver: one datagram, one record on the processing queue.
// A wake-up reads every datagram waiting, up to a batch, in one call, and
// the sockets get a large receive buffer, so that a burst waits in the
// kernel while the processor catches up instead of being dropped.
#include "syslog-receiver.h"

#include <ovcore-kernel-config.h>
#include <ovcore-kernel-configvars.h>

#include <ovlistener.h>
#include <ovlog.h>
#include <ovthread.h>

#include <sys/socket.h>

#include <cerrno>
#include <vector>

static const uint16_t DEFAULT_PORT = 514;
static const size_t MAX_DATAGRAM_SIZE = 8192;
static const unsigned int DATAGRAMS_PER_READ = 64;
static const int SOCKET_RECEIVE_BUFFER_SIZE = 4 * 1024 * 1024;
static const uint32_t READ_ERROR_PAUSE_MS = 100;

static std::atomic<uint16_t> s_listeningPort{0};

namespace
{
class SyslogListener : public GenericSocketListener
{
 public:
   SyslogListener(uint16_t port, SyslogQueue *queue, const std::atomic<bool> *stop)
       : GenericSocketListener(port, true, true), m_queue(queue), m_stop(stop), m_buffer(DATAGRAMS_PER_READ * MAX_DATAGRAM_SIZE),
         m_vectors(DATAGRAMS_PER_READ), m_senders(DATAGRAMS_PER_READ), m_headers(DATAGRAMS_PER_READ)
   {
      setName(L"Syslog");
      setListenAddress(g_szListenAddress);
      setReceiveBufferSize(SOCKET_RECEIVE_BUFFER_SIZE);
      for (unsigned int i = 0; i < DATAGRAMS_PER_READ; i++)
      {
         m_vectors[i] = {&m_buffer[i * MAX_DATAGRAM_SIZE], MAX_DATAGRAM_SIZE};
         m_headers[i].msg_hdr.msg_iov = &m_vectors[i];
         m_headers[i].msg_hdr.msg_iovlen = 1;
         m_headers[i].msg_hdr.msg_name = &m_senders[i].sa;
      }
   }

 protected:
   bool isStopRequested() override { return *m_stop; }
   void onDatagramReady(SOCKET s) override
   {
      for (mmsghdr &header : m_headers)
         header.msg_hdr.msg_namelen = sizeof(SockAddrBuffer);
      int count = recvmmsg(s, m_headers.data(), DATAGRAMS_PER_READ, MSG_DONTWAIT, nullptr);
      if (count < 0)
      {
         // Another wake-up may have read what this one was woken for.
         if ((errno != EAGAIN) && (errno != EWOULDBLOCK) && (errno != EINTR))
            ThreadSleepMs(READ_ERROR_PAUSE_MS);
         return;
      }
      time_t now = time(nullptr);
      for (int i = 0; i < count; i++)
      {
         // An empty datagram carries no message; reading on costs nothing.
         if (m_headers[i].msg_len == 0)
            continue;
         m_queue->put(new SyslogMessage(InetAddress::createFromSockaddr(&m_senders[i].sa), now, 0, 0, &m_buffer[i * MAX_DATAGRAM_SIZE],
                                        m_headers[i].msg_len));
      }
   }

 private:
   SyslogQueue *m_queue;
   const std::atomic<bool> *m_stop;
   std::vector<char> m_buffer;
   std::vector<iovec> m_vectors;
   std::vector<SockAddrBuffer> m_senders;
   std::vector<mmsghdr> m_headers;
};
} // namespace

uint16_t SyslogListenPort()
{
   int port = ConfigReadInt(L"Syslog.ListenPort", DEFAULT_PORT);
   if ((port >= 1) && (port <= 65535))
      return static_cast<uint16_t>(port);
   ovlog_debug_tag(SYSLOG_DEBUG_TAG, 2, L"Invalid syslog listen port number %d, using default", port);
   return DEFAULT_PORT;
}

void SyslogReceiver(SyslogQueue *queue, const std::atomic<bool> *stop)
{
   ThreadSetName("SyslogReceiver");
   SyslogListener listener(SyslogListenPort(), queue, stop);
   if (!listener.initialize())
   {
      ovlog_debug_tag(SYSLOG_DEBUG_TAG, 1, L"Syslog receiver aborted - cannot bind at least one socket");
      return;
   }
   ovlog_debug_tag(SYSLOG_DEBUG_TAG, 1, L"Syslog receiver thread started");
   s_listeningPort = listener.getBoundPort();
   listener.mainLoop();
   s_listeningPort = 0;
   ovlog_debug_tag(SYSLOG_DEBUG_TAG, 1, L"Syslog receiver thread stopped");
}

uint16_t SyslogListeningPort()
{
   return s_listeningPort;
}
