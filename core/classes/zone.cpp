#include "ovcore-classes-interface.h"
#include "ovcore-classes-subnet.h"
#include "ovcore-classes-zone.h"
#include "ovcore-nodes-node.h"

#include <ovtext.h>

Zone::Zone() : m_uin(0)
{
   wcslcpy(name, L"Default", NAME_SIZE);
}

Zone::Zone(int32_t uin, const wchar_t *zoneName) : m_uin(uin)
{
   wcslcpy(name, zoneName, NAME_SIZE);
}

void Zone::addToIndex(const std::shared_ptr<Node> &node)
{
   m_idxNodeByAddr.put(node->getPrimaryIpAddress(), node);
}

void Zone::addToIndex(const std::shared_ptr<Interface> &iface)
{
   InetAddressList addresses = iface->getIpAddressList();
   m_idxInterfaceByAddr.put(&addresses, iface);
}

void Zone::addToIndex(const std::shared_ptr<Subnet> &subnet)
{
   m_idxSubnetByAddr.put(subnet->getIpAddress(), subnet);
}

void Zone::removeFromIndex(const Node &node)
{
   m_idxNodeByAddr.remove(node.getPrimaryIpAddress());
}

void Zone::removeFromIndex(const Interface &iface)
{
   InetAddressList addresses = iface.getIpAddressList();
   m_idxInterfaceByAddr.remove(&addresses, iface.getId());
}

void Zone::removeFromIndex(const Subnet &subnet)
{
   m_idxSubnetByAddr.remove(subnet.getIpAddress());
}

void Zone::updateInterfaceIndex(const InetAddress &oldAddress, const InetAddress &newAddress, const std::shared_ptr<Interface> &iface)
{
   m_idxInterfaceByAddr.remove(oldAddress);
   m_idxInterfaceByAddr.put(newAddress, iface);
}

void Zone::updateNodeIndex(const InetAddress &oldAddress, const InetAddress &newAddress, const std::shared_ptr<Node> &node)
{
   m_idxNodeByAddr.remove(oldAddress);
   m_idxNodeByAddr.put(newAddress, node);
}

std::shared_ptr<Node> Zone::getNodeByAddr(const InetAddress &address)
{
   return std::static_pointer_cast<Node>(m_idxNodeByAddr.get(address));
}

std::shared_ptr<Interface> Zone::getInterfaceByAddr(const InetAddress &address)
{
   return std::static_pointer_cast<Interface>(m_idxInterfaceByAddr.get(address));
}

std::shared_ptr<Subnet> Zone::getSubnetByAddr(const InetAddress &address)
{
   return std::static_pointer_cast<Subnet>(m_idxSubnetByAddr.get(address));
}

void Zone::forEachSubnet(void (*callback)(const InetAddress &, NetObj *, void *), void *context)
{
   m_idxSubnetByAddr.forEach(callback, context);
}

void Zone::addProxyNode(uint32_t nodeId)
{
   LockGuard guard(m_proxyLock);
   m_proxyNodeIds.insert(nodeId);
}

bool Zone::isProxyNode(uint32_t nodeId) const
{
   LockGuard guard(m_proxyLock);
   return m_proxyNodeIds.count(nodeId) != 0;
}

uint32_t Zone::getAvailableProxyNodeId(const NetObj *) const
{
   LockGuard guard(m_proxyLock);
   return m_proxyNodeIds.empty() ? 0 : *m_proxyNodeIds.begin();
}

std::set<uint32_t> Zone::getProxyNodeIds() const
{
   LockGuard guard(m_proxyLock);
   return m_proxyNodeIds;
}
