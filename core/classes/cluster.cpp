// A cluster of nodes: its zone and type, synchronisation networks and resources with their
// owners, its members, maintenance passed on to the managed ones, and queued updates.
#include "ovcore-classes-cluster.h"

#include "ovcore-events-builder.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-indexes.h"
#include "ovcore-objects-housekeeping.h"

#include <ovtext.h>

static constexpr uint32_t CLUSTER_POLL_TYPES = POLL_TYPE_STATUS | POLL_TYPE_CONFIGURATION | POLL_TYPE_AUTOBIND;

Cluster::Cluster() : DataCollectionTarget(CLUSTER_POLL_TYPES), AutoBindTarget(this) {}

Cluster::Cluster(const wchar_t *clusterName, int32_t zoneUIN)
    : DataCollectionTarget(clusterName, CLUSTER_POLL_TYPES), AutoBindTarget(this), m_zoneUIN(zoneUIN)
{
}

uint32_t Cluster::getDeleteEventCode() const
{
   return SYS_CLUSTER_DELETED;
}

int32_t Cluster::getZoneUIN() const
{
   LockGuard guard(m_mutex);
   return m_zoneUIN;
}

void Cluster::changeZone(int32_t zoneUIN)
{
   {
      LockGuard guard(m_mutex);
      m_zoneUIN = zoneUIN;
   }
   setModified(CHANGE_CLASS_DATA);
}

uint32_t Cluster::getClusterType() const
{
   LockGuard guard(m_mutex);
   return m_clusterType;
}

void Cluster::addSyncNetwork(const InetAddress &network)
{
   LockGuard guard(m_mutex);
   m_syncNetworks.add(network);
}

void Cluster::addResource(const ClusterResource &resource)
{
   LockGuard guard(m_mutex);
   m_resources.push_back(resource);
}

std::vector<ClusterResource> Cluster::getResources() const
{
   LockGuard guard(m_mutex);
   return m_resources;
}

bool Cluster::isVirtualAddr(const InetAddress &address) const
{
   LockGuard guard(m_mutex);
   for (const ClusterResource &resource : m_resources)
   {
      if (resource.ipAddr.equals(address))
         return true;
   }
   return false;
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

bool Cluster::isResourceOnNode(uint32_t resourceId, uint32_t nodeId) const
{
   LockGuard guard(m_mutex);
   for (const ClusterResource &resource : m_resources)
   {
      if (resource.id == resourceId)
         return resource.currentOwner == nodeId;
   }
   return false;
}

uint32_t Cluster::getResourceOwnerInternal(uint32_t resourceId, const wchar_t *resourceName) const
{
   LockGuard guard(m_mutex);
   for (const ClusterResource &resource : m_resources)
   {
      if (((resourceName != nullptr) && !wcscasecmp(resource.name.cstr(), resourceName)) || (resource.id == resourceId))
         return resource.currentOwner;
   }
   return 0;
}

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

void Cluster::prepareForDeletion()
{
   std::unique_ptr<SharedObjectArray<NetObj>> members(getChildren(-1));
   for (const std::shared_ptr<NetObj> &member : *members)
   {
      if (member->isDataCollectionTarget())
         queueRemoveFromTarget(member->getId(), deletionRemovesItems());
   }
   DataCollectionTarget::prepareForDeletion();
}

// Unmanaged members stay out of maintenance as they stay out of polls.
static void ForEachManagedMember(const Cluster &cluster, const std::function<void(Node &)> &action)
{
   std::unique_ptr<SharedObjectArray<NetObj>> members(cluster.getChildren(OBJECT_NODE));
   for (const std::shared_ptr<NetObj> &member : *members)
   {
      if (member->getStatus() != STATUS_UNMANAGED)
         action(static_cast<Node &>(*member));
   }
}

void Cluster::enterMaintenanceMode(uint32_t userId, const wchar_t *comments)
{
   DataCollectionTarget::enterMaintenanceMode(userId, comments);
   ForEachManagedMember(*this, [userId, comments](Node &member) { member.enterMaintenanceMode(userId, comments); });
}

void Cluster::leaveMaintenanceMode(uint32_t userId)
{
   DataCollectionTarget::leaveMaintenanceMode(userId);
   ForEachManagedMember(*this, [userId](Node &member) { member.leaveMaintenanceMode(userId); });
}

void Cluster::onDataCollectionChange()
{
   DataCollectionTarget::onDataCollectionChange();
   queueUpdate();
}

void Cluster::onTemplateRemove(const std::shared_ptr<DataCollectionOwner> &source, bool removeDCI)
{
   DataCollectionTarget::onTemplateRemove(source, removeDCI);
   queueUpdate();
}

void QueueClusterUpdates()
{
   g_idxClusterById.forEach(
       [](NetObj *object)
       {
          static_cast<Cluster *>(object)->queueUpdate();
          return EnumerationCallbackResult::CONTINUE;
       });
}
