// What the standby side of the cluster data channel reports. No peer channel
// runs in this build: nothing reaches a standby over it, so the watermark and
// the feed are those of a channel that has applied nothing yet; the warm
// state flag is set by the standby's journal replay.
#include <ovcore-kernel-ha.h>

#include <ovlog.h>

#include <atomic>

static std::atomic<int32_t> s_warmStateInconsistent{0};

uint64_t HAChannelGetAppliedWatermark()
{
   return 0;
}

void HAMarkWarmStateInconsistent(const wchar_t *reason)
{
   if (s_warmStateInconsistent.exchange(1) == 0)
      ovlog_write_tag(OVLOG_ERROR, L"ha.sync", L"Standby warm state marked as inconsistent (%ls); this node will rebuild its state before activating",
                      reason);
}

bool HAIsWarmStateInconsistent()
{
   return s_warmStateInconsistent != 0;
}

void HAChannelGetDataFeedStatistics(HADataFeedStatistics *statistics)
{
   *statistics = HADataFeedStatistics{};
   statistics->enabled = HAIsClusterMode() && HAGetConfig().enableDataCollectionFeed;
}
