// The UDP syslog receiver: one datagram, one record on the processing queue.
// A wake-up reads every datagram waiting, up to a batch, in one call, and
// the sockets get a large receive buffer, so that a burst waits in the
// kernel while the processor catches up instead of being dropped.
#include "syslog-receiver.h"

#include <ovcore-kernel-config.h>
#include <ovcore-kernel-configvars.h>

#include <ovdatagram-reader.h>
#include <ovlistener.h>
#include <ovlog.h>
#include <ovthread.h>

static const uint16_t DEFAULT_PORT = 514;
static const size_t MAX_DATAGRAM_SIZE = 8192;
static const size_t DATAGRAMS_PER_READ = 64;
static const int SOCKET_RECEIVE_BUFFER_SIZE = 4 * 1024 * 1024;
static const uint32_t READ_ERROR_PAUSE_MS = 100;

static std::atomic<uint16_t> s_listeningPort{0};

namespace
{
class SyslogListener : public GenericSocketListener
{
 public:
   SyslogListener(uint16_t port, SyslogQueue *queue, const std::atomic<bool> *stop)
       : GenericSocketListener(port, true, true), m_queue(queue), m_stop(stop), m_reader(DATAGRAMS_PER_READ, MAX_DATAGRAM_SIZE)
   {
      setName(L"Syslog");
      setListenAddress(g_szListenAddress);
      setReceiveBufferSize(SOCKET_RECEIVE_BUFFER_SIZE);
   }

 protected:
   bool isStopRequested() override { return *m_stop; }
   void onDatagramReady(SOCKET s) override
   {
      int count = m_reader.read(s);
      if (count < 0)
      {
         ThreadSleepMs(READ_ERROR_PAUSE_MS);
         return;
      }
      time_t now = time(nullptr);
      for (int i = 0; i < count; i++)
      {
         // An empty datagram carries no message; reading on costs nothing.
         if (m_reader.length(i) == 0)
            continue;
         m_queue->put(new SyslogMessage(InetAddress::createFromSockaddr(&m_reader.sender(i).sa), now, 0, 0,
                                        reinterpret_cast<const char *>(m_reader.data(i)), m_reader.length(i)));
      }
   }

 private:
   SyslogQueue *m_queue;
   const std::atomic<bool> *m_stop;
   DatagramReader m_reader;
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
