// The cluster's configuration poll: templates and containers by their
// rules when the server asks for it, and the subnets of the members as the
// cluster's parents.
#include "ovcore-classes-cluster.h"

#include "ovcore-kernel-configvars.h"
#include "ovcore-objects-poller-info.h"

#include <ovlog.h>

#include <memory>
#include <set>

static const wchar_t CONFIGURATION_POLL_TAG[] = L"poll.conf";

void Cluster::pollConfiguration(PollerInfo *poller)
{
   poller->setStatus(L"hook");
   executeHookScript(L"ConfigurationPoll");
   ovlog_debug_tag(CONFIGURATION_POLL_TAG, 5, L"ClusterConfPoll(%ls): applying templates", name);
   if (ConfigReadBoolean(L"Objects.Clusters.TemplateAutoApply", false))
      applyTemplates();
   ovlog_debug_tag(CONFIGURATION_POLL_TAG, 5, L"ClusterConfPoll(%ls): Updating container bindings", name);
   if (ConfigReadBoolean(L"Objects.Clusters.ContainerAutoBind", false))
      updateContainerMembership();
   sendPollerMsg(L"Bind cluster to subnets\r\n");
   ovlog_debug_tag(CONFIGURATION_POLL_TAG, 6, L"ClusterConfPoll(%ls): Bind cluster to subnets", name);
   bindToMemberSubnets();
   sendPollerMsg(L"Configuration poll finished\r\n");
   ovlog_debug_tag(CONFIGURATION_POLL_TAG, 6, L"ClusterConfPoll(%ls): finished", name);
   LockGuard guard(m_mutex);
   m_runtimeFlags = (m_runtimeFlags | ODF_CONFIGURATION_POLL_PASSED) & ~ODF_CONFIGURATION_POLL_PENDING;
}

void Cluster::bindToMemberSubnets()
{
   std::set<uint32_t> memberSubnets;
   std::vector<std::shared_ptr<NetObj>> toBind;
   std::unique_ptr<SharedObjectArray<NetObj>> members(getChildren(-1));
   for (const std::shared_ptr<NetObj> &member : *members)
   {
      std::unique_ptr<SharedObjectArray<NetObj>> subnets(member->getParents(OBJECT_SUBNET));
      for (const std::shared_ptr<NetObj> &subnet : *subnets)
      {
         // A subnet two members share is bound once.
         if (memberSubnets.insert(subnet->getId()).second && !isParent(subnet->getId()))
            toBind.push_back(subnet);
      }
   }

   std::shared_ptr<NetObj> cluster = self();
   for (const std::shared_ptr<NetObj> &subnet : toBind)
   {
      NetObj::linkObjects(subnet, cluster);
      subnet->calculateCompoundStatus(false);
      sendPollerMsg(L"   Bind to subnet %ls\r\n", subnet->getName());
      ovlog_debug_tag(CONFIGURATION_POLL_TAG, 4, L"ClusterConfPoll(%ls): bind cluster %d \"%ls\" to subnet %d \"%ls\"", name, id, name,
                      subnet->getId(), subnet->getName());
   }

   std::unique_ptr<SharedObjectArray<NetObj>> parents(getParents(OBJECT_SUBNET));
   for (const std::shared_ptr<NetObj> &subnet : *parents)
   {
      if (memberSubnets.count(subnet->getId()) != 0)
         continue;
      NetObj::unlinkObjects(subnet, cluster);
      subnet->calculateCompoundStatus(false);
      sendPollerMsg(L"   Unbind from subnet %ls\r\n", subnet->getName());
      ovlog_debug_tag(CONFIGURATION_POLL_TAG, 4, L"ClusterConfPoll(%ls): unbind cluster %d \"%ls\" from subnet %d \"%ls\"", name, id, name,
                      subnet->getId(), subnet->getName());
   }
}
