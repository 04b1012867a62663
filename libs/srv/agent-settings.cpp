// Process-wide settings of agent connections: the default encryption policy, the switch that
// stops new connections at shutdown, and the shared pool of background socket pollers.
#include "agent-poller-pool.h"
#include "ovsrvagent.h"

#include <atomic>
#include <memory>
#include <vector>

ThreadPool *g_agentConnectionThreadPool = nullptr;

static std::atomic<int> s_defaultEncryptionPolicy{1};
static std::atomic<bool> s_agentConnectionsEnabled{true};

// Guards the pool and the switch, so no poller joins the pool after the
// shutdown sweep.
static Mutex s_pollerPoolLock;
static SocketPollerList s_pollerPool;

void SetAgentDEP(int policy)
{
   s_defaultEncryptionPolicy = policy;
}

int GetAgentDEP()
{
   return s_defaultEncryptionPolicy;
}

void DisableAgentConnections()
{
   LockGuard lock(s_pollerPoolLock);
   s_agentConnectionsEnabled = false;
   for (auto &handle : s_pollerPool)
      handle->poller.shutdown();
}

bool AreAgentConnectionsEnabled()
{
   return s_agentConnectionsEnabled;
}

BackgroundSocketPollerHandle *AcquireAgentSocketPoller()
{
   LockGuard lock(s_pollerPoolLock);
   if (!s_agentConnectionsEnabled)
      return nullptr;
   return TakeSocketPoller(&s_pollerPool, AGENT_SOCKETS_PER_POLLER);
}

size_t GetAgentSocketPollerCount()
{
   LockGuard lock(s_pollerPoolLock);
   return s_pollerPool.size();
}
