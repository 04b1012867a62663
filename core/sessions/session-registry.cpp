// The session registry: every registered session under a small identifier
// taken from a pool of "MaxClientSessions" of them, reused last freed first.
#include "ovcore-sessions.h"

#include "ovcore-kernel-config.h"

#include <ovmutex.h>

#include <atomic>
#include <unordered_map>
#include <vector>

static RWLock s_registryLock;
static std::unordered_map<session_id_t, ClientSession *> s_sessions;
static std::vector<session_id_t> s_freeIds;
static size_t s_idsInUse = 0;
// Changed under the writer lock. Every object change enumerates the
// sessions, and with none registered it need not take the lock: an
// enumeration that reads zero is one that ran before the registration.
static std::atomic<size_t> s_sessionCount{0};

static void FillIdentifierPool()
{
   if (!s_freeIds.empty())
      return;
   uint32_t limit = (g_maxClientSessions > 0) ? g_maxClientSessions : 256;
   s_freeIds.resize(limit);
   for (uint32_t i = 0; i < limit; i++)
      s_freeIds[i] = static_cast<session_id_t>(i);
}

bool RegisterClientSession(ClientSession *session)
{
   s_registryLock.writeLock();
   FillIdentifierPool();
   if (s_idsInUse >= s_freeIds.size())
   {
      s_registryLock.unlock();
      return false;
   }
   session_id_t id = s_freeIds[s_idsInUse++];
   session->setId(id);
   s_sessions[id] = session;
   s_sessionCount.store(s_sessions.size());
   s_registryLock.unlock();
   return true;
}

void UnregisterClientSession(session_id_t id)
{
   s_registryLock.writeLock();
   if (s_sessions.erase(id) != 0)
   {
      s_freeIds[--s_idsInUse] = id;
      s_sessionCount.store(s_sessions.size());
   }
   s_registryLock.unlock();
}

void UnregisterClientSession(ClientSession *session)
{
   UnregisterClientSession(session->getId());
}

bool AnyClientSessionRegistered()
{
   return s_sessionCount.load() != 0;
}

void EnumerateClientSessions(const std::function<void(ClientSession *)> &callback)
{
   if (!AnyClientSessionRegistered())
      return;
   s_registryLock.readLock();
   for (const auto &entry : s_sessions)
      if (!entry.second->isClosing())
         callback(entry.second);
   s_registryLock.unlock();
}

void EnumerateClientSessions(void (*callback)(ClientSession *, void *), void *context)
{
   EnumerateClientSessions([callback, context](ClientSession *session) { callback(session, context); });
}
