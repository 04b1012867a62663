// What the standby side of the cluster data channel reports: how far the
// journal applier got, whether the warm state still follows the database,
// and the data feed's switch and counters.
#include "ha-applier.h"
#include "ha-data-feed.h"

#include <ovcore-kernel-ha.h>

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovlog.h>

#include <atomic>

static std::atomic<int32_t> s_warmStateInconsistent{0};
static std::atomic<int64_t> s_appliedWatermark{0};

void HAChannelSetAppliedWatermark(int64_t sequence)
{
   s_appliedWatermark = sequence;
}

uint64_t HAChannelGetAppliedWatermark()
{
   return static_cast<uint64_t>(s_appliedWatermark.load());
}

void HAChannelReportAppliedWatermark()
{
   OVCPMessage status(CMD_HA_APPLIER_STATUS, 0, 5);
   status.setField(VID_SEQUENCE_NUMBER, static_cast<int64_t>(s_appliedWatermark.load()));
   status.setField(VID_FLAGS, static_cast<int32_t>(HAIsWarmStateInconsistent() ? 1 : 0));
   HAChannelSendToPeer(status);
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
   HADataFeedReadCounters(statistics);
   statistics->enabled = HAIsClusterMode() && HAGetConfig().enableDataCollectionFeed;
}
