// The zone proxy's agent as the host name resolver reads it: one metric from the node that
// proxies for the zone as a whole.
#include "ovcore-classes-zone.h"
#include "ovcore-config-tools-resolver.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-objects-lookup.h"

static bool ReadZoneProxyMetric(int32_t zoneUIN, const wchar_t *metric, wchar_t *value, size_t size)
{
   std::shared_ptr<Zone> zone = FindZoneByUIN(zoneUIN);
   if (zone == nullptr)
      return false;
   std::shared_ptr<NetObj> proxy = FindObjectById(zone->getProxyNodeId(nullptr, false), OBJECT_NODE);
   if (proxy == nullptr)
      return false;
   return static_cast<Node *>(proxy.get())->getMetricFromAgent(metric, value, size) == DCE_SUCCESS;
}

static const bool s_zoneProxyReaderRegistered = (SetZoneProxyMetricReader(ReadZoneProxyMetric), true);
