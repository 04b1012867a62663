// The traffic-analysis skill's view of observers and points and its counter
// reads, with what its table functions share: the point and node the model
// names, the JSON forms of a point and a host record, the texts of the
// connectors' result codes and the request names that carry a host key.
#include "traffic.h"

#include "aikit.h"

#include <ovcore-ai-functions.h>
#include <ovcore-business-observation-hosts.h>
#include <ovcore-business-observationpoint.h>
#include <ovcore-business-trafficobserver.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-classes.h>
#include <ovcore-objects-index.h>
#include <ovcore-objects-indexes.h>
#include <ovcore-objects-lookup.h>
#include <ovcore-objects-status.h>
#include <ovjson.h>
#include <ovunicode-string.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <cwchar>

// Describes observers, points and host records as JSON and reads current counters from the
// connectors one value at a time. Arguments pass through ResolveReadable, which looks an object
// up, checks its class and then the user's access; the listing functions filter by access while
// they collect. A counter that cannot be read becomes null beside the others, so one failure does
// not lose the answer. HostRequestName, DescribeHostRecord and TrafficResultText also serve the
// table functions, so a change to their output shows there too.
const char TRAFFIC_UNUSABLE_HOST_KEY[] = "host key reported by the traffic analyzer cannot be used in a query";

