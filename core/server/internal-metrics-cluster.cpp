// Metrics of the high-availability cluster, answered only in cluster mode.
#include "../kernel/ha-lease.h"
#include "internal-metrics.h"

#include <ovcore-kernel-ha.h>

#include <cwchar>

// The data feed and the peer channel are not part of this server yet: no
// value crosses to the peer and no peer reports a watermark, so their
// counters read as 0.
static int DataFeedCounter(const wchar_t *, wchar_t *buffer, size_t size)
{
   return SetMetricValue(buffer, size, static_cast<uint64_t>(0));
}

static int LeaseTerm(const wchar_t *, wchar_t *buffer, size_t size)
{
   int64_t term = 0;
   HALeaseManager *manager = HAGetLeaseManager();
   if (manager != nullptr)
   {
      HALeaseStatus status;
      manager->getStatus(&status);
      term = status.term;
   }
   return SetMetricValue(buffer, size, term);
}

static int PeerChannelConnected(const wchar_t *, wchar_t *buffer, size_t size)
{
   return SetMetricFlag(buffer, size, false);
}

static int PeerWatermarkLag(const wchar_t *, wchar_t *buffer, size_t size)
{
   return SetMetricValue(buffer, size, static_cast<int64_t>(0));
}

static const InternalMetric s_clusterMetrics[] = {
    {L"Server.HA.DataFeed.ValuesApplied", DataFeedCounter},
    {L"Server.HA.DataFeed.ValuesDiscarded", DataFeedCounter},
    {L"Server.HA.DataFeed.ValuesDropped", DataFeedCounter},
    {L"Server.HA.DataFeed.ValuesSent", DataFeedCounter},
    {L"Server.HA.LeaseTerm", LeaseTerm},
    {L"Server.HA.PeerChannelConnected", PeerChannelConnected},
    {L"Server.HA.PeerWatermarkLag", PeerWatermarkLag},
};

int GetClusterMetric(const wchar_t *metric, wchar_t *buffer, size_t size)
{
   if (!HAIsClusterMode())
      return DCE_NOT_SUPPORTED;
   for (const InternalMetric &entry : s_clusterMetrics)
   {
      if (!wcscasecmp(metric, entry.name))
         return entry.handler(metric, buffer, size);
   }
   return DCE_NOT_SUPPORTED;
}
