// The pseudo-interfaces of the VRRP virtual addresses a node answers for
// as master, so that they bind the node like its own addresses do.
#include "ovcore-nodes-node.h"
#include "ovcore-topology-vrrp.h"

#include <ovlog.h>
#include <ovsrvndd.h>

#include <algorithm>
#include <cstring>

#define DEBUG_TAG_VRRP_IFACE L"node.iface"

// The mask of the router's interface address whose subnet holds the first
// virtual address (the last such one); 0 without one.
static int VirtualAddressMask(const InterfaceList &interfaces, const VrrpRouter &router)
{
   InterfaceInfo *iface = interfaces.findByIfIndex(router.ifIndex);
   if ((iface == nullptr) || router.virtualAddresses.empty())
      return 0;
   int mask = 0;
   for (int i = 0; i < iface->ipAddrList.size(); i++)
      if (iface->ipAddrList.get(i).contains(router.virtualAddresses[0]))
         mask = iface->ipAddrList.get(i).getMaskBits();
   return std::min(std::max(mask, 0), 32);
}

static InterfaceInfo *VirtualInterface(const VrrpRouter &router, int addressIndex, int mask)
{
   auto iface = new InterfaceInfo(0);
   swprintf(iface->name, 256, L"vrrp.%u.%u.%d", router.id, router.ifIndex, addressIndex);
   iface->type = 1;
   if (router.virtualMacAddress.length() == sizeof(iface->macAddr))
      memcpy(iface->macAddr, router.virtualMacAddress.value(), sizeof(iface->macAddr));
   InetAddress address = router.virtualAddresses[addressIndex];
   address.setMaskBits(mask);
   iface->ipAddrList.add(address);
   return iface;
}

// Appends an entry (ifIndex 0, named "vrrp.<router id>.<ifIndex>.<n>")
// for every virtual address of a virtual router the node is master of
// that no entry holds yet, masked like the router interface's address
// whose subnet holds the router's first virtual address.
void Node::addVrrpInterfaces(InterfaceList *interfaces)
{
   LockGuard guard(m_mutex);
   if (m_topology.vrrpInfo == nullptr)
      return;
   ovlog_debug_tag(DEBUG_TAG_VRRP_IFACE, 6, L"Node::addVrrpInterfaces(node=%ls [%u]): m_topology.vrrpInfo->routers.size()=%d", name, id,
                   static_cast<int>(m_topology.vrrpInfo->routers.size()));
   for (size_t r = 0; r < m_topology.vrrpInfo->routers.size(); r++)
   {
      const VrrpRouter &router = m_topology.vrrpInfo->routers[r];
      ovlog_debug_tag(DEBUG_TAG_VRRP_IFACE, 6, L"Node::addVrrpInterfaces(node=%ls [%u]): vrouter %d state=%d", name, id, static_cast<int>(r),
                      router.state);
      if (router.state != VRRP_STATE_MASTER)
         continue;
      int mask = VirtualAddressMask(*interfaces, router);
      for (size_t i = 0; i < router.virtualAddresses.size(); i++)
      {
         const InetAddress &address = router.virtualAddresses[i];
         ovlog_debug_tag(DEBUG_TAG_VRRP_IFACE, 6, L"Node::addVrrpInterfaces(node=%ls [%u]): checking VIP %ls@%d", name, id,
                         address.toString().cstr(), static_cast<int>(r));
         if ((address.getAddressV4() == 0) || (interfaces->findByIpAddress(address) != nullptr))
            continue;
         InterfaceInfo *iface = VirtualInterface(router, static_cast<int>(i), mask);
         interfaces->add(iface);
         ovlog_debug_tag(DEBUG_TAG_VRRP_IFACE, 6, L"Node::addVrrpInterfaces(node=%ls [%u]): added interface %ls", name, id, iface->name);
      }
   }
}

void Node::setVrrpInfo(const std::shared_ptr<VrrpInfo> &vrrpInfo)
{
   LockGuard guard(m_mutex);
   m_topology.vrrpInfo = vrrpInfo;
}