namespace
{
// Capability bits from 0x01 upwards, under the names the model reads.
const char *const CAPABILITY_NAMES[] = {
    "host-l7-breakdown",     "host-peers",        "point-l7-breakdown",    "point-top-talkers", "point-dscp-breakdown",
    "historical-timeseries", "sync-host-aliases", "authoritative-host-set"};

// Pairs the metric name sent to the connector with the key the model sees, so that either can
// change without the other.
struct CounterName
{
   const char *request;
   const char *key;
};

const CounterName POINT_STATISTICS[] = {
    {"ThroughputIn", "throughput_in_bps"},
    {"ThroughputOut", "throughput_out_bps"},
    {"BytesIn", "bytes_in"},
    {"BytesOut", "bytes_out"},
    {"PacketsIn", "packets_in"},
    {"PacketsOut", "packets_out"},
    {"ActiveHosts", "active_hosts"},
    {"ActiveFlows", "active_flows"},
    {"Drops", "dropped_packets"},
    {"TcpRetransmits", "tcp_retransmits"},
};

// These are base names only: HostRequestName adds the point and the host key before a query. The
// point statistics go out as they stand.
const CounterName HOST_COUNTERS[] = {
    {"Host.BytesIn", "bytes_in"},       {"Host.BytesOut", "bytes_out"},       {"Host.PacketsIn", "packets_in"},
    {"Host.PacketsOut", "packets_out"}, {"Host.ActiveFlows", "active_flows"}, {"Host.TcpRetransmits", "tcp_retransmits"},
    {"Host.Alerts", "backend_alerts"},
};

// The value buffer of one connector read.
constexpr size_t VALUE_SIZE = 256;

// The numbers must follow the connection states TrafficObserver reports; a state not listed here
// reads as UNKNOWN.
const char *ConnectionStateText(int16_t state)
{
   switch (state)
   {
   case 1:
      return "CONNECTED";
   case 2:
      return "UNREACHABLE";
   case 3:
      return "AUTH_FAILURE";
   default:
      return "UNKNOWN";
   }
}

const char *PointStateText(int16_t state)
{
   switch (state)
   {
   case 1:
      return "ACTIVE";
   case 2:
      return "INACTIVE";
   default:
      return "UNKNOWN";
   }
}

// Analysers report UTF-8 that may not be valid; the JSON writer refuses
// such text, so it goes through the wide form, which replaces bad bytes.
json_t *AnalyserText(const std::string &text)
{
   return json_string_w(UTF8ToWide(text.c_str()).c_str());
}

json_t *StatusText(const NetObj &object)
{
   return json_string_w(GetStatusAsText(object.getStatus(), true));
}

// The listing functions use this as their filter; deleted objects are left out even for a user
// with access.
bool IsReadable(const NetObj &object, uint32_t userId)
{
   return !object.isDeleted() && object.checkAccessRights(userId, OBJECT_ACCESS_READ);
}

template <typename T>
std::shared_ptr<T> ResolveReadable(json_t *arguments, const char *key, int objectClass, const char *notFound, uint32_t userId,
                                   std::string *error)
{
   std::shared_ptr<NetObj> object = FindObjectByNameOrId(arguments, key, objectClass);
   // The class is compared here because the cast at the end is unchecked. A match of another class
   // is reported as not found.
   if ((object == nullptr) || (object->getObjectClass() != objectClass))
   {
      *error = Refusal(notFound);
      return nullptr;
   }
   // Comes after the class test, so "not found" and "access denied" stay separate answers. *error
   // is written only on the paths that return null.
   if (!object->checkAccessRights(userId, OBJECT_ACCESS_READ))
   {
      *error = Refusal(AI_ACCESS_DENIED);
      return nullptr;
   }
   return std::static_pointer_cast<T>(object);
}

// The position in the name list is the bit number: 0x05 has bits 0 and 2 set and gives
// "host-l7-breakdown" and "point-l7-breakdown". Bits beyond the end of the list are passed over
// without a name, so append new names and do not reorder.
json_t *CapabilityNames(uint64_t capabilities)
{
   json_t *names = json_array();
   for (size_t bit = 0; bit < sizeof(CAPABILITY_NAMES) / sizeof(CAPABILITY_NAMES[0]); bit++)
      if ((capabilities & (UINT64_C(1) << bit)) != 0)
         json_array_append_new(names, json_string(CAPABILITY_NAMES[bit]));
   return names;
}

json_t *DescribeObserver(const TrafficObserver &observer)
{
   json_t *json = json_object();
   json_object_set_new(json, "id", json_integer(observer.getId()));
   json_object_set_new(json, "name", json_string_w(observer.getName()));
   json_object_set_new(json, "status", StatusText(observer));
   json_object_set_new(json, "connector", json_string_w(observer.getConnectorName().cstr()));
   json_object_set_new(json, "connection_state", json_string(ConnectionStateText(observer.getConnectionState())));
   json_object_set_new(json, "backend_product", AnalyserText(observer.getProduct()));
   json_object_set_new(json, "backend_version", AnalyserText(observer.getVersion()));
   json_object_set_new(json, "backend_edition", AnalyserText(observer.getEdition()));
   json_object_set_new(json, "capabilities", CapabilityNames(observer.getCapabilities()));
   json_object_set_new(json, "zone_uin", json_integer(observer.getZoneUIN()));
   json_object_set_new(json, "last_discovery_time", json_timestamp_or_null(observer.getLastDiscoveryTime()));
   json_object_set_new(json, "last_discovery_success", json_boolean(observer.getLastDiscoveryStatus() == 0));
   uint32_t linkedNodeId = observer.getLinkedNodeId();
   // An ID of 0 means no linked node, and both keys are left out. If the ID is set but the node is
   // gone, the ID appears alone.
   if (linkedNodeId != 0)
   {
      json_object_set_new(json, "linked_node_id", json_integer(linkedNodeId));
      std::shared_ptr<NetObj> node = FindObjectById(linkedNodeId, OBJECT_NODE);
      if (node != nullptr)
         json_object_set_new(json, "linked_node_name", json_string_w(node->getName()));
   }
   json_object_set_new(json, "observation_point_count", json_integer(observer.getChildrenCount(OBJECT_OBSERVATIONPOINT)));
   return json;
}

// A whole integer, else a whole real, else the text as it stands.
json_t *StatisticValue(const wchar_t *text)
{
   // Empty text has to be kept from the parsers: they would stop at its end at once and turn it
   // into the number 0.
   if (*text != 0)
   {
      wchar_t *end;
      // wcstoll sets errno only on failure, so an old value has to be cleared or a good number
      // could be rejected.
      errno = 0;
      long long integer = wcstoll(text, &end, 10);
      if ((*end == 0) && (errno == 0))
         return json_integer(integer);
      // Catches what the integer parse left: "12.5" stops at the point and becomes 12.5, and a
      // number too large for 64 bits becomes an approximate real. "n/a" fails here as well and
      // stays text.
      double real = wcstod(text, &end);
      // The JSON writer takes no infinity or NaN.
      if ((*end == 0) && std::isfinite(real))
         return json_real(real);
   }
   return json_string_w(text);
}

// The number the text begins with; null when it begins with none, for a
// counter the analyser could not give is not 0.
json_t *CounterValue(const wchar_t *text)
{
   // Unlike StatisticValue, this accepts trailing text: "1500 pkts" gives 1500 and "12.7" gives
   // 12, while an empty string gives null.
   wchar_t *end;
   long long value = wcstoll(text, &end, 10);
   return (end != text) ? json_integer(value) : json_null();
}

// Adds the counters to the element it is given and returns that same element, so the caller can
// build, fill and append it in one expression.
json_t *HostCounters(Node *node, const ObservationPointHostRecord &record, json_t *element)
{
   json_t *counters = json_object();
   // Holds one reason for the whole set; when several counters fail for different reasons, the
   // last one is reported.
   const char *failure = nullptr;
   for (const CounterName &counter : HOST_COUNTERS)
   {
      std::wstring name;
      if (!HostRequestName(counter.request, record, &name))
      {
         // The key is written even without a value, so each element has the same set of counters.
         json_object_set_new(counters, counter.key, json_null());
         failure = TRAFFIC_UNUSABLE_HOST_KEY;
         continue;
      }
      wchar_t value[VALUE_SIZE] = {};
      DataCollectionError rc = GetObservationPointHostMetric(node, name.c_str(), value, VALUE_SIZE);
      // Ends the text inside the buffer whatever the connector wrote, since the parsers read up to
      // the terminator.
      value[VALUE_SIZE - 1] = 0;
      if (rc != DCE_SUCCESS)
         failure = TrafficResultText(rc);
      json_object_set_new(counters, counter.key, (rc == DCE_SUCCESS) ? CounterValue(value) : json_null());
   }
   json_object_set_new(element, "current_counters", counters);
   if (failure != nullptr)
      json_object_set_new(element, "counters_error", json_string(failure));
   return element;
}
} // namespace

