// What the agent lends its subagents: pushing collected values to the
// server and finding another session to a server. The agent that loads
// subagents installs its own handling with AgentSetSubagentHost before it
// calls their init; until then, and after AgentSetSubagentHost({}), pushes
// are dropped and no session is found.
//
// Thread-safety: the push and find functions may be called from any
// thread; installing the host must not race with them (the agent installs
// it before loading and clears it after unloading).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class CommSession;

struct AgentSubagentHost
{
   // Parameter name with its arguments, value as text.
   std::function<void(const wchar_t *name, const wchar_t *value)> pushParameter;
   std::function<std::shared_ptr<CommSession>(uint64_t serverId)> findServerSession;
};

void AgentSetSubagentHost(AgentSubagentHost host);

// Sends the value to the server as collected data of that name; nothing is
// reported back.
void AgentPushParameterData(const wchar_t *name, const wchar_t *value);
// As above for a number, written as a decimal text.
void AgentPushParameterDataDouble(const wchar_t *name, double value);
// A session of the agent with that server; empty when there is none.
std::shared_ptr<CommSession> AgentFindServerSession(uint64_t serverId);
