// The registry of terminal sessions, their identifier pool and the module's
// life cycle (ntcb-registry.h).
#include "ntcb-log-tags.h"
#include "ntcb-registry.h"

#include "ntcb-listener.h"
#include "ntcb-session.h"

#include <ovconfig.h>
#include <ovlog.h>
#include <ovmutex.h>
#include <ovshutdown.h>
#include <ovsrvconsole.h>
#include <ovthread.h>
#include <ovtime.h>
#include <ovwaiting-admission.h>

#include <atomic>
#include <map>
#include <vector>

namespace
{
// Read threads end at their next read once disconnected; this only bounds a
// thread stuck elsewhere.
constexpr int64_t SHUTDOWN_WAIT_MS = 10000;

constexpr uint32_t DEFAULT_PRE_HANDSHAKE_SESSIONS_PER_ADDRESS = 16;

WritePreferringRWLock s_lock;
std::map<int32_t, std::shared_ptr<NtcbDeviceSession>> s_sessions;
// A stack: the identifier returned last is handed out first.
std::vector<int32_t> s_freeIds;
size_t s_position = 0;
uint32_t s_preHandshakePerAddress = DEFAULT_PRE_HANDSHAKE_SESSIONS_PER_ADDRESS;
// A session closed for a newcomer leaves the registry at once, its read
// thread a moment later: the shutdown waits for the threads.
std::atomic<size_t> s_readThreads{0};
THREAD s_listenerThread = INVALID_THREAD_HANDLE;

// Under the write lock. After shutdown the pool is gone and a late thread
// returns nothing.
void ReleaseSession(int32_t id)
{
   s_sessions.erase(id);
   if (s_position > 0)
      s_freeIds[--s_position] = id;
}

// After the write lock, which a log line or a close must not be made
// under: the session has left the registry already, and its own read
// thread ends at its next read and finds its identifier no longer its own.
void CloseDisplacedSession(const std::shared_ptr<NtcbDeviceSession> &session, int64_t waitedMs)
{
   ovlog_debug_tag(NTCB_MODULE_TAG, 4,
                   L"Device session with ID %d closed: %lld ms without a handshake, its place taken by a new connection", session->getId(),
                   static_cast<long long>(waitedMs));
   session->disconnect();
}

// Under the write lock. Sessions without a device may take every
// identifier that bound sessions leave; the one a newcomer displaces
// leaves the registry here and is given back to be closed after the lock.
WaitingAdmission AdmitNewSession(const InetAddress &peer, std::shared_ptr<NtcbDeviceSession> *displaced, int64_t *waitedMs)
{
   std::vector<std::shared_ptr<NtcbDeviceSession>> sessions;
   std::vector<WaitingConnection> waiting;
   for (const auto &[id, session] : s_sessions)
   {
      if (session->hasDevice())
         continue;
      sessions.push_back(session);
      waiting.push_back({session->getPeerAddress(), session->getConnectedAt()});
   }
   size_t places = waiting.size() + (s_freeIds.size() - s_position);
   int64_t now = GetMonotonicClockTime();
   WaitingAdmissionDecision decision =
       AdmitWaitingConnection(waiting, peer, {places, s_preHandshakePerAddress, DEFAULT_WAITING_GRACE_MS}, now);
   if (decision.displaced.has_value())
   {
      *displaced = sessions[*decision.displaced];
      *waitedMs = now - waiting[*decision.displaced].since;
      ReleaseSession((*displaced)->getId());
   }
   return decision.outcome;
}

// The sessions, copied under the read lock: a console's line and a close
// are made after it.
std::map<int32_t, std::shared_ptr<NtcbDeviceSession>> Snapshot()
{
   s_lock.readLock();
   std::map<int32_t, std::shared_ptr<NtcbDeviceSession>> sessions = s_sessions;
   s_lock.unlock();
   return sessions;
}

void LogRefusal(WaitingAdmission refusal, const InetAddress &peer)
{
   if (refusal == WaitingAdmission::AddressGroupFull)
      ovlog_write_tag(OVLOG_WARNING, NTCB_MODULE_TAG,
                      L"Too many device sessions without handshake from %ls - unable to accept new device connection",
                      peer.toString().cstr());
   else
      ovlog_write_tag(OVLOG_WARNING, NTCB_MODULE_TAG, L"Too many device sessions open - unable to accept new device connection");
}

void StartReadThread(const std::shared_ptr<NtcbDeviceSession> &session)
{
   s_readThreads++;
   if (ThreadCreate(
           [session]
           {
              session->readLoop();
              s_readThreads--;
           }))
      return;
   s_readThreads--;
   UnregisterNtcbSession(*session);
   ovlog_write_tag(OVLOG_ERROR, NTCB_MODULE_TAG, L"Cannot create device session service thread");
}
} // namespace