// Callers ask only after a failure. Codes not listed, including any added later, fall back to the
// general text.
const char *TrafficResultText(uint32_t result)
{
   switch (result)
   {
   case 1:
      return "communication error with traffic analyzer backend";
   case 2:
      return "not supported by this traffic analyzer";
   case 4:
      return "host is not known to the traffic analyzer";
   case 6:
      return "access denied by traffic analyzer backend";
   default:
      return "collection error";
   }
}

// Takes the time of the call. The callers add it after their queries, so it marks when the answer
// was put together.
json_t *TrafficAsOf()
{
   return json_timestamp_or_null(time(nullptr));
}

bool HostRequestName(const char *baseName, const ObservationPointHostRecord &record, std::wstring *name)
{
   // Parentheses enclose the argument and a comma would divide it, so a key holding one of them
   // cannot be sent. A colon is allowed, as IPv6 addresses need it; the first colon ends the point
   // ID.
   if (strpbrk(record.hostKey, "(),") != nullptr)
      return false;
   *name = UTF8ToWide(baseName) + L"(" + std::to_wstring(record.pointId) + L":" + UTF8ToWide(record.hostKey) + L")";
   return true;
}

// The error text is ready to be returned to the model as it is, which is what the callers do when
// the result is null.
std::shared_ptr<ObservationPoint> ResolveObservationPointArgument(json_t *arguments, uint32_t userId, std::string *error)
{
   return ResolveReadable<ObservationPoint>(arguments, "point", OBJECT_OBSERVATIONPOINT, "Observation point not found", userId, error);
}

std::shared_ptr<Node> ResolveNodeArgument(json_t *arguments, uint32_t userId, std::string *error)
{
   return ResolveReadable<Node>(arguments, "object", OBJECT_NODE, "Node not found", userId, error);
}

