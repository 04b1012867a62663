// The cluster controller of a build without the controller: starting it fails with a logged
// error, the rest does nothing; the standby's batch handler and watermark and a request to
// update the cluster object are kept for it.
#include "ovcore-kernel-ha-controller.h"

#include <ovlog.h>

#include <atomic>

static std::atomic<bool> s_clusterObjectUpdateRequested{false};
static std::atomic<HAJournalBatchHandler> s_syncHandler{nullptr};
static std::atomic<int64_t> s_initialWatermark{0};

void HAChannelSetSyncHandler(HAJournalBatchHandler handler, int64_t initialWatermark)
{
   s_initialWatermark = initialWatermark;
   s_syncHandler = handler;
}

HAJournalBatchHandler HAChannelGetSyncHandler()
{
   return s_syncHandler;
}

int64_t HAChannelGetInitialWatermark()
{
   return s_initialWatermark;
}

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
