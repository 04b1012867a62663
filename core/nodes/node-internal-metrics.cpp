// The internal metrics a node answers of itself, its ICMP statistics and the
// access points it controls.
#include "ovcore-classes-accesspoint.h"
#include "ovcore-classes-wirelessdomain.h"
#include "ovcore-classes-zone.h"
#include "ovcore-nodes-networkservice.h"
#include "ovcore-nodes-node.h"
#include "ovcore-nodes-server-readers.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-objects-usable-address.h"
#include "node-client-view-internal.h"

#include <ovagent.h>
#include <ovtext.h>

#include <cinttypes>
#include <cwchar>

// The longest first argument a node metric takes.
static constexpr size_t NEXT_HOP_ARGUMENT_SIZE = 256;
// Holds the ICMP target taken from the metric name: a collector name, an address or whatever
// identifies a child object.
static constexpr size_t ICMP_TARGET_ARGUMENT_SIZE = 64;

using NodeMetricReader = DataCollectionError (*)(Node &node, const wchar_t *name, int argument, wchar_t *buffer, size_t size);

// Wide and narrow literals are joined here: the PRIu64 text takes on the L prefix of its
// neighbour, so the format is wide on each platform. The readers below end in this function or its
// signed twin, which is why both return DCE_SUCCESS instead of nothing.
static DataCollectionError PrintUnsigned(uint64_t value, wchar_t *buffer, size_t size)
{
   swprintf(buffer, size, L"%" PRIu64, value);
   return DCE_SUCCESS;
}

// Signed counterpart, needed where a value can be negative, such as the -1 that ReadAgentStatus
// gives.
static DataCollectionError PrintSigned(int64_t value, wchar_t *buffer, size_t size)
{
   swprintf(buffer, size, L"%" PRId64, value);
   return DCE_SUCCESS;
}

// "-1" for a node without an agent, so that the item is not marked
// unsupported on such a node.
static DataCollectionError ReadAgentStatus(Node &node, const wchar_t *, int, wchar_t *buffer, size_t size)
{
   // Three results are possible: -1 without a native agent, 1 while NSF_AGENT_UNREACHABLE is set,
   // and 0 otherwise. The capability is tested first because a clear state flag alone would make a
   // node without an agent look reachable.
   if ((node.getCapabilities() & NC_IS_NATIVE_AGENT) == 0)
      return PrintSigned(-1, buffer, size);
   return PrintSigned(((node.getState() & NSF_AGENT_UNREACHABLE) != 0) ? 1 : 0, buffer, size);
}

static DataCollectionError ReadAgentBytesReceived(Node &node, const wchar_t *, int, wchar_t *buffer, size_t size)
{
   return PrintUnsigned(node.getAgentBytesReceived(), buffer, size);
}

static DataCollectionError ReadAgentBytesSent(Node &node, const wchar_t *, int, wchar_t *buffer, size_t size)
{
   return PrintUnsigned(node.getAgentBytesSent(), buffer, size);
}

// Serves the names without parentheses. The null metric makes IcmpTargetOf choose the "PRI"
// collector, so the name itself is not parsed for an argument.
static DataCollectionError ReadPrimaryIcmpStatistic(Node &node, const wchar_t *, int function, wchar_t *buffer, size_t size)
{
   return node.getIcmpStatistic(nullptr, static_cast<IcmpStatFunction>(function), buffer, size);
}

// Serves the names with parentheses. The whole metric name is passed on, since IcmpTargetOf
// extracts the argument itself and may hand the full name to objectFromParameter.
static DataCollectionError ReadTargetIcmpStatistic(Node &node, const wchar_t *name, int function, wchar_t *buffer, size_t size)
{
   return node.getIcmpStatistic(name, static_cast<IcmpStatFunction>(function), buffer, size);
}

// Answers with the address of the next hop as text. A route that cannot be found is still a
// successful read with the value "UNREACHABLE"; DCE_NOT_SUPPORTED is kept for nodes with neither
// SNMP nor an agent and for arguments that are not a usable unicast address.
static DataCollectionError ReadNextHop(Node &node, const wchar_t *name, int, wchar_t *buffer, size_t size)
{
   if ((node.getCapabilities() & (NC_IS_SNMP | NC_IS_NATIVE_AGENT)) == 0)
      return DCE_NOT_SUPPORTED;
   wchar_t argument[NEXT_HOP_ARGUMENT_SIZE];
   if (!AgentGetMetricArgW(name, 1, argument, NEXT_HOP_ARGUMENT_SIZE))
      return DCE_NOT_SUPPORTED;
   InetAddress destination = InetAddress::parse(argument);
   if (!IsUsableUnicastAddress(destination))
      return DCE_NOT_SUPPORTED;
   // getNextHop fills all of these, but only nextHop goes into the answer.
   InetAddress nextHop, route;
   uint32_t ifIndex;
   bool isVpn;
   wchar_t hopName[NObject::NAME_SIZE];
   if (node.getNextHop(node.getPrimaryIpAddress(), destination, &nextHop, &route, &ifIndex, &isVpn, hopName))
      wcslcpy(buffer, nextHop.toString().cstr(), size);
   else
      wcslcpy(buffer, L"UNREACHABLE", size);
   return DCE_SUCCESS;
}

