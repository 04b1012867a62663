// The agent's services to its subagents, forwarded to the host the agent
// installed.
#include "ovagent-subagent-host.h"

#include <ovtext.h>

#include <cwchar>
#include <mutex>

namespace
{
// Keeps one installed host behind a mutex. Each forwarding call copies it through CurrentHost and
// runs the callback after the lock is released, so a callback may push again without deadlock.
std::mutex s_hostLock;
AgentSubagentHost s_host;

AgentSubagentHost CurrentHost()
{
   std::lock_guard<std::mutex> lock(s_hostLock);
   return s_host;
}
} // namespace

void AgentSetSubagentHost(AgentSubagentHost host)
{
   std::lock_guard<std::mutex> lock(s_hostLock);
   s_host = std::move(host);
}

void AgentPushParameterData(const wchar_t *name, const wchar_t *value)
{
   AgentSubagentHost host = CurrentHost();
   // Calling an empty std::function would throw, so without a handler the value is dropped.
   if (host.pushParameter)
      host.pushParameter(name, value);
}

void AgentPushParameterDataDouble(const wchar_t *name, double value)
{
   wchar_t text[64];
   // The precision comes from the argument 6: 2.5 is first written as 2.500000, then trimmed.
   swprintf(text, 64, L"%1.*f", 6, value);
   RemoveTrailingZeroesW(text, 1);
   AgentPushParameterData(name, text);
}

std::shared_ptr<CommSession> AgentFindServerSession(uint64_t serverId)
{
   AgentSubagentHost host = CurrentHost();
   return host.findServerSession ? host.findServerSession(serverId) : std::shared_ptr<CommSession>();
}
