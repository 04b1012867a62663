// The cluster controller of a build without high availability: starting it fails with a logged
// error, the rest does nothing, and only a request to update the cluster object is kept.
#include "ovcore-kernel-ha-controller.h"

#include <ovlog.h>

#include <atomic>

static std::atomic<bool> s_clusterObjectUpdateRequested{false};

int64_t HAJournalComputeHead()
{
   return 0;
}

void HAChannelSetSyncHandler(int64_t) {}

bool HAStartController()
{
   ovlog_write_tag(OVLOG_ERROR, L"ha", L"Cluster controller is not available in this build");
   return false;
}

void HAStopController() {}

void HAWaitForActivation() {}

void HAUpdateClusterObject() {}

void HAChannelRequestClusterObjectUpdate()
{
   s_clusterObjectUpdateRequested = true;
}

bool HAIsClusterObjectUpdateRequested()
{
   return s_clusterObjectUpdateRequested.exchange(false);
}