json_t *DescribeObservationPoint(const ObservationPoint &point)
{
   json_t *json = json_object();
   json_object_set_new(json, "id", json_integer(point.getId()));
   json_object_set_new(json, "name", json_string_w(point.getName()));
   json_object_set_new(json, "status", StatusText(point));
   json_object_set_new(json, "observer_id", json_integer(point.getObserverId()));
   std::shared_ptr<TrafficObserver> owner = point.getOwner();
   if (owner != nullptr)
      json_object_set_new(json, "observer_name", json_string_w(owner->getName()));
   json_object_set_new(json, "external_id", AnalyserText(point.getExternalId()));
   json_object_set_new(json, "type", AnalyserText(point.getPointType()));
   json_object_set_new(json, "state", json_string(PointStateText(point.getPointState())));
   json_object_set_new(json, "provider_state", AnalyserText(point.getProviderState()));
   json_object_set_new(json, "in_scope", json_boolean(point.isInScope()));
   json_object_set_new(json, "zone_uin", json_integer(point.getEffectiveZoneUIN()));
   json_object_set_new(json, "sampling_rate", json_integer(point.getSamplingRate()));
   json_object_set_new(json, "local_networks", AnalyserText(point.getLocalNetworks()));
   json_object_set_new(json, "last_discovery_time", json_timestamp_or_null(point.getLastDiscoveryTime()));
   // Counts host records, not distinct nodes: a node matched under two addresses adds 2.
   json_object_set_new(json, "matched_node_count",
                       json_integer(static_cast<json_int_t>(GetObservationPointMatchedHosts(point.getId()).size())));
   return json;
}

// The caller owns the result and may add to it, as both the counter and the table functions do.
json_t *DescribeHostRecord(const ObservationPointHostRecord &record)
{
   json_t *json = json_object();
   json_object_set_new(json, "point_id", json_integer(record.pointId));
   auto point = std::static_pointer_cast<ObservationPoint>(FindObjectById(record.pointId, OBJECT_OBSERVATIONPOINT));
   // A record can name a point that no longer exists; then only its ID is given and the rest of
   // the description still follows.
   if (point != nullptr)
   {
      json_object_set_new(json, "point_name", json_string_w(point->getName()));
      json_object_set_new(json, "point_state", json_string(PointStateText(point->getPointState())));
      json_object_set_new(json, "sampling_rate", json_integer(point->getSamplingRate()));
      std::shared_ptr<TrafficObserver> owner = point->getOwner();
      if (owner != nullptr)
      {
         json_object_set_new(json, "observer_id", json_integer(owner->getId()));
         json_object_set_new(json, "observer_name", json_string_w(owner->getName()));
      }
   }
   json_object_set_new(json, "host_key", AnalyserText(record.hostKey));
   json_object_set_new(json, "ip_address", record.ipAddress.toJson());
   json_object_set_new(json, "vlan", json_integer(record.vlan));
   json_object_set_new(json, "first_seen", json_timestamp_or_null(record.firstSeen));
   json_object_set_new(json, "last_seen", json_timestamp_or_null(record.lastSeen));
   std::string instance = std::to_string(record.pointId) + ":" + record.hostKey;
   CutUTF8(&instance, 191);
   json_object_set_new(json, "dci_instance", AnalyserText(instance));
   return json;
}

std::string F_GetTrafficObservers(json_t *, uint32_t userId)
{
   std::unique_ptr<SharedObjectArray<NetObj>> observers =
       g_idxTrafficObserverById.getObjects([userId](NetObj *object) { return IsReadable(*object, userId); });
   // Also true when observers exist but the user may read none of them, hence "or accessible". The
   // answer is then a plain sentence, not a JSON list.
   if (observers->isEmpty())
      return "No traffic observers are configured or accessible. Traffic analysis tools are not available.";
   json_t *list = json_array();
   for (int i = 0; i < observers->size(); i++)
      json_array_append_new(list, DescribeObserver(static_cast<const TrafficObserver &>(*observers->get(i))));
   return JsonResult(list);
}

