// The cluster controller's life: it binds the node to its cluster, starts
// the lease manager with the controller's hooks and the peer channel, and at
// the end hands the lease over to a peer that has caught up with the
// journal. The standby's batch handler and a request to update the cluster
// object are kept here for the channel.
#include "ha-controller.h"
#include "ha-lease.h"

#include <ovcore-kernel-config.h>
#include <ovcore-kernel-dblock.h>
#include <ovcore-kernel-ha.h>
#include <ovlog.h>
#include <ovthread.h>

#include <atomic>

#define DEBUG_TAG L"ha"

static std::atomic<bool> s_clusterObjectUpdateRequested{false};
static std::atomic<HAJournalBatchHandler> s_syncHandler{nullptr};
static std::atomic<int64_t> s_initialWatermark{0};

// Handover waits: the peer's catch-up with the journal, then the release.
static const int CATCH_UP_CHECKS = 300;
static const int RELEASE_CHECKS = 50;
static const uint32_t CHECK_INTERVAL_MS = 100;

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

static HALeaseManager *CreateLeaseManager(const uuid &nodeGuid)
{
   const HAClusterConfig &config = HAGetConfig();
   HALeaseTiming timing = {config.leaseRefreshInterval, config.leaseValidity, config.fenceMargin};
   std::function<db_handle_t *()> connect = HAGetControllerServices().connectToDatabase;
   auto *manager = new HALeaseManager(nodeGuid, config.nodeName, [connect]() { return connect ? connect() : nullptr; }, timing);
   manager->setNodeAddress(config.nodeAddress);
   manager->setHooks(HAOnPromotion, HAOnFence);
   return manager;
}

static void DestroyLeaseManager()
{
   HALeaseManager *manager = HAGetLeaseManager();
   if (manager == nullptr)
      return;
   manager->stop();
   HASetLeaseManager(nullptr);
   delete manager;
}

bool HAStartController()
{
   if (!HABindClusterIdentity(g_orvanedDataDir, g_serverId))
      return false;
   uuid nodeGuid;
   if (!HAObtainNodeGuid(g_orvanedDataDir, &nodeGuid))
      return false;

   HALeaseManager *manager = CreateLeaseManager(nodeGuid);
   HASetLeaseManager(manager);
   if (!manager->start())
   {
      DestroyLeaseManager();
      return false;
   }

   const HAClusterConfig &config = HAGetConfig();
   HAChannelConfigure(config.peerAddress, config.channelPort, config.effectivePeerPort(), config.enableDataCollectionFeed);
   if (!HAChannelStart())
   {
      // The lease may have been taken meanwhile: no activation may start
      // for a start-up that fails.
      HAWaitForActivation();
      DestroyLeaseManager();
      return false;
   }
   wchar_t guidText[40];
   ovlog_write_tag(OVLOG_INFO, DEBUG_TAG, L"Cluster controller started (node %ls, GUID %ls)", config.nodeName, nodeGuid.toString(guidText));
   return true;
}

static bool WaitWhile(int checks, const std::function<bool()> &condition)
{
   for (int i = 0; i < checks && condition(); i++)
      ThreadSleepMs(CHECK_INTERVAL_MS);
   return !condition();
}

// The peer replays whatever it misses, but a peer that is level with the
// journal when it takes the lease activates without that delay.
static void WaitForPeerToCatchUp()
{
   int64_t head = HAJournalGetHead();
   if (head <= 0 || !HAChannelIsPeerConnected() || HAChannelGetPeerWatermark() >= head)
      return;
   ovlog_debug_tag(DEBUG_TAG, 2, L"Waiting for peer to reach journal head %lld", static_cast<long long>(head));
   WaitWhile(CATCH_UP_CHECKS, [head]() { return HAChannelIsPeerConnected() && HAChannelGetPeerWatermark() < head; });
   int64_t watermark = HAChannelGetPeerWatermark();
   if (watermark < head)
      ovlog_write_tag(OVLOG_WARNING, DEBUG_TAG,
                      L"Peer did not reach journal head %lld within handover wait (peer watermark %lld); peer will reconcile by replay",
                      static_cast<long long>(head), static_cast<long long>(watermark));
}

// The lease manager's own release fences this node and waits for its open
// journalled transactions before it clears the row, so no write of this
// node can commit after the peer took over.
void HAReleaseLease()
{
   HALeaseManager *manager = HAGetLeaseManager();
   if (manager == nullptr)
      return;
   HAChannelSendDemote();
   ovlog_debug_tag(DEBUG_TAG, 2, L"Releasing cluster lease");
   manager->requestRelease();
   WaitWhile(RELEASE_CHECKS, [manager]() { return manager->getState() == HALeaseState::ACTIVE; });
}

void HAStopController()
{
   HALeaseManager *manager = HAGetLeaseManager();
   if (manager == nullptr)
      return;
   if (manager->getState() == HALeaseState::ACTIVE)
   {
      HARunDemoteHook();
      WaitForPeerToCatchUp();
      HAReleaseLease();
   }
   HAChannelStop();
   DestroyLeaseManager();
   HADiscardPromoteHook();
   ovlog_debug_tag(DEBUG_TAG, 2, L"Cluster controller stopped");
}

void HAChannelRequestClusterObjectUpdate()
{
   s_clusterObjectUpdateRequested = true;
}

bool HAIsClusterObjectUpdateRequested()
{
   return s_clusterObjectUpdateRequested.exchange(false);
}
