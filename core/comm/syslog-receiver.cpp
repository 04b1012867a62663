// The UDP syslog receiver: one datagram, one record on the processing queue.
#include "syslog-receiver.h"

#include <ovcore-config.h>
#include <ovcore-configvars.h>

#include <ovlistener.h>
#include <ovlog.h>
#include <ovthread.h>

#include <sys/socket.h>

static const uint16_t DEFAULT_PORT = 514;
static const size_t MAX_DATAGRAM_SIZE = 8192;

namespace
{
class SyslogListener : public GenericSocketListener
{
 public:
   SyslogListener(uint16_t port, SyslogQueue *queue, const std::atomic<bool> *stop)
       : GenericSocketListener(port, true, true), m_queue(queue), m_stop(stop)
   {
      setName(L"Syslog");
      setListenAddress(g_szListenAddress);
   }

 protected:
   bool isStopRequested() override { return *m_stop; }
   void onDatagramReady(SOCKET s) override
   {
      char buffer[MAX_DATAGRAM_SIZE];
      SockAddrBuffer sa;
      socklen_t length = sizeof(sa);
      ssize_t bytes = recvfrom(s, buffer, sizeof(buffer), 0, &sa.sa, &length);
      if (bytes <= 0)
      {
         ThreadSleepMs(100);
         return;
      }
      m_queue->put(new SyslogMessage(InetAddress::createFromSockaddr(&sa.sa), time(nullptr), 0, 0, buffer, static_cast<size_t>(bytes)));
   }

 private:
   SyslogQueue *m_queue;
   const std::atomic<bool> *m_stop;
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
   listener.mainLoop();
   ovlog_debug_tag(SYSLOG_DEBUG_TAG, 1, L"Syslog receiver thread stopped");
}
