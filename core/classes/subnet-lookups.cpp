// What a subnet finds among its addresses: a MAC address in its nodes' ARP caches, and the
// map of which node or cluster owns each address of an IPv4 network.
#include "ovcore-classes-node-access.h"
#include "ovcore-classes-subnet.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-objects-node-capabilities.h"

#include <ovlog.h>

#include <cstdlib>

static const wchar_t *const ARP_TAG = L"topology.arp";

// A node whose ARP cache may be asked: managed, reached by SNMP or an agent.
static bool CanAskArpCache(const NetObj &object)
{
   if (object.getObjectClass() != OBJECT_NODE || object.getStatus() == STATUS_UNMANAGED)
      return false;
   return (NodeCapabilities(object) & (NC_IS_SNMP | NC_IS_NATIVE_AGENT)) != 0;
}

MacAddress Subnet::findMacAddress(const InetAddress &ip)
{
   wchar_t ipText[MAX_IP_ADDR_TEXT_LEN];
   ip.toString(ipText);
   ovlog_debug_tag(ARP_TAG, 6, L"Subnet[%ls]::findMacAddress: searching for IP address %ls", name, ipText);
   std::unique_ptr<SharedObjectArray<NetObj>> children(getChildren(OBJECT_NODE));
   for (const std::shared_ptr<NetObj> &child : *children)
   {
      if (!CanAskArpCache(*child))
         continue;
      ovlog_debug_tag(ARP_TAG, 6, L"Subnet[%ls]::findMacAddress: checking ARP cache on node %ls [%u]", name, child->getName(),
                      child->getId());
      MacAddress mac = FindMacAddressInNodeArpCache(*child, ip);
      if (mac.isValid())
      {
         ovlog_debug_tag(ARP_TAG, 6, L"Subnet[%ls]::findMacAddress: found MAC address %ls for IP address %ls", name,
                         mac.toString(MacAddressNotation::COLON_SEPARATED).cstr(), ipText);
         return mac;
      }
   }
   return MacAddress(static_cast<size_t>(6));
}

uint32_t Subnet::findAddressOwner(const InetAddress &address) const
{
   uint32_t nodeId = FindNodeIdByIP(m_zoneUIN, address);
   if (nodeId != 0)
      return nodeId;
   uint32_t clusterId = 0;
   bool isVirtual = false;
   return (IsClusterIP(m_zoneUIN, address, &clusterId, &isVirtual) && isVirtual) ? clusterId : 0;
}

uint32_t *Subnet::buildAddressMap(int32_t *length)
{
   InetAddress network = getIpAddress();
   if (network.getFamily() != AF_INET)
   {
      *length = 0;
      return nullptr;
   }
   // A mask of 0 shifts by 32, which C++ leaves undefined; taken modulo 32
   // it counts one address, and such a network has no map.
   uint32_t count = UINT32_C(1) << ((32 - network.getMaskBits()) & 31);
   *length = static_cast<int32_t>(count);
   if ((count < 2) || (count > 65536))
      return nullptr;
   auto map = static_cast<uint32_t *>(malloc(count * sizeof(uint32_t)));
   uint32_t base = network.getAddressV4();
   bool hasBroadcast = (count > 2);
   for (uint32_t i = 0; i < count; i++)
      map[i] = (hasBroadcast && ((i == 0) || (i == count - 1))) ? 0xFFFFFFFF : findAddressOwner(InetAddress(base + i));
   return map;
}
