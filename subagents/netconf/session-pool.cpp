// The pool of idle NETCONF sessions, matched by peer, login and credential
// digest, and its housekeeper, which closes dead and long-idle sessions and
// then purges the document cache.
#include "netconf.h"

#include <ovlog.h>
#include <ovmutex.h>
#include <ovthread.h>

#include <vector>

namespace
{
Mutex s_poolMutex;
std::vector<NETCONFSession *> s_pool;
Condition s_stopHousekeeper(true);
THREAD s_housekeeper = INVALID_THREAD_HANDLE;

const uint32_t HOUSEKEEPING_INTERVAL = 30000; // ms

void RemoveFromPool(NETCONFSession *session)
{
   for (auto it = s_pool.begin(); it != s_pool.end(); ++it)
      if (*it == session)
      {
         s_pool.erase(it);
         return;
      }
}

void HousekeeperThread()
{
   while (!s_stopHousekeeper.wait(HOUSEKEEPING_INTERVAL))
   {
      std::vector<NETCONFSession *> removed;
      time_t now = time(nullptr);
      s_poolMutex.lock();
      for (auto it = s_pool.begin(); it != s_pool.end();)
      {
         NETCONFSession *session = *it;
         if (!session->inUse &&
             (!session->isAlive() || now - session->lastActivity() > static_cast<time_t>(g_netconfSettings.sessionIdleTimeout)))
         {
            ovlog_debug_tag(NETCONF_DEBUG_TAG, 7, L"HousekeeperThread: session %ls removed by housekeeper", session->name());
            removed.push_back(session);
            it = s_pool.erase(it);
         }
         else
            ++it;
      }
      s_poolMutex.unlock();
      for (NETCONFSession *session : removed)
         delete session;
      CleanDocumentCache();
   }
}
} // namespace

NETCONFSession *AcquireSession(const InetAddress &address, uint16_t port, const wchar_t *login, const char *password,
                               const KeyPair *key)
{
   CredentialDigest digest = DigestOfCredentials(password, key);
   s_poolMutex.lock();
   for (NETCONFSession *session : s_pool)
   {
      if (!session->inUse && session->matches(address, port, login, digest) && session->isAlive())
      {
         session->inUse = true;
         s_poolMutex.unlock();
         ovlog_debug_tag(NETCONF_DEBUG_TAG, 7, L"AcquireSession: acquired existing session %ls", session->name());
         return session;
      }
   }
   s_poolMutex.unlock();

   auto *session = new NETCONFSession(address, port);
   if (!session->connect(login, password, key))
   {
      delete session;
      return nullptr;
   }
   ovlog_debug_tag(NETCONF_DEBUG_TAG, 7, L"AcquireSession: created new session %ls", session->name());
   session->inUse = true;
   s_poolMutex.lock();
   s_pool.push_back(session);
   s_poolMutex.unlock();
   return session;
}

void ReleaseSession(NETCONFSession *session, bool invalidate)
{
   s_poolMutex.lock();
   session->inUse = false;
   if (!invalidate && session->isAlive())
   {
      s_poolMutex.unlock();
      return;
   }
   ovlog_debug_tag(NETCONF_DEBUG_TAG, 7, L"ReleaseSession: session %ls removed (%ls)", session->name(),
                   invalidate ? L"invalidated" : L"disconnected");
   RemoveFromPool(session);
   s_poolMutex.unlock();
   delete session;
}

void InitializeSessionPool()
{
   s_stopHousekeeper.reset();
   s_housekeeper = ThreadCreateEx(HousekeeperThread);
   ovlog_debug_tag(NETCONF_DEBUG_TAG, 5, L"InitializeSessionPool: connection pool initialized");
}

void ShutdownSessionPool()
{
   s_stopHousekeeper.set();
   if (s_housekeeper != INVALID_THREAD_HANDLE)
      ThreadJoin(s_housekeeper);
   s_housekeeper = INVALID_THREAD_HANDLE;
   s_poolMutex.lock();
   for (NETCONFSession *session : s_pool)
      delete session;
   s_pool.clear();
   s_poolMutex.unlock();
   ovlog_debug_tag(NETCONF_DEBUG_TAG, 5, L"ShutdownSessionPool: connection pool closed");
}
