// The mobile device listener and its session table: the "MOBILE" pool, the
// listener thread "MDevListener" and the 256 slots that give each session
// its identifier.
#include "ovcore-classes-mobilesession.h"
#include "ovcore-classes.h"
#include "ovcore-kernel-config.h"
#include "ovcore-kernel-configvars.h"

#include <ovlistener.h>
#include <ovlog-throttle.h>
#include <ovlog.h>
#include <ovshutdown.h>
#include <ovthreadpool.h>
#include <ovtime.h>

#include <atomic>

ThreadPool *g_mobileThreadPool = nullptr;

// While every slot is taken a flood of connections would write a line for
// each; one line a minute, with the count, tells as much.
static const int64_t REFUSAL_REPORT_INTERVAL_MS = 60000;

static std::shared_ptr<MobileDeviceSession> s_sessions[MAX_MOBILE_DEVICE_SESSIONS];
static RWLock s_sessionLock;
static std::atomic<uint16_t> s_listeningPort{0};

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
   for (std::shared_ptr<MobileDeviceSession> &slot : s_sessions)
      slot.reset();
   s_sessionLock.unlock();
   g_mobileThreadPool = ThreadPoolCreate(L"MOBILE", ConfigReadInt(L"ThreadPool.MobileDevices.BaseSize", 4),
                                         ConfigReadInt(L"ThreadPool.MobileDevices.MaxSize", 256));
}

// The lowest free slot becomes the session's identifier.
bool RegisterMobileDeviceSession(const std::shared_ptr<MobileDeviceSession> &session)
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
   if (s_sessions[id].get() == session)
      s_sessions[id].reset();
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

 private:
   void reportRefusal();

   // Only the listener's thread reports, so it needs no lock.
   LogThrottle m_refusalLog{REFUSAL_REPORT_INTERVAL_MS};
};

// The session clock spaces the lines, so a test can let a minute pass.
void MobileDeviceListener::reportRefusal()
{
   uint64_t count = m_refusalLog.occurred(MobileSessionNowMs());
   if (count == 1)
      ovlog_write_tag(OVLOG_WARNING, MOBILE_SESSION_DEBUG_TAG,
                      L"Too many mobile device sessions open - unable to accept new client connection");
   else if (count > 1)
      ovlog_write_tag(OVLOG_WARNING, MOBILE_SESSION_DEBUG_TAG,
                      L"Too many mobile device sessions open - unable to accept new client connection (%llu connections refused since "
                      L"the previous message)",
                      static_cast<unsigned long long>(count));
}

ConnectionHookResult MobileDeviceListener::onNewConnection(SOCKET s, const InetAddress &peer)
{
   SetSocketNonBlocking(s);
   auto session = std::make_shared<MobileDeviceSession>(s, peer);
   if (RegisterMobileDeviceSession(session))
      session->run();
   else
      reportRefusal();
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
   s_listeningPort = listener.getBoundPort();
   listener.mainLoop();
   s_listeningPort = 0;
   listener.shutdown();
}

THREAD StartMobileDeviceListener()
{
   return ThreadCreateEx(MobileDeviceListenerThread);
}

uint16_t MobileDeviceListeningPort()
{
   return s_listeningPort;
}

std::vector<std::shared_ptr<MobileDeviceSession>> GetMobileDeviceSessions()
{
   std::vector<std::shared_ptr<MobileDeviceSession>> sessions;
   s_sessionLock.readLock();
   for (const std::shared_ptr<MobileDeviceSession> &session : s_sessions)
   {
      if (session != nullptr)
         sessions.push_back(session);
   }
   s_sessionLock.unlock();
   return sessions;
}
