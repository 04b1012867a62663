// The admission check of a neighbour address that a managed node reported
// from its ARP cache or routing table. Unlike the check of addresses from
// nowhere it knows the interface the address was seen on, judges the
// address by that interface's subnet, and notices an address that moved to
// another MAC address.
#include "ovcore-classes-interface.h"
#include "ovcore-events-builder.h"
#include "ovcore-events-codes.h"
#include "ovcore-nodes-discovery-pipeline.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects.h"
#include "ovcore-objects-usable-address.h"
#include "ovcore-topology-discovery-queue.h"

#include <ovlog.h>
#include <ovshutdown.h>
#include <ovsrvndd.h>

#include <algorithm>
#include <memory>

#define NEIGHBOR_CHECK_TAG L"poll.discovery"

namespace
{
void PostDuplicateAddress(const InetAddress &address, Node &known, const Interface &iface, const MacAddress &discoveredMac,
                          const Node &source, DiscoveredAddressSourceType sourceType)
{
   uint32_t eventSource = (g_serverClusterObjectId != 0) ? g_serverClusterObjectId : g_dwMgmtNode;
   EventBuilder(SYS_DUPLICATE_IP_ADDRESS, eventSource)
       .param(L"ipAddress", address)
       .param(L"knownNodeId", known.getId())
       .param(L"knownNodeName", known.getName())
       .param(L"knownInterfaceName", iface.getName())
       .param(L"knownMacAddress", iface.getMacAddress().toString().cstr())
       .param(L"discoveredMacAddress", discoveredMac.toString().cstr())
       .param(L"discoverySourceNodeId", source.getId())
       .param(L"discoverySourceNodeName", source.getName())
       .param(L"discoveryDataSource", GetDiscoveredAddressSourceTypeAsText(sourceType))
       .post();
}

bool IsClusterAddress(const Node &node, const InetAddress &address, const wchar_t *text)
{
   uint32_t clusterId = 0;
   bool isResource = false;
   if (!IsClusterIP(node.getZoneUIN(), address, &clusterId, &isResource))
      return false;
   ovlog_debug_tag(NEIGHBOR_CHECK_TAG, 6, L"Potential node %ls rejected (IP address is known as %ls address in cluster \"%ls\" [%u])", text,
                   isResource ? L"resource" : L"synchronization", GetObjectName(clusterId, L"unknown"), clusterId);
   return true;
}

// The address is a known node's: its device's own interface list tells
// whether it still is, and whether the reporter saw it at another MAC address.
void RecheckKnownNode(Node &known, const Node &source, const InetAddress &address, const MacAddress &macAddr,
                      DiscoveredAddressSourceType sourceType, const wchar_t *text)
{
   ovlog_debug_tag(NEIGHBOR_CHECK_TAG, 6, L"IP address %ls found at node %ls [%u], re-checking interface list", text, known.getName(),
                   known.getId());
   std::unique_ptr<InterfaceList> interfaces(known.getInterfaceList());
   if (interfaces == nullptr)
   {
      ovlog_debug_tag(NEIGHBOR_CHECK_TAG, 6,
                      L"Potential node %ls rejected (IP address already known at node %ls [%u] but interface list for that node is unavailable)",
                      text, known.getName(), known.getId());
      return;
   }
   if (interfaces->findByIpAddress(address) == nullptr)
   {
      ovlog_debug_tag(NEIGHBOR_CHECK_TAG, 6,
                      L"IP address %ls already known at node %ls [%u] but not found in actual interface list, forcing configuration poll", text,
                      known.getName(), known.getId());
      known.forceConfigurationPoll();
      return;
   }
   ovlog_debug_tag(NEIGHBOR_CHECK_TAG, 6, L"Potential node %ls rejected (IP address already known at node %ls [%u])", text, known.getName(),
                   known.getId());
   std::shared_ptr<Interface> iface = known.findInterfaceByIP(address);
   if ((iface == nullptr) || !macAddr.isValid())
      return;
   MacAddress knownMac = iface->getMacAddress();
   if (knownMac.isValid() && !knownMac.equals(macAddr))
      PostDuplicateAddress(address, known, *iface, macAddr, source, sourceType);
}

// The address's prefix from the reporter's interface, or false when that
// interface cannot place it.
bool PlaceOnInterface(const Node &node, const InetAddress &address, uint32_t ifIndex, const wchar_t *text, InetAddress *placed)
{
   std::shared_ptr<Interface> iface = node.findInterfaceByIndex(ifIndex);
   if ((iface == nullptr) || (iface->getFlags() & (IF_EXCLUDE_FROM_TOPOLOGY | IF_LOOPBACK)))
   {
      ovlog_debug_tag(NEIGHBOR_CHECK_TAG, 6, L"Interface with index %u not found or marked as excluded from network topology", ifIndex);
      return false;
   }
   if (iface->hasIpAddress(address))
   {
      ovlog_debug_tag(NEIGHBOR_CHECK_TAG, 6, L"IP address %ls found on local interface %ls [%u]", text, iface->getName(), iface->getId());
      return false;
   }
   InetAddress interfaceAddress = iface->getSameSubnetAddress(address);
   if (!IsUsableUnicastAddress(interfaceAddress))
   {
      ovlog_debug_tag(NEIGHBOR_CHECK_TAG, 6, L"Interface object found but IP address not found");
      return false;
   }
   int bits = interfaceAddress.getMaskBits();
   ovlog_debug_tag(NEIGHBOR_CHECK_TAG, 6, L"Interface found: %ls [%u] addr=%ls/%d ifIndex=%u", iface->getName(), iface->getId(),
                   interfaceAddress.toString().cstr(), bits, iface->getIfIndex());
   if (address.isSubnetBroadcast(bits))
   {
      ovlog_debug_tag(NEIGHBOR_CHECK_TAG, 6, L"Potential node %ls rejected - broadcast/multicast address", text);
      return false;
   }
   *placed = address;
   placed->setMaskBits(std::clamp(bits, 0, (address.getFamily() == AF_INET) ? 32 : 128));
   return true;
}
} // namespace