bool InitNtcbModule(Config *config)
{
   SetNtcbListenerConfiguration(static_cast<uint16_t>(config->getValueAsInt(L"/NTCB/ListenerPort", 2000)));
   int32_t limit = config->getValueAsInt(L"/NTCB/MaxDeviceSessions", 256);
   s_preHandshakePerAddress =
       config->getValueAsUInt(L"/NTCB/MaxPreHandshakeSessionsPerAddress", DEFAULT_PRE_HANDSHAKE_SESSIONS_PER_ADDRESS);
   s_lock.writeLock();
   s_freeIds.clear();
   for (int32_t id = 0; id < limit; id++)
      s_freeIds.push_back(id);
   s_position = 0;
   s_lock.unlock();
   return true;
}

void StartNtcbListener()
{
   ovlog_debug_tag(NTCB_MODULE_TAG, 2, L"Starting NTCB listener");
   s_listenerThread = ThreadCreateEx(RunNtcbListener);
}

bool RegisterNtcbSession(const std::shared_ptr<NtcbDeviceSession> &session)
{
   std::shared_ptr<NtcbDeviceSession> displaced;
   int64_t waitedMs = 0;
   s_lock.writeLock();
   WaitingAdmission admission = AdmitNewSession(session->getPeerAddress(), &displaced, &waitedMs);
   if (admission != WaitingAdmission::Admitted)
   {
      s_lock.unlock();
      LogRefusal(admission, session->getPeerAddress());
      return false;
   }
   int32_t id = s_freeIds[s_position++];
   session->setId(id);
   s_sessions[id] = session;
   s_lock.unlock();
   if (displaced != nullptr)
      CloseDisplacedSession(displaced, waitedMs);
   ovlog_debug_tag(NTCB_MODULE_TAG, 3, L"Device session with ID %d registered", id);
   StartReadThread(session);
   return true;
}

void UnregisterNtcbSession(const NtcbDeviceSession &session)
{
   int32_t id = session.getId();
   s_lock.writeLock();
   // A session closed for a newcomer has given its identifier up already,
   // perhaps to the newcomer, whose line it would take.
   auto entry = s_sessions.find(id);
   bool another = (entry != s_sessions.end()) && (entry->second.get() != &session);
   if ((entry != s_sessions.end()) && !another)
      ReleaseSession(id);
   s_lock.unlock();
   if (!another)
      ovlog_debug_tag(NTCB_MODULE_TAG, 3, L"Device session with ID %d unregistered", id);
}

void PrintNtcbSessions(ServerConsole *console)
{
   console->printf(L" ID  | Address         | Device\n");
   console->printf(L"-----+-----------------+-----------------------------------------------\n");
   for (const auto &[id, session] : Snapshot())
   {
      wchar_t address[64];
      console->printf(L" %3d | %-15ls | %ls\n", id, session->getPeerAddress().toString(address), session->getDeviceName().c_str());
   }
}

void ShutdownNtcbModule()
{
   ovlog_debug_tag(NTCB_MODULE_TAG, 2, L"Waiting for NTCB listener thread to stop");
   StopNtcbListener();
   if (s_listenerThread != INVALID_THREAD_HANDLE)
   {
      ThreadJoin(s_listenerThread);
      s_listenerThread = INVALID_THREAD_HANDLE;
   }
   ovlog_debug_tag(NTCB_MODULE_TAG, 2, L"Terminating active NTCB sessions");
   for (const auto &[id, session] : Snapshot())
      session->disconnect();
   int64_t deadline = GetMonotonicClockTime() + SHUTDOWN_WAIT_MS;
   size_t open;
   while ((open = s_readThreads.load()) > 0 && GetMonotonicClockTime() < deadline)
      ThreadSleepMs(50);
   if (open > 0)
      ovlog_write_tag(OVLOG_WARNING, NTCB_MODULE_TAG, L"%d NTCB device sessions did not stop in time", static_cast<int>(open));
   s_lock.writeLock();
   s_freeIds.clear();
   s_position = 0;
   s_lock.unlock();
   ovlog_debug_tag(NTCB_MODULE_TAG, 2, L"NTCB module shutdown completed");
}