static DataCollectionError ReadServiceResponseTime(Node &node, const wchar_t *name, int, wchar_t *buffer, size_t size)
{
   std::shared_ptr<NetObj> service = node.objectFromParameter(name);
   // The class test has to come before the static_cast below, because the argument may name an
   // object of another class. Such an object gets the same error as one that is not found.
   if ((service == nullptr) || (service->getObjectClass() != OBJECT_NETWORKSERVICE))
      return DCE_NOT_SUPPORTED;
   return PrintUnsigned(static_cast<NetworkService &>(*service).getResponseTime(), buffer, size);
}

static DataCollectionError ReadSnmpTrapCount(Node &node, const wchar_t *, int, wchar_t *buffer, size_t size)
{
   return PrintSigned(node.getSnmpTrapCount(), buffer, size);
}

static DataCollectionError ReadSyslogMessageCount(Node &node, const wchar_t *, int, wchar_t *buffer, size_t size)
{
   return PrintSigned(static_cast<int64_t>(node.getSyslogMessageCount()), buffer, size);
}

// Selects the value ReadZoneProxyMetric gives, passed through the integer argument of the metric
// table.
enum ZoneProxyMetric
{
   ZONE_PROXY_ASSIGNMENTS,
   ZONE_PROXY_STATE,
   ZONE_PROXY_ZONE_UIN
};

// One reader serves three metrics, as they share the lookup of the zone this node is a proxy for.
// A node that is not a proxy for a zone gets DCE_NOT_SUPPORTED, not a zero, so "no assignments"
// and "not a proxy" remain distinct.
static DataCollectionError ReadZoneProxyMetric(Node &node, const wchar_t *, int metric, wchar_t *buffer, size_t size)
{
   std::shared_ptr<Zone> zone = FindZoneByProxyId(node.getId());
   if (zone == nullptr)
      return DCE_NOT_SUPPORTED;
   switch (metric)
   {
   case ZONE_PROXY_ASSIGNMENTS:
      return PrintUnsigned(zone->getProxyNodeAssignments(node.getId()), buffer, size);
   case ZONE_PROXY_STATE:
      return PrintSigned(zone->isProxyNodeAvailable(node.getId()) ? 1 : 0, buffer, size);
   // Takes ZONE_PROXY_ZONE_UIN. A new enumerator needs its own case above, or it would report the
   // zone UIN.
   default:
      return PrintSigned(zone->getUIN(), buffer, size);
   }
}

// Every state when the argument is not one.
static constexpr int ALL_ACCESS_POINTS = -1;

// The state arrives as a plain integer so that the reader fits NodeMetricReader. The sentinel has
// to be tested before the cast to AccessPointState, and it must stay different from each real
// state. A controller with no access points answers 0.
static DataCollectionError ReadAccessPointCount(Node &node, const wchar_t *, int state, wchar_t *buffer, size_t size)
{
   if ((node.getCapabilities() & NC_IS_WIFI_CONTROLLER) == 0)
      return DCE_NOT_SUPPORTED;
   uint32_t count =
       (state == ALL_ACCESS_POINTS) ? node.getAccessPointCount() : node.getAccessPointCount(static_cast<AccessPointState>(state));
   return PrintUnsigned(count, buffer, size);
}

