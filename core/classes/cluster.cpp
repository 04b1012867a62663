#include "ovcore-classes-cluster.h"

#include "ovcore-events-builder.h"
#include "ovcore-nodes-node.h"

#include <ovtext.h>

static constexpr uint32_t CLUSTER_POLL_TYPES = POLL_TYPE_STATUS | POLL_TYPE_CONFIGURATION | POLL_TYPE_AUTOBIND;

Cluster::Cluster() : DataCollectionTarget(CLUSTER_POLL_TYPES) {}

Cluster::Cluster(const wchar_t *clusterName, int32_t zoneUIN) : DataCollectionTarget(clusterName, CLUSTER_POLL_TYPES), m_zoneUIN(zoneUIN) {}

void Cluster::addVirtualAddress(const InetAddress &address)
{
   LockGuard guard(m_mutex);
   m_virtualAddresses.add(address);
}

void Cluster::addSyncNetwork(const InetAddress &network)
{
   LockGuard guard(m_mutex);
   m_syncNetworks.add(network);
}

bool Cluster::isVirtualAddr(const InetAddress &address) const
{
   LockGuard guard(m_mutex);
   return m_virtualAddresses.hasAddress(address);
}

bool Cluster::isSyncAddr(const InetAddress &address) const
{
   LockGuard guard(m_mutex);
   for (int i = 0; i < m_syncNetworks.size(); i++)
   {
      if (m_syncNetworks.get(i).contains(address))
         return true;
   }
   return false;
}

bool Cluster::isResourceOnNode(uint32_t, uint32_t) const
{
   return false;
}

void Cluster::removeNode(const std::shared_ptr<Node> &node)
{
   if (isDirectChild(node->getId()))
      NetObj::unlinkObjects(self(), node);
}

uint32_t Cluster::getDeleteEventCode() const
{
   return SYS_CLUSTER_DELETED;
}

void Cluster::configurationPoll(PollerInfo *, ClientSession *session, uint32_t requestId)
{
   runAutomaticRules(session, requestId);
}

void Cluster::onTemplateRemove(const std::shared_ptr<DataCollectionOwner> &source, bool removeDCI)
{
   DataCollectionTarget::onTemplateRemove(source, removeDCI);
   queueUpdate();
}
