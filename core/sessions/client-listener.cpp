// The client listener ("ClientListener"): accepts management clients on
// "Client.ListenerPort", registers a session for each on a shared poller,
// and at shutdown ends the sessions still open and waits until all are gone.
// Refused connections reach the log at a bounded rate, with their count.
#include "client-listener.h"
#include "refused-connection-log.h"
#include "session-registry.h"

#include "ovcore-kernel-config.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-kernel-ha.h"
#include "ovcore-sessions-count.h"

#include <ovlistener.h>
#include <ovlog.h>
#include <ovshutdown.h>
#include <ovsrvflags.h>
#include <ovthread.h>

#include <atomic>
#include <netinet/tcp.h>

static const uint32_t DRAIN_CHECK_INTERVAL_MS = 100;
static const uint32_t STARTUP_CHECK_INTERVAL_MS = 100;

static const time_t REFUSAL_LOG_INTERVAL_SECONDS = 60;

static std::atomic<uint16_t> s_listenerPort{0};
static RefusedConnectionLog s_refusals(REFUSAL_LOG_INTERVAL_SECONDS);

class ClientListener : public StreamSocketListener
{
 public:
   explicit ClientListener(uint16_t port) : StreamSocketListener(port, true, true) { setName(L"Clients"); }

 protected:
   // Tested at least once a second, which is also when a count of refusals
   // held back gets its line.
   bool isStopRequested() override
   {
      ReportHeldBackClientRefusals(time(nullptr));
      return IsShutdownInProgress();
   }
   ConnectionHookResult onNewConnection(SOCKET s, const InetAddress &peer) override;
};

void ReportHeldBackClientRefusals(time_t now)
{
   uint32_t count = s_refusals.takeHeldBack(now);
   if (count > 0)
      ovlog_write_tag(OVLOG_WARNING, CLIENT_SESSION_DEBUG_TAG, L"%u more client connections refused since the last report", count);
}

static void LogRefusal(SessionAdmission refusal, const InetAddress &peer)
{
   time_t now = time(nullptr);
   if (s_refusals.admit(now))
   {
      if (refusal == SessionAdmission::RegistryFull)
         ovlog_write_tag(OVLOG_WARNING, CLIENT_SESSION_DEBUG_TAG, L"Too many client sessions open - unable to accept new client connection");
      else if (refusal == SessionAdmission::PreLoginShareFull)
         ovlog_write_tag(OVLOG_WARNING, CLIENT_SESSION_DEBUG_TAG,
                         L"Too many client sessions not logged in - unable to accept new client connection from %ls",
                         peer.toString().cstr());
      else
         ovlog_write_tag(OVLOG_WARNING, CLIENT_SESSION_DEBUG_TAG,
                         L"Too many client sessions not logged in from %ls - unable to accept new client connection",
                         peer.toString().cstr());
   }
   ReportHeldBackClientRefusals(now);
}

// A refused client is closed at once and told nothing. Requests answer with
// a reply and often a second message behind it (a history stream, a file's
// data); held back for the reply's acknowledgement, which the client delays
// while it waits for the rest, a small second message would take tens of
// milliseconds, so nothing waits to be coalesced.
ConnectionHookResult ClientListener::onNewConnection(SOCKET s, const InetAddress &peer)
{
   SetSocketNonBlocking(s);
   int noDelay = 1;
   setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof(noDelay));
   auto *session = new ClientSession(s, peer);
   SessionAdmission admission = RegisterConnectedClientSession(session);
   if (admission != SessionAdmission::Admitted)
   {
      LogRefusal(admission, peer);
      delete session;
      return ConnectionHookResult::KeepListening;
   }
   ovlog_debug_tag(CLIENT_SESSION_DEBUG_TAG, 3, L"Client session with ID %d registered", session->getId());
   if (!session->start())
   {
      ovlog_write_tag(OVLOG_ERROR, CLIENT_SESSION_DEBUG_TAG, L"Cannot start client session");
      UnregisterClientSession(session->getId());
      delete session;
   }
   return ConnectionHookResult::KeepListening;
}

// Start-up may fail and never complete, so the wait also ends at shutdown.
static void WaitForStartupCompletion()
{
   while (!IsServerFlagSet(AF_SERVER_INITIALIZED) && !SleepAndCheckForShutdownEx(STARTUP_CHECK_INTERVAL_MS))
      ;
}

// The sessions unregister themselves as they end, so the count is read
// without holding the registry.
static void DrainClientSessions()
{
   ovlog_debug_tag(CLIENT_SESSION_DEBUG_TAG, 3, L"Terminating client sessions that are still active...");
   ForEachRegisteredSession([](ClientSession *session) { session->terminate(); });
   while (GetSessionCount(true, true, CLIENT_TYPE_ANY, nullptr) > 0)
      ThreadSleepMs(DRAIN_CHECK_INTERVAL_MS);
   DestroyClientSessionPollers();
}

// In cluster mode a standby node accepts clients at once, so that they get
// its standby answer.
static void ClientListenerThread()
{
   ThreadSetName("ClientListener");
   ClientListener listener(static_cast<uint16_t>(ConfigReadULong(L"Client.ListenerPort", 4701)));
   listener.setListenAddress(g_szListenAddress);
   if (!listener.initialize())
      return;
   s_listenerPort = listener.getBoundPort();
   // Port 0 asks the system for one; the log tells clients which.
   ovlog_write_tag(OVLOG_INFO, CLIENT_SESSION_DEBUG_TAG, L"Client listener initialized on port %u", static_cast<unsigned int>(s_listenerPort));
   if (!HAIsClusterMode())
      WaitForStartupCompletion();
   listener.mainLoop();
   listener.shutdown();
   DrainClientSessions();
}

THREAD StartClientListener()
{
   return ThreadCreateEx(ClientListenerThread);
}

uint16_t GetClientListenerPort()
{
   return s_listenerPort;
}