// The node's own names, as patterns matched without regard to case; the
// argument goes to the reader.
static const struct
{
   const wchar_t *pattern;
   NodeMetricReader read;
   // Its meaning depends on the reader: an IcmpStatFunction, a ZoneProxyMetric or an access point
   // state. Readers that leave the parameter unnamed are given 0.
   int argument;
} s_nodeMetrics[] = {
    {L"AgentStatus", ReadAgentStatus, 0},
    {L"AgentTraffic.BytesReceived", ReadAgentBytesReceived, 0},
    {L"AgentTraffic.BytesSent", ReadAgentBytesSent, 0},
    {L"ICMP.ResponseTime.Last", ReadPrimaryIcmpStatistic, ICMP_STAT_LAST},
    {L"ICMP.ResponseTime.Min", ReadPrimaryIcmpStatistic, ICMP_STAT_MIN},
    {L"ICMP.ResponseTime.Max", ReadPrimaryIcmpStatistic, ICMP_STAT_MAX},
    {L"ICMP.ResponseTime.Average", ReadPrimaryIcmpStatistic, ICMP_STAT_AVERAGE},
    {L"ICMP.PacketLoss", ReadPrimaryIcmpStatistic, ICMP_STAT_LOSS},
    {L"ICMP.Jitter", ReadPrimaryIcmpStatistic, ICMP_STAT_JITTER},
    {L"ICMP.ResponseTime.Last(*)", ReadTargetIcmpStatistic, ICMP_STAT_LAST},
    {L"ICMP.ResponseTime.Min(*)", ReadTargetIcmpStatistic, ICMP_STAT_MIN},
    {L"ICMP.ResponseTime.Max(*)", ReadTargetIcmpStatistic, ICMP_STAT_MAX},
    {L"ICMP.ResponseTime.Average(*)", ReadTargetIcmpStatistic, ICMP_STAT_AVERAGE},
    {L"ICMP.PacketLoss(*)", ReadTargetIcmpStatistic, ICMP_STAT_LOSS},
    {L"ICMP.Jitter(*)", ReadTargetIcmpStatistic, ICMP_STAT_JITTER},
    {L"Net.IP.NextHop(*)", ReadNextHop, 0},
    {L"NetSvc.ResponseTime(*)", ReadServiceResponseTime, 0},
    {L"ReceivedSNMPTraps", ReadSnmpTrapCount, 0},
    {L"ReceivedSyslogMessages", ReadSyslogMessageCount, 0},
    {L"ZoneProxy.Assignments", ReadZoneProxyMetric, ZONE_PROXY_ASSIGNMENTS},
    {L"ZoneProxy.State", ReadZoneProxyMetric, ZONE_PROXY_STATE},
    {L"ZoneProxy.ZoneUIN", ReadZoneProxyMetric, ZONE_PROXY_ZONE_UIN},
    {L"WirelessController.APCount.Operational", ReadAccessPointCount, AP_UP},
    {L"WirelessController.APCount.Unprovisioned", ReadAccessPointCount, AP_UNPROVISIONED},
    {L"WirelessController.APCount.Down", ReadAccessPointCount, AP_DOWN},
    {L"WirelessController.APCount.Total", ReadAccessPointCount, ALL_ACCESS_POINTS},
};

// What the node answers of itself: internal metrics and tables, ICMP
// statistics, next hops, access point counts, and the reads clients make
// of it under the rights of each origin (node-internal-metrics.cpp,
// node-internal-tables.cpp, node-topology-tables.cpp, node-next-hop.cpp,
// node-client-reads.cpp). Network reads run without a node lock held.
// The target's names first, then the node's own; any other name goes to
// the server's own metrics on the management node. A known name
// whose condition fails is NOT_SUPPORTED.
DataCollectionError Node::getInternalMetric(const wchar_t *name, wchar_t *buffer, size_t size)
{
   DataCollectionError rc = DataCollectionTarget::getInternalMetric(name, buffer, size);
   // Only DCE_NOT_SUPPORTED lets the search go on. Another error from the base class is a final
   // answer, so the table below cannot hide it.
   if (rc != DCE_NOT_SUPPORTED)
      return rc;
   for (const auto &metric : s_nodeMetrics)
   {
      // The first matching pattern decides, and its result is returned even when it is an error. A
      // new pattern that overlaps an existing one therefore depends on its place in the table.
      if (MatchStringW(metric.pattern, name, false))
         return metric.read(*this, name, metric.argument, buffer, size);
   }
   if ((getCapabilities() & NC_IS_LOCAL_MGMT) == 0)
      return DCE_NOT_SUPPORTED;
   return static_cast<DataCollectionError>(ReadManagementServerMetric(name, buffer, size));
}

int64_t Node::getSnmpTrapCount() const
{
   // The counter is read under the node's mutex, so callers must not rely on it staying the same
   // after the return.
   LockGuard guard(m_mutex);
   return m_received.snmpTrapCount;
}

