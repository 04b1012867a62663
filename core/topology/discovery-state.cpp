#include "ovcore-topology-discovery.h"

#include <ovsrvconsole.h>

uint32_t GetDiscoveryPollerQueueSize()
{
   return 0;
}

void ShowActiveDiscoveryState(ServerConsole *console)
{
   console->write(L"Active discovery poller is \x1b[1;34mSLEEPING\x1b[0m\n");
}
