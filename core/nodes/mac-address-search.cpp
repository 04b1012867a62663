// The client's search of known MAC addresses by a byte pattern: the
// addresses of access points, interfaces, forwarding tables and wireless
// stations, each with its owner and connection point.
#include "ovcore-classes-accesspoint.h"
#include "ovcore-classes-interface.h"
#include "ovcore-nodes-mac-search.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-indexes.h"
#include "ovcore-nodes-connection-point.h"
#include "ovcore-topology-mac-search.h"
#include "ovcore-classes-macdb.h"
#include "ovcore-topology-paths.h"

#include <ovhash.h>
#include <ovlog.h>
#include <ovsrv-wireless.h>

#include <algorithm>
#include <cstring>

// Turns a byte pattern into MacAddressInfo records in two stages. A pattern shorter than six bytes
// is first matched against the addresses that access points and nodes know, gathered in a hash set
// so that an address seen in several places is reported once. Each address found is then resolved
// to its owner and connection point. A pattern of six bytes or more is taken as a complete address
// and goes straight to the second stage.
#define DEBUG_TAG L"topo.layer2"

namespace
{
// The pattern may start at any byte: 1B 2C matches 00:0A:1B:2C:3D:4E at its third byte. Addresses
// shorter than six bytes never match, and of longer ones just the first six bytes are compared. A
// pattern of length zero matches every address that passes the length test.
bool MacContainsPattern(const MacAddress &address, const uint8_t *pattern, size_t length)
{
   if (address.length() < 6)
      return false;
   const uint8_t *bytes = address.value();
   return std::search(bytes, bytes + 6, pattern, pattern + length) != bytes + 6;
}

void AddMacIfMatching(const MacAddress &address, const uint8_t *pattern, size_t length, HashSet<MacAddress> *found)
{
   if (MacContainsPattern(address, pattern, length))
      found->put(address);
}

void CollectNodeMacs(Node &node, const uint8_t *pattern, size_t length, HashSet<MacAddress> *found)
{
   std::unique_ptr<SharedObjectArray<NetObj>> interfaces(node.getChildren(OBJECT_INTERFACE));
   for (int i = 0; i < interfaces->size(); i++)
      AddMacIfMatching(static_cast<Interface *>(interfaces->get(i))->getMacAddress(), pattern, length, found);
   std::shared_ptr<ForwardingDatabase> fdb = node.getSwitchForwardingDatabase();
   if (fdb != nullptr)
      fdb->findMacAddressByPattern(pattern, length, found);
   // Wireless stations are asked for only on nodes that act as access points themselves, so this
   // return must stay after the interfaces and the forwarding table.
   if (!(node.getCapabilities() & NC_IS_WIFI_AP))
      return;
   std::unique_ptr<ObjectArray<WirelessStationInfo>> stations(node.getWirelessStations(0));
   for (int i = 0; (stations != nullptr) && (i < stations->size()); i++)
      AddMacIfMatching(MacAddress(stations->get(i)->macAddr, 6), pattern, length, found);
}

// The addresses the pattern matches; the limit is tested before each object.
void CollectMatchingMacs(const uint8_t *pattern, size_t length, int limit, HashSet<MacAddress> *found)
{
   // The scan stops between objects, not inside one, so the set can pass the limit: with a limit
   // of 100 and 99 found, a node with 50 new matches leaves 149. Access points come first; if they
   // reach the limit, no node is searched.
   std::unique_ptr<SharedObjectArray<NetObj>> accessPoints = g_idxAccessPointById.getObjects();
   for (int i = 0; (i < accessPoints->size()) && (found->size() < limit); i++)
      AddMacIfMatching(static_cast<AccessPoint *>(accessPoints->get(i))->getMacAddress(), pattern, length, found);
   std::unique_ptr<SharedObjectArray<NetObj>> nodes = g_idxNodeById.getObjects();
   for (int i = 0; (i < nodes->size()) && (found->size() < limit); i++)
      CollectNodeMacs(*static_cast<Node *>(nodes->get(i)), pattern, length, found);
}

// False when the address has neither an owner nor a connection point.
bool MakeMacAddressInfo(const MacAddress &address, MacAddressInfo *info)
{
   info->address = address;
   info->owner = MacDbFind(address);
   info->connectionPoint = FindInterfaceConnectionPoint(address, &info->connectionType);
   return (info->owner != nullptr) || (info->connectionPoint != nullptr);
}

void AppendMacAddressInfo(const MacAddress &address, std::vector<MacAddressInfo> *results)
{
   // The record is moved into the results, so info must not be used after the push.
   MacAddressInfo info;
   if (MakeMacAddressInfo(address, &info))
   {
      results->push_back(std::move(info));
      return;
   }
   wchar_t text[64];
   ovlog_debug_tag(DEBUG_TAG, 6, L"FindMacAddresses(%ls): found, but failed to get info",
                   address.toStringW(text, MacAddressNotation::COLON_SEPARATED));
}
} // namespace

void FindMacAddresses(const uint8_t *pattern, size_t length, std::vector<MacAddressInfo> *results, int limit)
{
   if (length >= 6)
   {
      // At most eight bytes are taken. The limit plays no part here, since one address adds at
      // most one result.
      AppendMacAddressInfo(MacAddress(pattern, std::min(length, static_cast<size_t>(8))), results);
      return;
   }
   HashSet<MacAddress> found;
   CollectMatchingMacs(pattern, length, limit, &found);
   for (const MacAddress &address : found)
      AppendMacAddressInfo(address, results);
}
