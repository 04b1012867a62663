#include "ovsrvagent.h"

#include <atomic>

ThreadPool *g_agentConnectionThreadPool = nullptr;

static std::atomic<int> s_defaultEncryptionPolicy{1};
static std::atomic<bool> s_agentConnectionsEnabled{true};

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
   s_agentConnectionsEnabled = false;
}

bool AreAgentConnectionsEnabled()
{
   return s_agentConnectionsEnabled;
}
