// A node joining and leaving a cluster: a node of the cluster's zone takes
// the cluster's items, one that leaves loses them, and either way the
// node's configuration is polled anew.
#include "ovcore-classes-cluster.h"
#include "ovcore-nodes-node.h"

bool Cluster::addNode(const std::shared_ptr<Node> &node)
{
   if ((node->getZoneUIN() != getZoneUIN()) || !applyToTarget(node))
      return false;
   node->requestFullConfigurationPoll();
   return true;
}

// The updater only takes the items away, so a member still linked leaves
// the cluster here.
void Cluster::onChildUnbound(const std::shared_ptr<NetObj> &child, bool removeDCI)
{
   if (child->getObjectClass() != OBJECT_NODE)
      return;
   auto node = std::dynamic_pointer_cast<Node>(child);
   if (node != nullptr)
      removeNode(node);
}

void Cluster::removeNode(const std::shared_ptr<Node> &node)
{
   if (isDirectChild(node->getId()))
      NetObj::unlinkObjects(self(), node);
   queueRemoveFromTarget(node->getId(), true);
   node->requestFullConfigurationPoll();
}
