// The terminals' listener (ntcb-listener.h).
#include "ntcb-listener.h"

#include "ntcb-registry.h"
#include "ntcb-session.h"

#include <ovcore-kernel-config.h>

#include <ovlistener.h>
#include <ovshutdown.h>
#include <ovthread.h>

#include <atomic>
#include <memory>

namespace
{
// Accepts terminal connections and hands each to the registry as a session. The three atomics are
// shared between the listener thread and its controllers: the port is set before the thread
// starts, the bound port is published while it listens, and the stop flag ends its loop.
std::atomic<uint16_t> s_port{2000};
std::atomic<uint16_t> s_boundPort{0};
std::atomic<bool> s_stopRequested{false};

class NtcbListener : public StreamSocketListener
{
 public:
   explicit NtcbListener(uint16_t port) : StreamSocketListener(port, true, true) {}

 protected:
   bool isStopRequested() override { return IsShutdownInProgress() || s_stopRequested; }

   ConnectionHookResult onNewConnection(SOCKET s, const InetAddress &peer) override
   {
      // Done before registration, which starts the session's read thread.
      SetSocketNonBlocking(s);
      // An unregistered session is dropped here, which closes its socket.
      RegisterNtcbSession(std::make_shared<NtcbDeviceSession>(s, peer));
      return ConnectionHookResult::KeepListening;
   }
};
} // namespace

void SetNtcbListenerConfiguration(uint16_t port)
{
   s_port = port;
   // Clears an earlier stop, which would otherwise end the next listener's loop.
   s_stopRequested = false;
}

void RunNtcbListener()
{
   ThreadSetName("NTCBListener");
   NtcbListener listener(s_port);
   listener.setName(L"NTCB");
   listener.setListenAddress(g_szListenAddress);
   if (listener.initialize())
   {
      // With a configured port of 0, the real port is known only after initialization.
      s_boundPort = listener.getBoundPort();
      listener.mainLoop();
      listener.shutdown();
   }
   s_boundPort = 0;
}

void StopNtcbListener()
{
   s_stopRequested = true;
}

uint16_t GetNtcbListenerPort()
{
   return s_boundPort;
}
