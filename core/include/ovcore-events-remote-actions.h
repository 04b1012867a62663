// Where the agent and SSH actions of server actions are run: the nodes
// above events know the agents, their connections and the SSH proxies, and
// install the runners at start-up; until then such an action fails.
//
// Thread-safety: installed on the start-up thread before any action runs;
// the runners are called from the main thread pool, one run at a time per
// action execution.
#pragma once

class StringList;

struct RemoteActionRunners
{
   // The agent at the recipient (a node as "#id" or "@name", else a host
   // name or address) runs the action named first in commandLine with the
   // rest as its arguments; true when it reports success.
   bool (*runAgentAction)(const wchar_t *recipient, const StringList &commandLine);
   // The command runs over SSH on the recipient node (named as above, or
   // found by address) through its SSH proxy; true when it succeeded.
   bool (*runSshCommand)(const wchar_t *recipient, const wchar_t *command);
};

void SetRemoteActionRunners(const RemoteActionRunners &runners);
