// A zone: its UIN and key, its proxy nodes, and its own address indexes of nodes, interfaces
// and subnets (what takes the node class is in nodes/zone-nodes.cpp).
#include "ovcore-classes-interface.h"
#include "ovcore-classes-subnet.h"
#include "ovcore-classes-zone.h"
#include "ovcore-classes-zone-script.h"

#include <ovlog.h>
#include <ovrandom.h>
#include <ovsl-vm.h>
#include <ovtext.h>

// Keeps track of which nodes act as proxies for a zone and answers address lookups inside it.
// Proxy entries are shared objects handed out as a list of pointers, so a caller can walk that
// list while entries are added or removed. Interfaces and subnets go into separate indexes keyed
// by address, and a lookup casts the stored object back to its type. The constructor that takes a
// UIN builds on the default one, which creates the empty indexes and a random key.
Zone::Zone()
    : Pollable(this, POLL_TYPE_STATUS), m_uin(0), m_nodeIndex(std::make_unique<InetAddressIndex>()),
      m_interfaceIndex(std::make_unique<InetAddressIndex>()), m_subnetIndex(std::make_unique<InetAddressIndex>())
{
   wcslcpy(name, L"Default", NAME_SIZE);
   GenerateRandomBytes(m_zoneKey, ZONE_KEY_SIZE);
}

Zone::Zone(int32_t uin, const wchar_t *zoneName) : Zone()
{
   m_uin = uin;
   wcslcpy(name, zoneName, NAME_SIZE);
   m_creationTime = time(nullptr);
}

Zone::~Zone() = default;

int32_t Zone::getUIN() const
{
   LockGuard guard(m_mutex);
   return m_uin;
}

OVSL_Value *Zone::createOVSLObject(OVSL_VM *vm)
{
   return vm->createObjectValue(&g_ovslZoneClass, new std::shared_ptr<NetObj>(self()));
}

void Zone::onObjectDelete(const NetObj &object)
{
   {
      // The guard ends with this block, so the base class handler runs without the zone's lock.
      LockGuard guard(m_mutex);
      if (m_proxyNodes.get(object.getId()) != nullptr)
      {
         m_proxyNodes.remove(object.getId());
         setModified(CHANGE_CLASS_DATA);
         ovlog_debug_tag(L"obj.relations", 3, L"Zone::onObjectDelete(%ls [%u]): zone proxy node %ls [%u] deleted", name, id,
                         object.getName(), object.getId());
      }
   }
   NetObj::onObjectDelete(object);
}

IntegerArray<uint32_t> Zone::getAllProxyNodes() const
{
   IntegerArray<uint32_t> nodeIds;
   for (const std::shared_ptr<ZoneProxy> &proxy : proxySnapshot())
      nodeIds.add(proxy->nodeId);
   return nodeIds;
}

std::vector<std::shared_ptr<ZoneProxy>> Zone::proxySnapshot() const
{
   return m_proxyNodes.getAll();
}

// Entries that stay keep their ZoneProxy object and with it their counters. With proxies 5 and 7
// and a new list of 7 and 9, node 9 gets a new entry, 7 is left untouched and 5 is removed. Adding
// comes first, so the zone keeps a proxy throughout when one list replaces another.
void Zone::setProxyList(const IntegerArray<uint32_t> &nodeIds)
{
   for (int i = 0; i < nodeIds.size(); i++)
   {
      if (!isProxyNode(nodeIds.get(i)))
         m_proxyNodes.put(nodeIds.get(i), std::make_shared<ZoneProxy>(nodeIds.get(i)));
   }
   for (const std::shared_ptr<ZoneProxy> &proxy : proxySnapshot())
   {
      // Removal walks the copied list, not the live index, so it cannot disturb the iteration.
      if (!nodeIds.contains(proxy->nodeId))
         m_proxyNodes.remove(proxy->nodeId);
   }
}

void Zone::addToIndex(const std::shared_ptr<Interface> &iface)
{
   InetAddressList addresses = iface->getIpAddressList();
   m_interfaceIndex->put(&addresses, iface);
}

void Zone::addToIndex(const std::shared_ptr<Subnet> &subnet)
{
   m_subnetIndex->put(subnet->getIpAddress(), subnet);
}

void Zone::removeFromIndex(const Interface &iface)
{
   InetAddressList addresses = iface.getIpAddressList();
   m_interfaceIndex->remove(&addresses, iface.getId());
}

void Zone::removeFromIndex(const Subnet &subnet)
{
   m_subnetIndex->remove(subnet.getIpAddress());
}

bool Zone::updateInterfaceIndex(const InetAddress &oldAddress, const InetAddress &newAddress, const std::shared_ptr<Interface> &iface)
{
   // The result speaks for the put alone.
   m_interfaceIndex->remove(oldAddress, iface->getId());
   return m_interfaceIndex->put(newAddress, iface);
}

// A swap, not a copy: the other zone ends up with the indexes this zone had. No lock is taken
// here.
void Zone::takeAddressIndexes(Zone *other)
{
   std::swap(m_nodeIndex, other->m_nodeIndex);
   std::swap(m_interfaceIndex, other->m_interfaceIndex);
   std::swap(m_subnetIndex, other->m_subnetIndex);
}

std::shared_ptr<Interface> Zone::getInterfaceByAddr(const InetAddress &address)
{
   // The cast holds as long as nothing but interfaces is put into this index.
   return std::static_pointer_cast<Interface>(m_interfaceIndex->get(address));
}

std::shared_ptr<Subnet> Zone::getSubnetByAddr(const InetAddress &address)
{
   return std::static_pointer_cast<Subnet>(m_subnetIndex->get(address));
}

void Zone::forEachSubnet(void (*callback)(const InetAddress &, NetObj *, void *), void *context)
{
   m_subnetIndex->forEach(callback, context);
}
