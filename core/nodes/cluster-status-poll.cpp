// The cluster's status poll: its members are polled on this thread, the
// cluster goes down when none of them can be reached, and each resource's
// owner is the member whose interfaces carry the resource's address.
#include "poll-tags.h"

#include "ovcore-classes-cluster.h"

#include "ovcore-classes-interface.h"
#include "ovcore-events-builder.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-poller-info.h"
#include "ovcore-objects-lookup.h"

#include <ovlog.h>
#include <ovsrvndd.h>

#include <memory>


// Members that are not unmanaged and take status polls; each is asked to
// take the poll, and polled whatever it answers, so one that does not take
// it counts the cluster's run of its poll as pending all the same.
static std::vector<std::shared_ptr<NetObj>> MembersToPoll(const Cluster &cluster)
{
   std::vector<std::shared_ptr<NetObj>> members;
   std::unique_ptr<SharedObjectArray<NetObj>> children(cluster.getChildren(-1));
   for (const std::shared_ptr<NetObj> &child : *children)
   {
      Pollable *pollable = child->getPollable();
      if ((child->getStatus() == STATUS_UNMANAGED) || (pollable == nullptr) || !(pollable->getPollTypes() & POLL_TYPE_STATUS))
         continue;
      if (!pollable->lockForStatusPoll())
         pollable->markStatusPollPending();
      members.push_back(child);
   }
   return members;
}

void Cluster::pollMembersAndResources(PollerInfo *poller)
{
   std::vector<std::shared_ptr<NetObj>> members = MembersToPoll(*this);
   sendPollerMsg(L"Polling member nodes\r\n");
   ovlog_debug_tag(STATUS_POLL_TAG, 5, L"ClusterStatusPoll(%ls): Polling member nodes", name);
   std::vector<std::shared_ptr<Node>> nodes;
   bool allUnreachable = true;
   for (const std::shared_ptr<NetObj> &member : members)
   {
      poller->setStatus(L"child poll");
      member->getPollable()->statusPoll(poller, m_pollRequestor, m_pollRequestId);
      if (member->getObjectClass() != OBJECT_NODE)
         continue;
      nodes.push_back(std::static_pointer_cast<Node>(member));
      if (!(member->getState() & DCSF_UNREACHABLE))
         allUnreachable = false;
   }

   if (allUnreachable)
   {
      markDown();
   }
   else
   {
      markUp();
      pollResources(poller, nodes);
   }

   poller->setStatus(L"hook");
   executeHookScript(L"StatusPoll");
   calculateCompoundStatus(true);
   poller->setStatus(L"cleanup");
   sendPollerMsg(L"Status poll finished\r\n");
   ovlog_debug_tag(STATUS_POLL_TAG, 5, L"ClusterStatusPoll(%ls): finished", name);
}

void Cluster::markDown()
{
   {
      LockGuard guard(m_mutex);
      if (m_state & CLSF_DOWN)
         return;
      m_state |= CLSF_DOWN;
   }
   PostSystemEvent(SYS_CLUSTER_DOWN, id);
}

void Cluster::markUp()
{
   {
      LockGuard guard(m_mutex);
      if (!(m_state & CLSF_DOWN))
         return;
      m_state &= ~CLSF_DOWN;
   }
   PostSystemEvent(SYS_CLUSTER_UP, id);
}

// A member that cannot be reached keeps its resources through the addresses
// of its interface objects.
static InetAddressList CachedAddresses(const Node &member)
{
   InetAddressList addresses;
   std::unique_ptr<SharedObjectArray<NetObj>> interfaces(member.getChildren(OBJECT_INTERFACE));
   for (const std::shared_ptr<NetObj> &iface : *interfaces)
      addresses.add(static_cast<Interface &>(*iface).getIpAddressList());
   return addresses;
}

std::vector<std::pair<uint32_t, InetAddressList>> Cluster::collectMemberAddresses(const std::vector<std::shared_ptr<Node>> &members)
{
   std::vector<std::pair<uint32_t, InetAddressList>> memberAddresses;
   for (const std::shared_ptr<Node> &member : members)
   {
      if (member->getState() & DCSF_UNREACHABLE)
      {
         ovlog_debug_tag(STATUS_POLL_TAG, 5, L"ClusterStatusPoll(%ls): node %ls is down, using cached interface data", name,
                         member->getName());
         memberAddresses.emplace_back(member->getId(), CachedAddresses(*member));
         continue;
      }
      std::unique_ptr<InterfaceList> interfaces(member->getInterfaceList());
      if (interfaces == nullptr)
      {
         sendPollerMsg(L"Cannot get interface list from %ls\r\n", member->getName());
         ovlog_debug_tag(STATUS_POLL_TAG, 5, L"ClusterStatusPoll(%ls): Cannot get interface list from %ls", name, member->getName());
         continue;
      }
      InetAddressList addresses;
      for (int i = 0; i < interfaces->size(); i++)
         addresses.add(interfaces->get(i)->ipAddrList);
      memberAddresses.emplace_back(member->getId(), addresses);
   }
   return memberAddresses;
}

