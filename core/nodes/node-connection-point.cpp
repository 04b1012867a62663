// Finding the switch port or radio a MAC address is connected to: a
// link-layer peer recorded for its owner first, else the forwarding tables
// of every node (the port where it is the only address wins) and the
// stations of every access point.
#include "ovcore-classes-accesspoint.h"
#include "ovcore-classes-interface.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-indexes.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-nodes-connection-point.h"
#include "ovcore-classes-macdb.h"
#include "ovcore-topology-paths.h"

#include <ovlog.h>
#include <ovsrv-wireless.h>

#include <climits>
#include <cstring>

// Searches in order of how strong the evidence is and stops at the first firm answer. A recorded
// link-layer peer ends the search at once; otherwise the nodes are walked one by one, each checked
// for a port that has the address as its only dynamic one and, if it is an access point, for a
// matching station. Weaker sightings gather in one candidate shared across the whole walk, which
// is consulted when no node gave a firm answer. The connection type is set along with the result.
#define DEBUG_TAG L"topo.layer2"

namespace
{
// A port where the address is learned beside others, or alone but static:
// used only when no port has it as its only dynamic address.
struct ConnectionCandidate
{
   // An empty node pointer means that no weaker port has been seen. The count starts at INT_MAX so
   // that the first shared port found is accepted by the comparison.
   std::shared_ptr<Node> node;
   uint32_t ifIndex = 0;
   int count = INT_MAX;
};

// Null means that the walk over the nodes has to decide: the address has no known owner, the owner
// is neither an interface nor an access point, no peer is recorded, or the peer object cannot be
// found.
std::shared_ptr<Interface> FindLinkLayerPeerOf(const MacAddress &address, const wchar_t *addressText)
{
   std::shared_ptr<NetObj> owner = MacDbFind(address);
   if (owner == nullptr)
      return nullptr;
   uint32_t peerId = 0;
   if (owner->getObjectClass() == OBJECT_INTERFACE)
      peerId = static_cast<Interface &>(*owner).getPeerInterfaceId();
   else if (owner->getObjectClass() == OBJECT_ACCESSPOINT)
      peerId = static_cast<AccessPoint &>(*owner).getPeerInterfaceId();
   if (peerId == 0)
      return nullptr;
   auto peer = std::static_pointer_cast<Interface>(FindObjectById(peerId, OBJECT_INTERFACE));
   if (peer == nullptr)
      return nullptr;
   // The parent node serves the log message alone, so a peer without one is still returned.
   std::shared_ptr<Node> node = peer->getParentNode();
   ovlog_debug_tag(DEBUG_TAG, 4, L"FindInterfaceConnectionPoint(%ls): found link layer peer interface %ls [%u] on node %ls [%u]", addressText,
                   peer->getName(), peer->getId(), (node != nullptr) ? node->getName() : L"(null)", (node != nullptr) ? node->getId() : 0);
   return peer;
}

// The node's port for the address when it is the port's only dynamic
// address; a weaker port becomes the candidate.
std::shared_ptr<Interface> CheckForwardingTableFor(const std::shared_ptr<Node> &node, const MacAddress &address, const wchar_t *addressText,
                                                ConnectionCandidate *candidate)
{
   std::shared_ptr<ForwardingDatabase> fdb = node->getSwitchForwardingDatabase();
   if (fdb == nullptr)
      return nullptr;
   ovlog_debug_tag(DEBUG_TAG, 6, L"FindInterfaceConnectionPoint(%ls): FDB obtained for node %ls [%u]", addressText, node->getName(),
                   node->getId());
   bool isStatic = false;
   uint32_t ifIndex = fdb->findMacAddress(address, &isStatic);
   if (ifIndex == 0)
      return nullptr;
   ovlog_debug_tag(DEBUG_TAG, 6, L"FindInterfaceConnectionPoint(%ls): MAC address found on interface %d (%ls)", addressText, ifIndex,
                   isStatic ? L"static" : L"dynamic");
   int count = fdb->getMacCountOnPort(ifIndex);
   // A single dynamic address is taken as proof of a direct connection. If the port has no
   // interface object, null is returned and no candidate is kept, so the search goes on with the
   // other nodes.
   if ((count == 1) && !isStatic)
   {
      std::shared_ptr<Interface> iface = node->findInterfaceByIndex(ifIndex);
      if (iface != nullptr)
         ovlog_debug_tag(DEBUG_TAG, 4, L"FindInterfaceConnectionPoint(%ls): found interface %ls [%u] on node %ls [%u]", addressText,
                         iface->getName(), iface->getId(), node->getName(), node->getId());
      else
         ovlog_debug_tag(DEBUG_TAG, 4, L"FindInterfaceConnectionPoint(%ls): cannot find interface object for node %ls [%d] ifIndex %d",
                         addressText, node->getName(), node->getId(), ifIndex);
      return iface;
   }
   // A lone static address replaces whatever candidate there was, and a shared port cannot
   // displace it afterwards because its count is not below 1. Among shared ports the smallest
   // count wins and a tie keeps the earlier one: with counts 12, 5 and 5 on three nodes, the
   // second node's port stays.
   if (count == 1)
   {
      *candidate = {node, ifIndex, 1};
   }
   else if (count < candidate->count)
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"FindInterfaceConnectionPoint(%ls): found potential interface [ifIndex=%d] on node %ls [%d], count %d",
                      addressText, ifIndex, node->getName(), node->getId(), count);
      *candidate = {node, ifIndex, count};
   }
   return nullptr;
}

