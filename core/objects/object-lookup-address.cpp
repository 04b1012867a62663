// The lookups by address and the address index moves, through what the
// layers of the classes installed, and the lookups made of them.
#include "ovcore-objects-address-lookups.h"
#include "ovcore-objects-insert.h"
#include "ovcore-objects-lookup-address.h"

// Passes address lookups and index moves on to two installed tables of functions, so callers need
// not know which code answers. The forwards call a table's entry without testing it, so
// SetClassAddressLookups and SetNodeAddressLookups must both run before the first lookup. The
// searches across zones, through an address list and for a free subnet mask are built here on top
// of those forwards.
static ClassAddressLookups s_classLookups;
static NodeAddressLookups s_nodeLookups;

void SetClassAddressLookups(const ClassAddressLookups &lookups)
{
   s_classLookups = lookups;
}

void SetNodeAddressLookups(const NodeAddressLookups &lookups)
{
   s_nodeLookups = lookups;
}

std::shared_ptr<Zone> FindZoneByUIN(int32_t uin)
{
   return s_classLookups.zoneByUIN(uin);
}

std::shared_ptr<Zone> FindZoneByProxyId(uint32_t nodeId)
{
   return s_classLookups.zoneByProxyId(nodeId);
}

std::shared_ptr<Node> FindNodeByIP(int32_t zoneUIN, const InetAddress &address)
{
   return s_nodeLookups.nodeByIP(zoneUIN, address);
}

uint32_t FindNodeIdByIP(int32_t zoneUIN, const InetAddress &address)
{
   return s_nodeLookups.nodeIdByIP(zoneUIN, address);
}

// The given zone is asked first, so its node wins over one with the same address elsewhere; only a
// miss with allZones set leads to the second search, under zone -1.
std::shared_ptr<Node> FindNodeByIP(int32_t zoneUIN, bool allZones, const InetAddress &address)
{
   std::shared_ptr<Node> node = FindNodeByIP(zoneUIN, address);
   if (node == nullptr && allZones)
      node = FindNodeByIP(-1, address);
   return node;
}

// The order of the list decides: the first address with a node ends the search, and an empty list
// gives null.
std::shared_ptr<Node> FindNodeByIP(int32_t zoneUIN, const InetAddressList *addresses)
{
   for (int i = 0; i < addresses->size(); i++)
   {
      std::shared_ptr<Node> node = FindNodeByIP(zoneUIN, addresses->get(i));
      if (node != nullptr)
         return node;
   }
   return nullptr;
}

std::shared_ptr<Interface> FindInterfaceByIP(int32_t zoneUIN, const InetAddress &address)
{
   return s_nodeLookups.interfaceByIP(zoneUIN, address);
}

std::shared_ptr<Subnet> FindSubnetByIP(int32_t zoneUIN, const InetAddress &address)
{
   return s_classLookups.subnetByIP(zoneUIN, address);
}

std::shared_ptr<Subnet> FindSubnetForNode(int32_t zoneUIN, const InetAddress &address)
{
   return s_classLookups.subnetForNode(zoneUIN, address);
}

bool AdjustSubnetMask(InetAddress &subnetAddress, int32_t zoneUIN)
{
   // The network is recomputed from the host bits given, so each longer mask
   // names the smaller network that still holds that host.
   InetAddress host = subnetAddress;
   subnetAddress = host.getSubnetAddress();
   while (subnetAddress.getMaskBits() < subnetAddress.getMaxMaskBits() && FindSubnetByIP(zoneUIN, subnetAddress) != nullptr)
   {
      host.setMaskBits(subnetAddress.getMaskBits() + 1);
      subnetAddress = host.getSubnetAddress();
   }
   return subnetAddress.getMaskBits() < subnetAddress.getMaxMaskBits();
}

std::shared_ptr<Interface> FindInterfaceByMAC(const MacAddress &mac)
{
   return s_classLookups.interfaceByMAC(mac);
}

// Six bytes are taken from mac, so the buffer must hold at least that many.
std::shared_ptr<Interface> FindInterfaceByMAC(const uint8_t *mac)
{
   return FindInterfaceByMAC(MacAddress(mac, 6));
}

std::shared_ptr<Node> FindNodeByMAC(const MacAddress &mac)
{
   return s_classLookups.nodeByMAC(mac);
}

std::shared_ptr<Node> FindNodeByMAC(const uint8_t *mac)
{
   return FindNodeByMAC(MacAddress(mac, 6));
}

std::shared_ptr<AccessPoint> FindAccessPointByMAC(const MacAddress &mac)
{
   return s_classLookups.accessPointByMAC(mac);
}

bool IsClusterIP(int32_t zoneUIN, const InetAddress &address, uint32_t *clusterId, bool *isVirtual)
{
   return s_classLookups.isClusterIP(zoneUIN, address, clusterId, isVirtual);
}

void UpdateInterfaceIndex(const InetAddress &oldAddress, const InetAddress &newAddress, const std::shared_ptr<Interface> &iface)
{
   s_nodeLookups.updateInterfaceIndex(oldAddress, newAddress, iface);
}

void UpdateNodeIndex(const InetAddress &oldAddress, const InetAddress &newAddress, const std::shared_ptr<Node> &node)
{
   s_nodeLookups.updateNodeIndex(oldAddress, newAddress, node);
}
