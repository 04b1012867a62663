// The mobile device listener and its session table: the "MOBILE" pool, the
// listener thread "MDevListener" and the 256 slots that give each session
// its identifier.
#include "ovcore-classes-mobilesession.h"
#include "ovcore-classes.h"
#include "ovcore-config.h"
#include "ovcore-configvars.h"

#include <ovlistener.h>
#include <ovlog.h>
#include <ovshutdown.h>
#include <ovthreadpool.h>
#include <ovtime.h>

ThreadPool *g_mobileThreadPool = nullptr;

static MobileDeviceSession *s_sessions[MAX_MOBILE_DEVICE_SESSIONS];
static RWLock s_sessionLock;

static int64_t (*s_clock)() = nullptr;

int64_t MobileSessionNowMs()
{
   return (s_clock != nullptr) ? s_clock() : GetMonotonicClockTime();
}

void SetMobileSessionClock(int64_t (*clock)())
{
   s_clock = clock;
}

void InitMobileDeviceSessions()
{
   s_sessionLock.writeLock();
   for (MobileDeviceSession *&slot : s_sessions)
      slot = nullptr;
   s_sessionLock.unlock();
   g_mobileThreadPool = ThreadPoolCreate(L"MOBILE", ConfigReadInt(L"ThreadPool.MobileDevices.BaseSize", 4),
                                         ConfigReadInt(L"ThreadPool.MobileDevices.MaxSize", 256));
}

// The lowest free slot becomes the session's identifier.
bool RegisterMobileDeviceSession(MobileDeviceSession *session)
{
   s_sessionLock.writeLock();
   bool registered = false;
   for (int i = 0; (i < MAX_MOBILE_DEVICE_SESSIONS) && !registered; i++)
   {
      if (s_sessions[i] == nullptr)
      {
         s_sessions[i] = session;
         session->setId(i);
         registered = true;
      }
   }
   s_sessionLock.unlock();
   return registered;
}

void UnregisterMobileDeviceSession(MobileDeviceSession *session)
{
   int32_t id = session->getId();
   if ((id < 0) || (id >= MAX_MOBILE_DEVICE_SESSIONS))
      return;
   s_sessionLock.writeLock();
   if (s_sessions[id] == session)
      s_sessions[id] = nullptr;
   s_sessionLock.unlock();
}

namespace
{
class MobileDeviceListener : public StreamSocketListener
{
 public:
   explicit MobileDeviceListener(uint16_t port) : StreamSocketListener(port, true, true) { setName(L"MobileDevices"); }

 protected:
   bool isStopRequested() override { return IsShutdownInProgress(); }
   ConnectionHookResult onNewConnection(SOCKET s, const InetAddress &peer) override;
};

ConnectionHookResult MobileDeviceListener::onNewConnection(SOCKET s, const InetAddress &peer)
{
   SetSocketNonBlocking(s);
   auto session = new MobileDeviceSession(s, peer);
   if (RegisterMobileDeviceSession(session))
   {
      session->run();
   }
   else
   {
      ovlog_write(OVLOG_WARNING, L"Too many mobile device sessions open - unable to accept new client connection");
      delete session;
   }
   return ConnectionHookResult::KeepListening;
}
} // namespace

static void MobileDeviceListenerThread()
{
   ThreadSetName("MDevListener");
   MobileDeviceListener listener(static_cast<uint16_t>(ConfigReadInt(L"MobileDeviceListenerPort", 4747)));
   listener.setListenAddress(g_szListenAddress);
   if (!listener.initialize())
      return;
   listener.mainLoop();
   listener.shutdown();
}

THREAD StartMobileDeviceListener()
{
   return ThreadCreateEx(MobileDeviceListenerThread);
}

void ForEachMobileDeviceSession(const std::function<void(const MobileDeviceSession &)> &visit)
{
   s_sessionLock.readLock();
   for (MobileDeviceSession *session : s_sessions)
   {
      if (session != nullptr)
         visit(*session);
   }
   s_sessionLock.unlock();
}