// The radio interface of the access point node whose station has the address.
std::shared_ptr<Interface> CheckWirelessStationsFor(const Node &node, const MacAddress &address, const wchar_t *addressText)
{
   ovlog_debug_tag(DEBUG_TAG, 6, L"FindInterfaceConnectionPoint(%ls): node %ls [%u] is a wireless access point, checking associated stations",
                   addressText, node.getName(), node.getId());
   // The unique_ptr takes over the returned array and frees it on each way out of the function.
   std::unique_ptr<ObjectArray<WirelessStationInfo>> stations(node.getWirelessStations(0));
   if (stations == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 6, L"FindInterfaceConnectionPoint(%ls): unable to get wireless stations from node %ls [%u]", addressText,
                      node.getName(), node.getId());
      return nullptr;
   }
   ovlog_debug_tag(DEBUG_TAG, 6, L"FindInterfaceConnectionPoint(%ls): %d wireless stations registered on node %ls [%u]", addressText,
                   stations->size(), node.getName(), node.getId());
   for (int i = 0; i < stations->size(); i++)
   {
      const WirelessStationInfo *station = stations->get(i);
      // Compares exactly six bytes, which relies on FindInterfaceConnectionPoint having turned
      // away addresses of any other length.
      if (memcmp(station->macAddr, address.value(), 6) != 0)
         continue;
      // The first matching station settles the matter for this node. If its radio has no interface
      // object, null is returned without looking at further stations, and the caller continues as
      // if nothing had matched.
      std::shared_ptr<Interface> radio = node.findInterfaceByIndex(station->rfIndex);
      if (radio != nullptr)
         ovlog_debug_tag(DEBUG_TAG, 4, L"FindInterfaceConnectionPoint(%ls): found matching wireless station on node %ls [%u] interface %ls",
                         addressText, node.getName(), node.getId(), radio->getName());
      else
         ovlog_debug_tag(DEBUG_TAG, 4,
                         L"FindInterfaceConnectionPoint(%ls): found matching wireless station on node %ls [%u] but cannot determine interface",
                         addressText, node.getName(), node.getId());
      return radio;
   }
   return nullptr;
}

// Reads six bytes, so the length must be checked first, as the caller does in the same condition.
bool IsAllZeroMac(const MacAddress &address)
{
   static const uint8_t zero[6] = {};
   return memcmp(address.value(), zero, 6) == 0;
}
} // namespace

// The type is written on every path, and it is CP_TYPE_INDIRECT when nothing is found. Callers
// must therefore test the returned pointer and not judge by the type.
std::shared_ptr<Interface> FindInterfaceConnectionPoint(const MacAddress &address, int *type)
{
   wchar_t addressText[64];
   address.toStringW(addressText, MacAddressNotation::COLON_SEPARATED);
   ovlog_debug_tag(DEBUG_TAG, 6, L"Called FindInterfaceConnectionPoint(%ls)", addressText);
   *type = CP_TYPE_INDIRECT;
   if ((address.length() != 6) || IsAllZeroMac(address))
      return nullptr;

   std::shared_ptr<Interface> result = FindLinkLayerPeerOf(address, addressText);
   if (result != nullptr)
   {
      *type = CP_TYPE_DIRECT;
      return result;
   }

   ConnectionCandidate candidate;
   std::unique_ptr<SharedObjectArray<NetObj>> nodes = g_idxNodeById.getObjects();
   // The walk ends after the first node with a firm answer, so the order of the index decides if
   // several nodes would qualify.
   for (int i = 0; (i < nodes->size()) && (result == nullptr); i++)
   {
      std::shared_ptr<Node> node = std::static_pointer_cast<Node>(nodes->getShared(i));
      result = CheckForwardingTableFor(node, address, addressText, &candidate);
      if (result != nullptr)
         *type = CP_TYPE_DIRECT;
      // Checked even when the forwarding table of this node has just given a port. A matching
      // station then replaces that port and turns the type into wireless.
      if (node->getCapabilities() & NC_IS_WIFI_AP)
      {
         std::shared_ptr<Interface> radio = CheckWirelessStationsFor(*node, address, addressText);
         if (radio != nullptr)
         {
            result = radio;
            *type = CP_TYPE_WIRELESS;
         }
      }
   }
   // Reached with no result when no node gave a firm answer. A candidate with count 1 was a lone
   // static address and is reported as direct, while one with count 5 shares its port with four
   // others and is reported as indirect. If its interface object is missing, the result stays
   // null.
   if ((result == nullptr) && (candidate.node != nullptr))
   {
      result = candidate.node->findInterfaceByIndex(candidate.ifIndex);
      if (result != nullptr)
         *type = (candidate.count == 1) ? CP_TYPE_DIRECT : CP_TYPE_INDIRECT;
   }
   return result;
}
