// What the status and configuration polls learn from ntopng: its identity,
// the capabilities its endpoints show, and its interfaces as observation
// points with their local networks.
#include "ntopng.h"

#include <ovlog.h>
#include <ovunicode-string.h>

#include <cstring>
#include <string>

namespace
{
// Ties an endpoint to the capability bit that its presence sets. With withBody the probe sends an
// empty JSON object, otherwise no body.
struct CapabilityProbe
{
   const char *path;
   uint64_t bit;
   bool withBody;
};

const CapabilityProbe s_probes[] = {
    {"/lua/rest/v2/get/interface/l7/data.lua", 0x04, false},
    {"/lua/rest/v2/get/interface/top/hosts.lua", 0x08, false},
    {"/lua/rest/v2/get/interface/dscp/stats.lua", 0x10, false},
    {"/lua/rest/v2/set/host/alias.lua", 0x40, true},
};

// ntopng's "not found" answer to an endpoint it does not have.
constexpr int64_t RC_NOT_FOUND = -3;

// The order of the tests decides when several flags are set: an element marked both pcap and
// packet is reported as "pcap". The result is a string literal, so it outlives the element.
const char *PointType(json_t *element)
{
   if (NtopngIsTrue(json_object_get(element, "is_pcap_interface")))
      return "pcap";
   if (NtopngIsTrue(json_object_get(element, "is_zmq_interface")))
      return "zmq";
   if (NtopngIsTrue(json_object_get(element, "is_packet_interface")))
      return "packet";
   return "other";
}

// Returns a new list that passes to the caller, or null when the request fails or the answer has
// no networks. The status is not passed on, so a failure here costs a point its networks but does
// not stop the discovery.
StringList *LocalNetworks(json_t *credentials, int ifid)
{
   char path[128];
   snprintf(path, sizeof(path), "/lua/rest/v2/get/network/networks.lua?ifid=%d", ifid);
   TrafficConnectorStatus status;
   json_t *envelope = NtopngApiRequest(credentials, path, nullptr, &status);
   // Jansson returns null when asked for a member of null, so a failed request falls through to
   // the null result without a check of its own.
   json_t *networks = json_object_get(envelope, "rsp");
   StringList *result = nullptr;
   if (json_is_array(networks) && (json_array_size(networks) > 0))
   {
      result = new StringList();
      size_t i;
      json_t *network;
      json_array_foreach(networks, i, network)
      {
         const char *id = json_string_value(json_object_get(network, "id"));
         if (id != nullptr)
            result->add(UTF8ToWide(id).c_str());
      }
   }
   json_decref(envelope);
   return result;
}

// Returns a new descriptor for the caller to own, or null when ifid is missing or is neither a
// string nor an integer. Each accepted interface costs one more request, for its networks.
ObservationPointDescriptor *PointOf(json_t *credentials, json_t *element)
{
   json_t *ifidValue = json_object_get(element, "ifid");
   if (!json_is_string(ifidValue) && !json_is_integer(ifidValue))
      return nullptr;
   int ifid = static_cast<int>(json_integer_or(ifidValue, 0));
   auto point = new ObservationPointDescriptor();
   snprintf(point->externalId, sizeof(point->externalId), "%d", ifid);
   const char *name = json_string_value(json_object_get(element, "name"));
   // The name falls back from "name" to "ifname" and then to the interface number as text, so
   // interface 3 without either is called "3".
   if (name == nullptr)
      name = json_string_value(json_object_get(element, "ifname"));
   CopyText(point->name, (name != nullptr) ? name : point->externalId);
   const char *type = PointType(element);
   CopyText(point->pointType, type);
   // Hosts are matched to nodes only where ntopng captures the traffic itself.
   point->inScope = (strcmp(type, "packet") == 0) || (strcmp(type, "pcap") == 0);
   point->state = 1;
   CopyText(point->providerState, "active");
   point->localNetworks = LocalNetworks(credentials, ifid);
   ovlog_debug_tag(NTOPNG_DEBUG_TAG, 6, L"NtopngDiscoverPoints: discovered interface %hs (%hs, type %hs)", point->externalId, point->name,
                   type);
   return point;
}
} // namespace

