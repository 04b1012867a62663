// The session registry: every registered session under a small identifier
// taken from a pool of "MaxClientSessions" of them, reused last freed first,
// and the shared pollers that watch the sessions' sockets. Connections that
// have not logged in yet hold at most their share of the identifiers, and
// one address group at most a few of those; a newcomer to a full share
// takes the place of the one that has waited longest, so that idle
// connections from some addresses cannot keep everyone else from logging
// in.
#include "session-registry.h"
#include "client-manager.h"

#include "ovcore-kernel-config.h"
#include "ovcore-kernel-configvars.h"

#include <ovlog.h>
#include <ovmutex.h>
#include <ovsockpoll.h>
#include <ovtime.h>
#include <ovwaiting-admission.h>

#include <algorithm>
#include <atomic>
#include <unordered_map>
#include <vector>

// One poll() watches at most 64 descriptors well; the poller's own wake-up
// descriptor takes one of them.
static const uint32_t MAX_SESSIONS_PER_POLLER = 63;
static const uint32_t DEFAULT_PRE_LOGIN_SHARE = 75;
static const uint32_t DEFAULT_PRE_LOGIN_SESSIONS_PER_ADDRESS = 16;

static RWLock s_registryLock;
static std::unordered_map<session_id_t, ClientSession *> s_sessions;
static std::vector<session_id_t> s_identifierPool;
static size_t s_idsInUse = 0;
static SocketPollerList s_pollers;
static uint32_t s_maxSessionsPerPoller = MAX_SESSIONS_PER_POLLER;
static uint32_t s_preLoginShare = DEFAULT_PRE_LOGIN_SHARE;
static uint32_t s_preLoginSessionsPerAddress = DEFAULT_PRE_LOGIN_SESSIONS_PER_ADDRESS;
static int64_t s_loginTimeoutMs = 120000;
static std::atomic<int64_t> s_preLoginGraceMs{DEFAULT_WAITING_GRACE_MS};
// Changed under the writer lock. Every object change enumerates the
// sessions, and with none registered it need not take the lock: an
// enumeration that reads zero is one that ran before the registration.
static std::atomic<size_t> s_sessionCount{0};

static void FillIdentifierPool()
{
   uint32_t limit = (g_maxClientSessions > 0) ? g_maxClientSessions : 256;
   s_identifierPool.resize(limit);
   for (uint32_t i = 0; i < limit; i++)
      s_identifierPool[i] = static_cast<session_id_t>(i);
   s_idsInUse = 0;
}

void InitClientSessionRegistry()
{
   s_registryLock.writeLock();
   s_maxSessionsPerPoller = std::min(ConfigReadULong(L"ClientConnector.MaxSessionsPerPoller", MAX_SESSIONS_PER_POLLER), MAX_SESSIONS_PER_POLLER);
   s_preLoginShare = std::min(ConfigReadULong(L"Client.PreLoginSessionShare", DEFAULT_PRE_LOGIN_SHARE), 100u);
   s_preLoginSessionsPerAddress = ConfigReadULong(L"Client.MaxPreLoginSessionsPerAddress", DEFAULT_PRE_LOGIN_SESSIONS_PER_ADDRESS);
   s_loginTimeoutMs = static_cast<int64_t>(ClientLoginTimeout()) * 1000;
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
   s_sessions[id] = session;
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
// would hold the registry.
static void DisplaceWaitingSession(ClientSession *session, int64_t now)
{
   ovlog_debug_tag(CLIENT_SESSION_DEBUG_TAG, 4,
                   L"Client session with ID %d closed: %lld ms without a login, its place taken by a new connection", session->getId(),
                   static_cast<long long>(now - (session->getLoginDeadline() - s_loginTimeoutMs)));
   session->closeConnection();
}

static SessionAdmission PreLoginRefusal(WaitingAdmission outcome)
{
   return (outcome == WaitingAdmission::AddressGroupFull) ? SessionAdmission::AddressCapReached : SessionAdmission::PreLoginShareFull;
}

// Read under the lock; the sessions that log in meanwhile only make room.
// Every session waits from its registration, which its login deadline
// tells.
static SessionAdmission PreLoginAdmission(const InetAddress &peer)
{
   std::vector<ClientSession *> sessions;
   std::vector<WaitingConnection> waiting;
   for (const auto &entry : s_sessions)
   {
      if (!IsWaitingForLogin(entry.second))
         continue;
      sessions.push_back(entry.second);
      waiting.push_back({entry.second->getClientAddress(), entry.second->getLoginDeadline() - s_loginTimeoutMs});
   }
   int64_t now = GetMonotonicClockTime();
   WaitingAdmissionDecision decision =
       AdmitWaitingConnection(waiting, peer, {PreLoginSlots(), s_preLoginSessionsPerAddress, s_preLoginGraceMs.load()}, now);
   if (decision.outcome != WaitingAdmission::Admitted)
      return PreLoginRefusal(decision.outcome);
   if (decision.displaced.has_value())
      DisplaceWaitingSession(sessions[*decision.displaced], now);
   return SessionAdmission::Admitted;
}

static SessionAdmission Admission(const InetAddress &peer)
{
   return IsRegistryFull() ? SessionAdmission::RegistryFull : PreLoginAdmission(peer);
}

// A poller carries one session less than the cap: a new count must stay
// below it.
SessionAdmission RegisterConnectedClientSession(ClientSession *session)
{
   s_registryLock.writeLock();
   SessionAdmission admission = Admission(session->getClientAddress());
   if (admission == SessionAdmission::Admitted)
   {
      session->setPoller(TakeSocketPoller(&s_pollers, static_cast<int32_t>(s_maxSessionsPerPoller) - 1));
      session->setLoginDeadline(GetMonotonicClockTime() + s_loginTimeoutMs);
      AddSession(session);
   }
   s_registryLock.unlock();
   return admission;
}

void UnregisterClientSession(session_id_t id)
{
   s_registryLock.writeLock();
   bool removed = (s_sessions.erase(id) != 0);
   if (removed)
   {
      s_identifierPool[--s_idsInUse] = id;
      s_sessionCount.store(s_sessions.size());
   }
   s_registryLock.unlock();
   if (removed)
      ovlog_debug_tag(CLIENT_SESSION_DEBUG_TAG, 3, L"Client session with ID %d unregistered", id);
}

void UnregisterClientSession(ClientSession *session)
{
   UnregisterClientSession(session->getId());
}

void DestroyClientSessionPollers()
{
   s_registryLock.writeLock();
   s_pollers.clear();
   s_registryLock.unlock();
}

bool AnyClientSessionRegistered()
{
   return s_sessionCount.load() != 0;
}

void ForEachRegisteredSession(const std::function<void(ClientSession *)> &callback)
{
   s_registryLock.readLock();
   for (const auto &entry : s_sessions)
      callback(entry.second);
   s_registryLock.unlock();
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

// The action runs under the read lock, so the session cannot end meanwhile.
static bool WithClientSession(session_id_t id, const std::function<void(ClientSession *)> &action)
{
   s_registryLock.readLock();
   auto entry = s_sessions.find(id);
   bool found = (entry != s_sessions.end());
   if (found)
      action(entry->second);
   s_registryLock.unlock();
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
