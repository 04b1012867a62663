// A cluster of nodes: its zone and type, synchronisation networks and resources with their
// owners, maintenance passed on to the managed members, and queued updates (a node joins
// and leaves in nodes/cluster-members.cpp).
#include "ovcore-classes-cluster.h"

#include "ovcore-classes-housekeeping.h"
#include "ovcore-events-builder.h"
#include "ovcore-objects-indexes.h"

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
static void ForEachManagedMember(const Cluster &cluster, const std::function<void(NetObj &)> &action)
{
   std::unique_ptr<SharedObjectArray<NetObj>> members(cluster.getChildren(OBJECT_NODE));
   for (const std::shared_ptr<NetObj> &member : *members)
   {
      if (member->getStatus() != STATUS_UNMANAGED)
         action(*member);
   }
}

void Cluster::enterMaintenanceMode(uint32_t userId, const wchar_t *comments)
{
   DataCollectionTarget::enterMaintenanceMode(userId, comments);
   ForEachManagedMember(*this, [userId, comments](NetObj &member) { member.enterMaintenanceMode(userId, comments); });
}

void Cluster::leaveMaintenanceMode(uint32_t userId)
{
   DataCollectionTarget::leaveMaintenanceMode(userId);
   ForEachManagedMember(*this, [userId](NetObj &member) { member.leaveMaintenanceMode(userId); });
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