uint64_t NtopngGetCapabilities(json_t *credentials)
{
   // Bits 0, 1 and 7 are reported without a probe. If all four probes succeed, the mask becomes
   // 0x83 | 0x04 | 0x08 | 0x10 | 0x40 = 0xDF.
   uint64_t mask = 0x83;
   for (const CapabilityProbe &probe : s_probes)
   {
      json_t *body = probe.withBody ? json_object() : nullptr;
      int64_t rc = 0;
      // Any return code except RC_NOT_FOUND counts as present, even an error, since an endpoint
      // that complains about missing parameters still exists. A probe that itself fails leaves the
      // bit clear.
      if (NtopngApiProbe(credentials, probe.path, body, &rc) && (rc != RC_NOT_FOUND))
         mask |= probe.bit;
      // Jansson ignores a null here, so probes without a body need no separate branch.
      json_decref(body);
   }
   ovlog_debug_tag(NTOPNG_DEBUG_TAG, 6, L"NtopngGetCapabilities: capability set 0x%08X", static_cast<unsigned int>(mask));
   return mask;
}

TrafficConnectorStatus NtopngGetBackendInfo(json_t *credentials, TrafficBackendInfo *info)
{
   TrafficConnectorStatus status;
   json_t *envelope = NtopngApiRequest(credentials, "/lua/rest/v2/get/ntopng/about.lua", nullptr, &status);
   // Only this request decides the returned status; the capability probes that follow can clear
   // bits but not turn success into an error.
   if (envelope == nullptr)
      return status;
   json_t *about = json_object_get(envelope, "rsp");
   const char *product = json_string_value(json_object_get(about, "product"));
   CopyText(info->product, (product != nullptr) ? product : "ntopng");
   CopyText(info->version, json_string_value(json_object_get(about, "version")));
   CopyText(info->edition, json_string_value(json_object_get(about, "release")));
   // The strings read above belong to the envelope, so it is released only after they have been
   // copied.
   json_decref(envelope);
   info->capabilities = NtopngGetCapabilities(credentials);
   return TC_SUCCESS;
}

TrafficConnectorStatus NtopngDiscoverPoints(json_t *credentials, ObservationPointDescriptor **points)
{
   *points = nullptr;
   TrafficConnectorStatus status;
   json_t *envelope = NtopngApiRequest(credentials, "/lua/rest/v2/get/ntopng/interfaces.lua", nullptr, &status);
   if (envelope == nullptr)
      return status;
   json_t *interfaces = json_object_get(envelope, "rsp");
   if (!json_is_array(interfaces))
   {
      ovlog_debug_tag(NTOPNG_DEBUG_TAG, 5, L"NtopngDiscoverPoints: response does not contain interface list");
      json_decref(envelope);
      return TC_API_ERROR;
   }
   // Tail points at the link to fill next, first the caller's pointer and then the next member of
   // the last point. This keeps ntopng's order and needs no special case for the first point.
   ObservationPointDescriptor **tail = points;
   size_t i;
   json_t *element;
   json_array_foreach(interfaces, i, element)
   {
      // An unusable element is skipped and the rest of the list is still read.
      ObservationPointDescriptor *point = PointOf(credentials, element);
      if (point == nullptr)
         continue;
      *tail = point;
      tail = &point->next;
   }
   // An empty interface list is a success with no points, while a list whose entries were all
   // rejected is an API error. This must be worked out before the envelope is released, because
   // interfaces belongs to it.
   bool unusable = (*points == nullptr) && (json_array_size(interfaces) > 0);
   json_decref(envelope);
   if (unusable)
   {
      ovlog_debug_tag(NTOPNG_DEBUG_TAG, 5, L"NtopngDiscoverPoints: interface list contains no usable entries");
      return TC_API_ERROR;
   }
   return TC_SUCCESS;
}
