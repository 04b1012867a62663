// What the standby side of the cluster data channel reports. No server pair
// runs in this build: nothing reaches a standby, so the answers are those of
// a channel that has applied nothing yet.
#include <ovcore-kernel-ha.h>

uint64_t HAChannelGetAppliedWatermark()
{
   return 0;
}

bool HAIsWarmStateInconsistent()
{
   return false;
}

void HAChannelGetDataFeedStatistics(HADataFeedStatistics *statistics)
{
   *statistics = HADataFeedStatistics{};
   statistics->enabled = HAIsClusterMode() && HAGetConfig().enableDataCollectionFeed;
}