void CheckPotentialNode(Node *node, const InetAddress &address, uint32_t ifIndex, const MacAddress &macAddr,
                        DiscoveredAddressSourceType sourceType, uint32_t sourceNodeId)
{
   if (IsShutdownInProgress())
      return;
   String text = address.toString();
   ovlog_debug_tag(NEIGHBOR_CHECK_TAG, 6, L"Checking potential node %ls at %ls:%u (source: %ls)", text.cstr(), node->getName(), ifIndex,
                   GetDiscoveredAddressSourceTypeAsText(sourceType));
   if (!IsUsableUnicastAddress(address))
   {
      ovlog_debug_tag(NEIGHBOR_CHECK_TAG, 6, L"Potential node %ls rejected (IP address is not a valid unicast address)", text.cstr());
      return;
   }
   if (IsClusterAddress(*node, address, text.cstr()))
      return;
   if (IsDiscoveredAddressQueued(node->getZoneUIN(), address))
   {
      ovlog_debug_tag(NEIGHBOR_CHECK_TAG, 6, L"Potential node %ls rejected (IP address already queued for polling)", text.cstr());
      return;
   }
   if (std::shared_ptr<Node> known = FindNodeByIP(node->getZoneUIN(), address))
   {
      RecheckKnownNode(*known, *node, address, macAddr, sourceType, text.cstr());
      return;
   }
   InetAddress placed;
   if (!PlaceOnInterface(*node, address, ifIndex, text.cstr(), &placed))
      return;
   auto record = new DiscoveredAddress(placed, node->getZoneUIN(), sourceNodeId, sourceType);
   record->macAddr = macAddr;
   ovlog_debug_tag(NEIGHBOR_CHECK_TAG, 5, L"New node queued: %ls/%d", text.cstr(), placed.getMaskBits());
   EnqueueDiscoveredAddress(record);
}
