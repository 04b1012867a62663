// The state of the discovery poller, which does not run yet: an empty queue and a sleeping
// poller on the console.
#include "ovcore-topology-discovery.h"

#include <ovsrvconsole.h>

uint32_t GetDiscoveryPollerQueueSize()
{
   return 0;
}

void CheckPotentialNode(const InetAddress &, int32_t, int, uint32_t) {}

void ResetDiscoveryPoller() {}

void ShowActiveDiscoveryState(ServerConsole *console)
{
   console->write(L"Active discovery poller is \x1b[1;34mSLEEPING\x1b[0m\n");
}
