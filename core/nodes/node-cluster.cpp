// A node's cluster, the resources it places on the node, and the node's
// agent cache mode setting.
#include "ovcore-classes-cluster.h"
#include "ovcore-nodes-node.h"

std::shared_ptr<Cluster> Node::getCluster() const
{
   std::unique_ptr<SharedObjectArray<NetObj>> clusters(getParents(OBJECT_CLUSTER));
   return (clusters->size() > 0) ? std::static_pointer_cast<Cluster>(clusters->getShared(0)) : nullptr;
}

bool Node::holdsClusterResource(uint32_t resourceId) const
{
   std::shared_ptr<Cluster> cluster = getCluster();
   return (cluster != nullptr) && cluster->isResourceOnNode(resourceId, id);
}

int16_t Node::getAgentCacheModeSetting() const
{
   LockGuard guard(m_mutex);
   return m_agent.cacheMode;
}
