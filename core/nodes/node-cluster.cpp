// A node's cluster and its agent cache mode setting.
#include "ovcore-classes-cluster.h"
#include "ovcore-nodes-node.h"

std::shared_ptr<Cluster> Node::getCluster() const
{
   std::unique_ptr<SharedObjectArray<NetObj>> clusters(getParents(OBJECT_CLUSTER));
   return (clusters->size() > 0) ? std::static_pointer_cast<Cluster>(clusters->getShared(0)) : nullptr;
}

int16_t Node::getAgentCacheModeSetting() const
{
   LockGuard guard(m_mutex);
   return m_agent.cacheMode;
}