std::string F_GetObservationPoints(json_t *arguments, uint32_t userId)
{
   // 0 stands for no restriction and is replaced only when the argument is given and resolves.
   uint32_t observerId = 0;
   if (json_object_get(arguments, "observer") != nullptr)
   {
      std::string error;
      std::shared_ptr<TrafficObserver> observer =
          ResolveReadable<TrafficObserver>(arguments, "observer", OBJECT_TRAFFICOBSERVER, "Traffic observer not found", userId, &error);
      // An observer that cannot be resolved ends the call; going on with 0 would list the points
      // of all observers as if they belonged to the one asked for.
      if (observer == nullptr)
         return error;
      observerId = observer->getId();
   }
   std::unique_ptr<SharedObjectArray<NetObj>> points = g_idxObservationPointById.getObjects(
       [userId, observerId](NetObj *object)
       {
          return IsReadable(*object, userId) &&
                 ((observerId == 0) || (static_cast<const ObservationPoint *>(object)->getObserverId() == observerId));
       });
   if (points->isEmpty())
      return "No observation points found";
   json_t *list = json_array();
   for (int i = 0; i < points->size(); i++)
      json_array_append_new(list, DescribeObservationPoint(static_cast<const ObservationPoint &>(*points->get(i))));
   return JsonResult(list);
}

// Starts from the full description of the point and adds the statistics to it. Each value is a
// separate connector call, so the figures can come from slightly different moments.
std::string F_GetObservationPointStatistics(json_t *arguments, uint32_t userId)
{
   std::string error;
   std::shared_ptr<ObservationPoint> point = ResolveObservationPointArgument(arguments, userId, &error);
   if (point == nullptr)
      return error;
   json_t *answer = DescribeObservationPoint(*point);
   json_t *statistics = json_object();
   bool anyValue = false;
   for (const CounterName &statistic : POINT_STATISTICS)
   {
      wchar_t value[VALUE_SIZE] = {};
      DataCollectionError rc = point->getMetricFromConnector(UTF8ToWide(statistic.request).c_str(), value, VALUE_SIZE);
      value[VALUE_SIZE - 1] = 0;
      // One success is enough to leave out the note; single failures show only as null.
      anyValue = anyValue || (rc == DCE_SUCCESS);
      json_object_set_new(statistics, statistic.key, (rc == DCE_SUCCESS) ? StatisticValue(value) : json_null());
   }
   json_object_set_new(answer, "statistics", statistics);
   if (!anyValue)
      json_object_set_new(answer, "note",
                          json_string("Traffic analyzer backend did not return any statistics (backend unreachable or point inactive)"));
   json_object_set_new(answer, "as_of", TrafficAsOf());
   return JsonResult(answer);
}

std::string F_GetNodeTrafficContext(json_t *arguments, uint32_t userId)
{
   std::string error;
   std::shared_ptr<Node> node = ResolveNodeArgument(arguments, userId, &error);
   if (node == nullptr)
      return error;
   json_t *answer = json_object();
   json_object_set_new(answer, "node_id", json_integer(node->getId()));
   json_object_set_new(answer, "node_name", json_string_w(node->getName()));
   std::vector<ObservationPointHostRecord> records = GetObservationPointHostsForNode(node->getId());
   json_object_set_new(answer, "observed", json_boolean(!records.empty()));
   // A node that nobody sees is a normal answer here, with "observed" false and a hint, while the
   // node table functions refuse in the same case.
   if (records.empty())
   {
      json_object_set_new(answer, "note",
                          json_string("Node is not seen by any observation point. Traffic data is not available for this node; use "
                                      "get-observation-points to check observer scope and local networks."));
      return JsonResult(answer);
   }
   json_t *points = json_array();
   // A node seen by several points gets one element for each record. Their counters are not added
   // up, since two points may have counted the same packets.
   for (const ObservationPointHostRecord &record : records)
      json_array_append_new(points, HostCounters(node.get(), record, DescribeHostRecord(record)));
   json_object_set_new(answer, "observation_points", points);
   json_object_set_new(answer, "as_of", TrafficAsOf());
   return JsonResult(answer);
}
