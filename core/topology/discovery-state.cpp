// The state of the discovery poller, which does not run yet: a sleeping poller on the
// console.
#include "ovcore-topology-discovery.h"

#include <ovsrvconsole.h>

void CheckPotentialNode(const InetAddress &, int32_t, int, uint32_t) {}

void ResetDiscoveryPoller() {}

void ShowActiveDiscoveryState(ServerConsole *console)
{
   console->write(L"Active discovery poller is \x1b[1;34mSLEEPING\x1b[0m\n");
}
