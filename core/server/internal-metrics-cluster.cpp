// Metrics of the high-availability cluster, answered only in cluster mode.
#include "../kernel/ha-lease.h"
#include "internal-metrics.h"

#include <ovcore-kernel-ha-journal.h>
#include <ovcore-kernel-ha.h>

#include <algorithm>
#include <cwchar>

// Answers the "Server.HA." names by walking a table of name and handler pairs, after checking that
// the server runs as a cluster node. GetLocalManagementServerMetric sends a name here by its
// prefix and returns the result as final, so a name missing from this table is not looked up among
// the resource metrics. Each handler ignores the name, reads one current figure and formats it
// with the shared writers.
static HADataFeedStatistics DataFeed()
{
   HADataFeedStatistics statistics;
   HAChannelGetDataFeedStatistics(&statistics);
   return statistics;
}

static int ValuesApplied(const wchar_t *, wchar_t *buffer, size_t size)
{
   return SetMetricValue(buffer, size, DataFeed().valuesApplied);
}

static int ValuesDiscarded(const wchar_t *, wchar_t *buffer, size_t size)
{
   return SetMetricValue(buffer, size, DataFeed().valuesDiscarded);
}

static int ValuesDropped(const wchar_t *, wchar_t *buffer, size_t size)
{
   return SetMetricValue(buffer, size, DataFeed().valuesDropped);
}

static int ValuesSent(const wchar_t *, wchar_t *buffer, size_t size)
{
   return SetMetricValue(buffer, size, DataFeed().valuesSent);
}

static int LeaseTerm(const wchar_t *, wchar_t *buffer, size_t size)
{
   int64_t term = 0;
   HALeaseManager *manager = HAGetLeaseManager();
   // Without a lease manager the term is given as 0 with a success code, not as an unsupported
   // metric.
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
   return SetMetricFlag(buffer, size, HAChannelIsPeerConnected());
}

static int PeerWatermarkLag(const wchar_t *, wchar_t *buffer, size_t size)
{
   // The floor keeps the lag from going negative: head 120 and watermark 100 give 20, while head
   // 100 and watermark 120 give 0 instead of -20.
   return SetMetricValue(buffer, size, std::max<int64_t>(0, HAJournalGetHead() - HAChannelGetPeerWatermark()));
}

// Walked by its array size, so unlike the other tables it has no null name at the end and cannot
// be given to FindMetric.
static const InternalMetric s_clusterMetrics[] = {
    {L"Server.HA.DataFeed.ValuesApplied", ValuesApplied},
    {L"Server.HA.DataFeed.ValuesDiscarded", ValuesDiscarded},
    {L"Server.HA.DataFeed.ValuesDropped", ValuesDropped},
    {L"Server.HA.DataFeed.ValuesSent", ValuesSent},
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
      // Whole names only, in either case; a "(*)" pattern added to this table would be compared
      // literally.
      if (!wcscasecmp(metric, entry.name))
         return entry.handler(metric, buffer, size);
   }
   return DCE_NOT_SUPPORTED;
}
