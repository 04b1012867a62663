// The session registry: every registered session under a small identifier
// taken from a pool of "MaxClientSessions" of them, reused last freed first,
// and the shared pollers that watch the sessions' sockets. Connections that
// have not logged in yet hold at most their share of the identifiers, and
// one address group at most a few of those; a newcomer to a full share
// takes a place from the address group holding the most
// (ovwaiting-admission.h), so that connections from some addresses, idle
// or reopened as fast as they like, cannot keep everyone else from logging
// in.
//
// The registry's lock guards its tables and nothing else: a log line, a
// send or a close may reach the console writer, which enumerates the
// sessions, so none happens under it. The sessions an action needs are
// pinned under the lock and acted on after it; a pinned session is not
// unregistered, and so not deleted, until it is released.
#include "session-registry.h"
#include "client-manager.h"

#include "ovcore-kernel-config.h"
#include "ovcore-kernel-configvars.h"

#include <ovlog.h>
#include <ovmutex.h>
#include <ovsockpoll.h>
#include <ovthread.h>
#include <ovtime.h>
#include <ovwaiting-admission.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <unordered_map>
#include <vector>

// One poll() watches at most 64 descriptors well; the poller's own wake-up
// descriptor takes one of them.
static const uint32_t MAX_SESSIONS_PER_POLLER = 63;
static const uint32_t DEFAULT_PRE_LOGIN_SHARE = 75;
static const uint32_t DEFAULT_PRE_LOGIN_SESSIONS_PER_ADDRESS = 16;

// A session and the count of actions that found it in the registry and
// have not finished with it.
struct RegisteredSession
{
   ClientSession *session;
   std::atomic<int32_t> pins{0};
   explicit RegisteredSession(ClientSession *s) : session(s) {}
};

static RWLock s_registryLock;
static std::unordered_map<session_id_t, std::unique_ptr<RegisteredSession>> s_sessions;
static std::vector<session_id_t> s_identifierPool;
static size_t s_idsInUse = 0;
static uint32_t s_maxSessionsPerPoller = MAX_SESSIONS_PER_POLLER;
static uint32_t s_preLoginShare = DEFAULT_PRE_LOGIN_SHARE;
static uint32_t s_preLoginSessionsPerAddress = DEFAULT_PRE_LOGIN_SESSIONS_PER_ADDRESS;
static int64_t s_loginTimeoutMs = 120000;
static std::atomic<int64_t> s_preLoginGraceMs{DEFAULT_WAITING_GRACE_MS};
// Changed under the writer lock. Every object change enumerates the
// sessions, and with none registered it need not take the lock: an
// enumeration that reads zero is one that ran before the registration.
static std::atomic<size_t> s_sessionCount{0};
// Apart from the registry's lock: a new poller that cannot start logs why.
static FastMutex s_pollersLock;
static SocketPollerList s_pollers;

// Sessions found under the lock, released by the destructor.
class PinnedSessions
{
   std::vector<RegisteredSession *> m_entries;

 public:
   PinnedSessions() = default;
   PinnedSessions(const PinnedSessions &) = delete;
   PinnedSessions &operator=(const PinnedSessions &) = delete;
   ~PinnedSessions()
   {
      for (RegisteredSession *entry : m_entries)
         entry->pins.fetch_sub(1, std::memory_order_release);
   }
   // Caller holds the registry's lock.
   void add(RegisteredSession *entry)
   {
      entry->pins.fetch_add(1, std::memory_order_relaxed);
      m_entries.push_back(entry);
   }
   void reserve(size_t count) { m_entries.reserve(count); }
   template <typename Action> void forEach(const Action &action) const
   {
      for (RegisteredSession *entry : m_entries)
         action(entry->session);
   }
};

static void FillIdentifierPool()
{
   uint32_t limit = (g_maxClientSessions > 0) ? g_maxClientSessions : 256;
   s_identifierPool.resize(limit);
   for (uint32_t i = 0; i < limit; i++)
      s_identifierPool[i] = static_cast<session_id_t>(i);
   s_idsInUse = 0;
}

