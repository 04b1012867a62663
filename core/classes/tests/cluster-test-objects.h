// What the cluster tests share: a member node whose reachability, status
// and runtime flags the test sets and whose own status polls and maintenance
// requests it counts, and a cluster's resources as text.
#pragma once

#include <ovcore-classes-cluster.h>
#include <ovcore-nodes-node.h>

#include <string>

class MemberNode : public Node
{
 public:
   using Node::Node;
   // Ends as a real poll's frame does, one pending poll less.
   void statusPoll(PollerInfo *, ClientSession *, uint32_t) override
   {
      statusPolls++;
      statusPollState().complete(0);
   }
   void enterMaintenanceMode(uint32_t userId, const wchar_t *comments) override
   {
      maintenanceRequests++;
      Node::enterMaintenanceMode(userId, comments);
   }
   void leaveMaintenanceMode(uint32_t userId) override
   {
      maintenanceRequests++;
      Node::leaveMaintenanceMode(userId);
   }
   void setUnreachable(bool unreachable)
   {
      LockGuard guard(m_mutex);
      m_state = unreachable ? (m_state | DCSF_UNREACHABLE) : (m_state & ~DCSF_UNREACHABLE);
   }
   void setStatus(int status) { m_status = status; }
   bool fullConfigurationPollRequested() const
   {
      const uint32_t flags = NDF_RECHECK_CAPABILITIES | NDF_CONFIGURATION_POLL_FORCED;
      LockGuard guard(m_mutex);
      return (m_runtimeFlags & flags) == flags;
   }
   void clearRuntimeFlags()
   {
      LockGuard guard(m_mutex);
      m_runtimeFlags = 0;
   }

   int statusPolls = 0;
   int maintenanceRequests = 0;
};

// "<id> <name> <address> <owner>; " for each resource in list order.
inline std::wstring ResourcesText(const Cluster &cluster)
{
   std::wstring text;
   for (const ClusterResource &resource : cluster.getResources())
      text += std::to_wstring(resource.id) + L" " + resource.name.cstr() + L" " + resource.ipAddr.toString().cstr() + L" " +
              std::to_wstring(resource.currentOwner) + L"; ";
   return text;
}
