// The admission check of an address reported by a source that knows
// nothing more about it (traps, syslog, active discovery): invalid, known
// and already queued addresses stay out of the discovery pipeline.
#include "ovcore-classes-subnet.h"
#include "ovcore-nodes-discovery-pipeline.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-usable-address.h"
#include "ovcore-topology-discovery-queue.h"
#include "ovcore-topology-discovery.h"

#include <ovlog.h>

// Decides whether a bare address goes to the discovery queue. AdmitPotentialNode runs the refusals
// in turn, each logging its reason and ending the check: an unusable address, one known to a node,
// a cluster or the queue, and the base or broadcast address of an existing subnet. An address that
// passes takes over the mask of its subnet, if one is found, and is queued as a new record.
#define DEBUG_TAG L"poll.discovery"

namespace
{
// 0.0.0.0 and link-local addresses are refused as well: a probe of 0.0.0.0
// reaches the server itself, and link-local addresses name no device
// beyond one link.
bool IsValidCandidate(const InetAddress &address, int32_t zoneUIN, const wchar_t *text)
{
   if (IsUsableUnicastAddress(address))
      return true;
   ovlog_debug_tag(DEBUG_TAG, 6, L"Potential node %ls int zone %d rejected (IP address is not a valid unicast address)", text, zoneUIN);
   return false;
}

// The lookups stop at the first hit, so the log names one reason even for an address that several
// of them would know.
bool IsKnownAddress(const InetAddress &address, int32_t zoneUIN, const wchar_t *text)
{
   if (std::shared_ptr<Node> node = FindNodeByIP(zoneUIN, address))
   {
      ovlog_debug_tag(DEBUG_TAG, 6, L"Potential node %ls in zone %d rejected (IP address already known at node %ls [%u])", text, zoneUIN,
                      node->getName(), node->getId());
      return true;
   }
   // Filled by IsClusterIP and used only to word the log message.
   uint32_t clusterId = 0;
   bool isResource = false;
   if (IsClusterIP(zoneUIN, address, &clusterId, &isResource))
   {
      ovlog_debug_tag(DEBUG_TAG, 6, L"Potential node %ls in zone %d rejected (IP address is known as %ls address in cluster \"%ls\" [%u])",
                      text, zoneUIN, isResource ? L"resource" : L"synchronization", GetObjectName(clusterId, L"unknown"), clusterId);
      return true;
   }
   if (IsDiscoveredAddressQueued(zoneUIN, address))
   {
      ovlog_debug_tag(DEBUG_TAG, 6, L"Potential node %ls in zone %d rejected (IP address already queued for polling)", text, zoneUIN);
      return true;
   }
   return false;
}

bool IsSubnetBaseOrBroadcast(const InetAddress &address, const Subnet &subnet)
{
   InetAddress network = subnet.getIpAddress();
   return address.equals(network) || address.isSubnetBroadcast(network.getMaskBits());
}
} // namespace

void AdmitPotentialNode(const InetAddress &address, int32_t zoneUIN, int source, uint32_t sourceNodeId)
{
   String text = address.toString();
   auto sourceType = static_cast<DiscoveredAddressSourceType>(source);
   ovlog_debug_tag(DEBUG_TAG, 6, L"Checking address %ls in zone %d (source: %ls)", text.cstr(), zoneUIN,
                   GetDiscoveredAddressSourceTypeAsText(sourceType));
   if (!IsValidCandidate(address, zoneUIN, text.cstr()) || IsKnownAddress(address, zoneUIN, text.cstr()))
      return;

   // A copy, since the parameter is const and the mask may change below.
   InetAddress candidate = address;
   std::shared_ptr<Subnet> subnet = FindSubnetForNode(zoneUIN, address);
   // Finding no subnet is no obstacle: the address is then queued with the mask it came with.
   if (subnet != nullptr)
   {
      if (IsSubnetBaseOrBroadcast(address, *subnet))
      {
         ovlog_debug_tag(DEBUG_TAG, 6, L"Potential node %ls rejected (IP address is a base or broadcast address of existing subnet)",
                         text.cstr());
         return;
      }
      candidate.setMaskBits(subnet->getIpAddress().getMaskBits());
   }
   ovlog_debug_tag(DEBUG_TAG, 5, L"New node queued: %ls/%d", text.cstr(), candidate.getMaskBits());
   EnqueueDiscoveredAddress(new DiscoveredAddress(candidate, zoneUIN, sourceNodeId, sourceType));
}
