// A zone's part that takes the node class: a node added as a proxy, and the
// zone's index of its nodes by primary address.
#include "ovcore-classes-zone.h"
#include "ovcore-nodes-node.h"

void Zone::addProxy(const Node &node)
{
   if (isProxyNode(node.getId()))
      return;
   m_proxyNodes.put(node.getId(), std::make_shared<ZoneProxy>(node.getId()));
   setModified(CHANGE_CLASS_DATA);
}

void Zone::addToIndex(const std::shared_ptr<Node> &node)
{
   m_nodeIndex->put(node->getPrimaryIpAddress(), node);
}

void Zone::removeFromIndex(const Node &node)
{
   m_nodeIndex->remove(node.getPrimaryIpAddress(), node.getId());
}

bool Zone::updateNodeIndex(const InetAddress &oldAddress, const InetAddress &newAddress, const std::shared_ptr<Node> &node)
{
   m_nodeIndex->remove(oldAddress, node->getId());
   return m_nodeIndex->put(newAddress, node);
}

std::shared_ptr<Node> Zone::getNodeByAddr(const InetAddress &address)
{
   return std::static_pointer_cast<Node>(m_nodeIndex->get(address));
}