void Cluster::pollResources(PollerInfo *poller, const std::vector<std::shared_ptr<Node>> &members)
{
   poller->setStatus(L"resource poll");
   sendPollerMsg(L"Polling resources\r\n");
   ovlog_debug_tag(STATUS_POLL_TAG, 5, L"ClusterStatusPoll(%ls): polling resources", name);
   size_t count;
   {
      LockGuard guard(m_mutex);
      count = m_resources.size();
   }
   std::vector<uint32_t> foundOwners(count, 0);
   std::vector<bool> foundOnSeveral(count, false);
   std::vector<std::pair<uint32_t, InetAddressList>> memberAddresses = collectMemberAddresses(members);

   LockGuard guard(m_mutex);
   for (const auto &[nodeId, addresses] : memberAddresses)
   {
      for (size_t i = 0; (i < count) && (i < m_resources.size()); i++)
      {
         if (!addresses.hasAddress(m_resources[i].ipAddr))
            continue;
         if (foundOwners[i] == 0)
            foundOwners[i] = nodeId;
         else if (foundOwners[i] != nodeId)
            foundOnSeveral[i] = true;
      }
   }
   if (updateResourceOwners(foundOwners, foundOnSeveral))
      setModified(CHANGE_CLUSTER_RESOURCES);
}

static String NodeName(uint32_t nodeId)
{
   std::shared_ptr<NetObj> node = FindObjectById(nodeId);
   return String((node != nullptr) ? node->getName() : L"<unknown>");
}

bool Cluster::updateResourceOwners(const std::vector<uint32_t> &foundOwners, const std::vector<bool> &foundOnSeveral)
{
   bool changed = false;
   for (size_t i = 0; (i < foundOwners.size()) && (i < m_resources.size()); i++)
   {
      ClusterResource &resource = m_resources[i];
      if (foundOnSeveral[i])
      {
         ovlog_debug_tag(STATUS_POLL_TAG, 5, L"ClusterStatusPoll(%ls): Resource \"%ls\" found on multiple nodes, keeping current owner",
                         name, resource.name.cstr());
         sendPollerMsg(L"Resource %ls found on multiple nodes (possible failover in progress)\r\n", resource.name.cstr());
      }
      else if (foundOwners[i] == resource.currentOwner)
      {
         continue;
      }
      else if (foundOwners[i] == 0)
      {
         EventBuilder(SYS_CLUSTER_RESOURCE_DOWN, id)
             .param(L"resourceId", resource.id)
             .param(L"resourceName", resource.name.cstr())
             .param(L"lastOwnerNodeId", resource.currentOwner)
             .param(L"lastOwnerNodeName", NodeName(resource.currentOwner).cstr())
             .post();
         resource.currentOwner = 0;
         changed = true;
      }
      else
      {
         sendPollerMsg(L"Resource %ls owner changed\r\n", resource.name.cstr());
         ovlog_debug_tag(STATUS_POLL_TAG, 5, L"ClusterStatusPoll(%ls): Resource \"%ls\" owner changed", name, resource.name.cstr());
         if (resource.currentOwner != 0)
            EventBuilder(SYS_CLUSTER_RESOURCE_MOVED, id)
                .param(L"resourceId", resource.id)
                .param(L"resourceName", resource.name.cstr())
                .param(L"previousOwnerNodeId", resource.currentOwner)
                .param(L"previousOwnerNodeName", NodeName(resource.currentOwner).cstr())
                .param(L"newOwnerNodeId", foundOwners[i])
                .param(L"newOwnerNodeName", NodeName(foundOwners[i]).cstr())
                .post();
         else
            EventBuilder(SYS_CLUSTER_RESOURCE_UP, id)
                .param(L"resourceId", resource.id)
                .param(L"resourceName", resource.name.cstr())
                .param(L"newOwnerNodeId", foundOwners[i])
                .param(L"newOwnerNodeName", NodeName(foundOwners[i]).cstr())
                .post();
         resource.currentOwner = foundOwners[i];
         changed = true;
      }
   }
   return changed;
}