// The settings are read before the lock, as a read may log.
void InitClientSessionRegistry()
{
   uint32_t maxSessionsPerPoller = std::min(ConfigReadULong(L"ClientConnector.MaxSessionsPerPoller", MAX_SESSIONS_PER_POLLER), MAX_SESSIONS_PER_POLLER);
   uint32_t preLoginShare = std::min(ConfigReadULong(L"Client.PreLoginSessionShare", DEFAULT_PRE_LOGIN_SHARE), 100u);
   uint32_t preLoginSessionsPerAddress = ConfigReadULong(L"Client.MaxPreLoginSessionsPerAddress", DEFAULT_PRE_LOGIN_SESSIONS_PER_ADDRESS);
   int64_t loginTimeoutMs = static_cast<int64_t>(ClientLoginTimeout()) * 1000;
   s_registryLock.writeLock();
   s_maxSessionsPerPoller = maxSessionsPerPoller;
   s_preLoginShare = preLoginShare;
   s_preLoginSessionsPerAddress = preLoginSessionsPerAddress;
   s_loginTimeoutMs = loginTimeoutMs;
   FillIdentifierPool();
   s_registryLock.unlock();
}

void SetPreLoginGraceMs(int64_t graceMs)
{
   s_preLoginGraceMs.store(graceMs);
}

// Tests register sessions without starting the manager, so the pool may
// still be empty at the first registration.
static bool IsRegistryFull()
{
   if (s_identifierPool.empty())
      FillIdentifierPool();
   return s_idsInUse >= s_identifierPool.size();
}

static void AddSession(ClientSession *session)
{
   session_id_t id = s_identifierPool[s_idsInUse++];
   session->setId(id);
   s_sessions[id] = std::make_unique<RegisteredSession>(session);
   s_sessionCount.store(s_sessions.size());
}

bool RegisterClientSession(ClientSession *session)
{
   s_registryLock.writeLock();
   bool registered = !IsRegistryFull();
   if (registered)
      AddSession(session);
   s_registryLock.unlock();
   return registered;
}

// Rounded up, so that a small registry still admits a client that has not
// logged in.
static size_t PreLoginSlots()
{
   size_t slots = (s_identifierPool.size() * s_preLoginShare + 99) / 100;
   return std::max<size_t>(slots, 1);
}

static bool IsWaitingForLogin(const ClientSession *session)
{
   return !session->isAuthenticated() && !session->isClosing();
}

// Sessions closed for a newcomer say nothing to the client: one that has
// not logged in hears no notice, and a send to a peer that does not read
// would hold up the listener.
static void CloseDisplacedSession(ClientSession *session, int64_t waitedMs)
{
   ovlog_debug_tag(CLIENT_SESSION_DEBUG_TAG, 4, L"Client session with ID %d closed: %lld ms without a login, its place taken by a new connection",
                   session->getId(), static_cast<long long>(waitedMs));
   session->closeConnection();
}

static SessionAdmission PreLoginRefusal(WaitingAdmission outcome)
{
   return (outcome == WaitingAdmission::AddressGroupFull) ? SessionAdmission::AddressCapReached : SessionAdmission::PreLoginShareFull;
}

// The session a newcomer displaces, marked broken under the lock so that
// the next newcomer counts it gone, and pinned to be closed after it.
struct Displacement
{
   PinnedSessions pinned;
   int64_t waitedMs = 0;
};

// Read under the lock; the sessions that log in meanwhile only make room.
// Every session waits from its registration, which its login deadline
// tells.
static SessionAdmission PreLoginAdmission(const InetAddress &peer, Displacement *displacement)
{
   std::vector<RegisteredSession *> entries;
   std::vector<WaitingConnection> waiting;
   for (const auto &entry : s_sessions)
   {
      ClientSession *session = entry.second->session;
      if (!IsWaitingForLogin(session))
         continue;
      entries.push_back(entry.second.get());
      waiting.push_back({session->getClientAddress(), session->getLoginDeadline() - s_loginTimeoutMs});
   }
   int64_t now = GetMonotonicClockTime();
   WaitingAdmissionDecision decision =
       AdmitWaitingConnection(waiting, peer, {PreLoginSlots(), s_preLoginSessionsPerAddress, s_preLoginGraceMs.load()}, now);
   if (decision.outcome != WaitingAdmission::Admitted)
      return PreLoginRefusal(decision.outcome);
   if (decision.displaced.has_value())
   {
      RegisteredSession *entry = entries[*decision.displaced];
      entry->session->setFlag(CS_FLAG_CONNECTION_BROKEN);
      displacement->pinned.add(entry);
      displacement->waitedMs = now - waiting[*decision.displaced].since;
   }
   return SessionAdmission::Admitted;
}

static SessionAdmission Admission(const InetAddress &peer, Displacement *displacement)
{
   return IsRegistryFull() ? SessionAdmission::RegistryFull : PreLoginAdmission(peer, displacement);
}

// A poller carries one session less than the cap: a new count must stay
// below it.
static BackgroundSocketPollerHandle *TakeSessionPoller()
{
   LockGuardT<FastMutex> guard(s_pollersLock);
   return TakeSocketPoller(&s_pollers, static_cast<int32_t>(s_maxSessionsPerPoller) - 1);
}