// The collector name the metric's first argument stands for; false with
// the error when it names none.
static bool IcmpTargetOf(const Node &node, const wchar_t *metric, String *target, DataCollectionError *error)
{
   // Turns the metric into a key of m_icmp.statCollectors. The argument is tried as a ready
   // collector name, then as an address, then as a child object; the first form that fits wins.
   if (metric == nullptr)
   {
      *target = L"PRI";
      return true;
   }
   wchar_t argument[ICMP_TARGET_ARGUMENT_SIZE];
   if (!AgentGetMetricArgW(metric, 1, argument, ICMP_TARGET_ARGUMENT_SIZE))
   {
      *error = DCE_NOT_SUPPORTED;
      return false;
   }
   // The first character is checked before the second so that an empty argument is not read past
   // its terminator. A name such as "N:eth0" is used as the key unchanged.
   if ((argument[0] != 0) && (argument[1] == L':'))
   {
      *target = argument;
      return true;
   }
   InetAddress address = InetAddress::parse(argument);
   if (address.isValid())
   {
      *target = String(L"A:") + address.toString();
      return true;
   }
   // The object is used only for its name: an interface called eth0 gives the key "N:eth0". Other
   // classes are refused with DCE_NO_SUCH_INSTANCE, the same error as for an unknown object.
   std::shared_ptr<NetObj> object = node.objectFromParameter(metric);
   if ((object == nullptr) || ((object->getObjectClass() != OBJECT_INTERFACE) && (object->getObjectClass() != OBJECT_ACCESSPOINT)))
   {
      *error = DCE_NO_SUCH_INSTANCE;
      return false;
   }
   *target = String(L"N:") + object->getName();
   return true;
}

static uint32_t IcmpStatisticOf(const IcmpStatCollector &collector, IcmpStatFunction function)
{
   // The caller must hold the node's mutex, as the collector belongs to the node's map, and must
   // have checked that it has samples.
   switch (function)
   {
   case ICMP_STAT_LAST:
      return collector.last();
   case ICMP_STAT_MIN:
      return collector.minimum();
   case ICMP_STAT_MAX:
      return collector.maximum();
   case ICMP_STAT_AVERAGE:
      return collector.average();
   case ICMP_STAT_LOSS:
      return static_cast<uint32_t>(collector.packetLoss());
   default:
      return collector.jitter();
   }
}

// The statistic of the collector the metric's first argument names
// ("PRI" for a null metric): a collector name ("X:..."), an address, or
// a child interface or access point. NO_SUCH_INSTANCE without such a
// collector, COLLECTION_ERROR while it holds no sample.
DataCollectionError Node::getIcmpStatistic(const wchar_t *metric, IcmpStatFunction function, wchar_t *buffer, size_t size) const
{
   String target;
   DataCollectionError error = DCE_SUCCESS;
   // The target is resolved before the mutex is taken, so the object lookup runs without it. From
   // the lookup in the map to the formatting the lock is held, because the iterator and the
   // collector must stay valid.
   if (!IcmpTargetOf(*this, metric, &target, &error))
      return error;

   LockGuard guard(m_mutex);
   auto it = m_icmp.statCollectors.find(target.cstr());
   if (it == m_icmp.statCollectors.end())
      return DCE_NO_SUCH_INSTANCE;
   if (it->second->isEmpty())
      return DCE_COLLECTION_ERROR;
   if (function <= ICMP_STAT_JITTER)
      PrintUnsigned(IcmpStatisticOf(*it->second, function), buffer, size);
   return DCE_SUCCESS;
}

// Shared by both getAccessPointCount overloads, which differ only in the predicate. The count
// covers access points of the wireless domain whose controller is this node.
uint32_t NodeClientView::countControlledAccessPoints(const Node &node, const std::function<bool(AccessPointState)> &accepts)
{
   std::unique_ptr<SharedObjectArray<NetObj>> domains(node.getParents(OBJECT_WIRELESSDOMAIN));
   if (domains->isEmpty())
      return 0;
   uint32_t count = 0;
   // The cast relies on getParents having been asked for OBJECT_WIRELESSDOMAIN only, and index 0
   // on the empty check above. The first domain in the list is the one counted.
   for (const std::shared_ptr<AccessPoint> &accessPoint : static_cast<WirelessDomain &>(*domains->getShared(0)).getAccessPoints())
   {
      // The controller is compared because a domain can hold access points of other controllers.
      // With five in the domain, three under this node and two of those accepted, the result is 2.
      if ((accessPoint->getControllerId() == node.id) && accepts(accessPoint->getApState()))
         count++;
   }
   return count;
}

uint32_t Node::getAccessPointCount(AccessPointState state) const
{
   return NodeClientView::countControlledAccessPoints(*this, [state](AccessPointState apState) { return apState == state; });
}

uint32_t Node::getAccessPointCount() const
{
   return NodeClientView::countControlledAccessPoints(*this, [](AccessPointState) { return true; });
}
