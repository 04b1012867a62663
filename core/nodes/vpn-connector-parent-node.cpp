// The node a VPN connector belongs to: its first parent of the node class.
#include "ovcore-classes-vpnconnector.h"
#include "ovcore-nodes-node.h"

std::shared_ptr<Node> VPNConnector::getParentNode() const
{
   for (const std::shared_ptr<NObject> &parent : parentListSnapshot())
   {
      if (static_cast<NetObj &>(*parent).getObjectClass() == OBJECT_NODE)
         return std::static_pointer_cast<Node>(std::static_pointer_cast<NetObj>(parent));
   }
   return nullptr;
}

uint32_t VPNConnector::getParentNodeId() const
{
   std::shared_ptr<Node> node = getParentNode();
   return (node != nullptr) ? node->getId() : 0;
}