// The poller is taken before the lock and given back when the session is
// refused.
SessionAdmission RegisterConnectedClientSession(ClientSession *session)
{
   BackgroundSocketPollerHandle *poller = TakeSessionPoller();
   Displacement displacement;
   s_registryLock.writeLock();
   SessionAdmission admission = Admission(session->getClientAddress(), &displacement);
   if (admission == SessionAdmission::Admitted)
   {
      session->setPoller(poller);
      session->setLoginDeadline(GetMonotonicClockTime() + s_loginTimeoutMs);
      AddSession(session);
   }
   s_registryLock.unlock();
   if (admission != SessionAdmission::Admitted)
      poller->usageCount.fetch_sub(1);
   displacement.pinned.forEach([&displacement](ClientSession *displaced) { CloseDisplacedSession(displaced, displacement.waitedMs); });
   return admission;
}

// Waits, after the lock, for the actions that found the session before it
// left the registry.
void UnregisterClientSession(session_id_t id)
{
   std::unique_ptr<RegisteredSession> removed;
   s_registryLock.writeLock();
   auto entry = s_sessions.find(id);
   if (entry != s_sessions.end())
   {
      removed = std::move(entry->second);
      s_sessions.erase(entry);
      s_identifierPool[--s_idsInUse] = id;
      s_sessionCount.store(s_sessions.size());
   }
   s_registryLock.unlock();
   if (removed == nullptr)
      return;
   while (removed->pins.load(std::memory_order_acquire) != 0)
      ThreadSleep(1);
   ovlog_debug_tag(CLIENT_SESSION_DEBUG_TAG, 3, L"Client session with ID %d unregistered", id);
}

void UnregisterClientSession(ClientSession *session)
{
   UnregisterClientSession(session->getId());
}

// The pollers stop after the lock: a stopping poller may log.
void DestroyClientSessionPollers()
{
   SocketPollerList pollers;
   s_pollersLock.lock();
   pollers.swap(s_pollers);
   s_pollersLock.unlock();
   pollers.clear();
}

bool AnyClientSessionRegistered()
{
   return s_sessionCount.load() != 0;
}

static void PinAll(PinnedSessions *pinned)
{
   s_registryLock.readLock();
   pinned->reserve(s_sessions.size());
   for (const auto &entry : s_sessions)
      pinned->add(entry.second.get());
   s_registryLock.unlock();
}

void ForEachRegisteredSession(const std::function<void(ClientSession *)> &callback)
{
   PinnedSessions pinned;
   PinAll(&pinned);
   pinned.forEach(callback);
}

void EnumerateClientSessions(const std::function<void(ClientSession *)> &callback)
{
   if (!AnyClientSessionRegistered())
      return;
   ForEachRegisteredSession(
       [&callback](ClientSession *session)
       {
          if (!session->isClosing())
             callback(session);
       });
}

void EnumerateClientSessions(void (*callback)(ClientSession *, void *), void *context)
{
   EnumerateClientSessions([callback, context](ClientSession *session) { callback(session, context); });
}

// The session cannot end while the action runs: it is pinned.
static bool WithClientSession(session_id_t id, const std::function<void(ClientSession *)> &action)
{
   PinnedSessions pinned;
   s_registryLock.readLock();
   auto entry = s_sessions.find(id);
   bool found = (entry != s_sessions.end());
   if (found)
      pinned.add(entry->second.get());
   s_registryLock.unlock();
   pinned.forEach(action);
   return found;
}

bool KillClientSession(session_id_t id)
{
   return WithClientSession(id, [](ClientSession *session) { session->terminate(); });
}

bool NotifyClientSession(session_id_t sessionId, const OVCPMessage &msg)
{
   return WithClientSession(sessionId, [&msg](ClientSession *session) { session->postMessage(msg); });
}

bool IsLoggedIn(uint32_t userId)
{
   bool found = false;
   ForEachRegisteredSession([userId, &found](ClientSession *session) { found = found || (session->getUserId() == userId); });
   return found;
}

void CloseOtherSessions(uint32_t userId, session_id_t keepSessionId)
{
   ForEachRegisteredSession(
       [userId, keepSessionId](ClientSession *session)
       {
          if ((session->getUserId() != userId) || (session->getId() == keepSessionId))
             return;
          ovlog_debug_tag(CLIENT_SESSION_DEBUG_TAG, 4, L"CloseOtherSessions(%u,%u): disconnecting session %u", userId, keepSessionId,
                          session->getId());
          session->terminate();
       });
}
