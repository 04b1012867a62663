// The discovered-address poller ("NodePoller"): takes the records stage 1
// accepted, one at a time, through stage 2, so that two discovered
// addresses never create nodes at once.
#include "ovcore-nodes-discovery-pipeline.h"
#include "ovcore-topology-discovery-queue.h"

#include <ovlog.h>
#include <ovthread.h>

#define DEBUG_TAG L"poll.discovery"

namespace
{
void DiscoveredAddressPoller()
{
   ThreadSetName("NodePoller");
   ovlog_debug_tag(DEBUG_TAG, 1, L"Discovered address poller started");
   while (DiscoveredAddress *record = TakeDiscoveredAddressForStage2())
      ProcessDiscoveredAddressStage2(record);
   ovlog_debug_tag(DEBUG_TAG, 1, L"Discovered address poller thread terminated");
}
} // namespace

void StartDiscoveryPoller()
{
   SetDiscoveryStage1Job(ProcessDiscoveredAddressStage1);
   ThreadCreate(DiscoveredAddressPoller);
}

void StopDiscoveryPoller()
{
   SetDiscoveryStage1Job(nullptr);
   StopDiscoveryQueues();
}
