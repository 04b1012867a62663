// The zone's status poll: the health check of its proxies. With two or more
// available proxies it pairs those above average load with those at or
// below it and moves nodes from each of the first to one of the second, so
// that a quarter of the overloaded proxy's load goes. A proxy that took part
// in a move is left alone for a while, so load does not swing back and forth.
#include "ovcore-classes-node-access.h"
#include "ovcore-classes-zone.h"
#include "ovcore-datacoll-target.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-kernel-thread-pools.h"
#include "ovcore-objects-indexes.h"
#include "ovcore-objects-lookup.h"

#include <ovlog.h>
#include <ovthreadpool.h>

#include <algorithm>

#define DEBUG_TAG L"zone.proxy"

// Seconds after a move before a proxy takes part in another.
static constexpr time_t MIGRATION_PAUSE = 420;
// The share of a source proxy's load factor a move leaves on it.
static constexpr double LOAD_LEFT_ON_SOURCE = 0.75;
// CPU load below which no proxy counts as overloaded for its CPU.
static constexpr double CPU_LOAD_FLOOR = 1.0;

namespace
{
struct ProxyAverages
{
   int count = 0;
   uint32_t assignments = 0;
   double cpuLoad = 0;
   double dataCollectorLoad = 0;
   double dataSenderLoad = 0;
};

struct LoadBalancingRoles
{
   std::vector<ZoneProxy *> sources;
   std::vector<ZoneProxy *> targets;
};
} // namespace

// Averages over the available proxies; the assignment average is whole.
static ProxyAverages AverageProxyLoad(const std::vector<std::shared_ptr<ZoneProxy>> &proxies)
{
   ProxyAverages averages;
   for (const std::shared_ptr<ZoneProxy> &proxy : proxies)
   {
      if (!proxy->isAvailable.load())
         continue;
      averages.count++;
      averages.assignments += proxy->assignments.load();
      averages.cpuLoad += proxy->cpuLoad.load();
      averages.dataCollectorLoad += proxy->dataCollectorLoad.load();
      averages.dataSenderLoad += proxy->dataSenderLoad.load();
   }
   if (averages.count > 0)
   {
      averages.assignments /= static_cast<uint32_t>(averages.count);
      averages.cpuLoad /= averages.count;
      averages.dataCollectorLoad /= averages.count;
      averages.dataSenderLoad /= averages.count;
   }
   return averages;
}

static LoadBalancingRoles ClassifyProxies(const std::vector<std::shared_ptr<ZoneProxy>> &proxies, const ProxyAverages &averages, time_t now)
{
   LoadBalancingRoles roles;
   for (const std::shared_ptr<ZoneProxy> &proxy : proxies)
   {
      if (!proxy->isAvailable.load() || (now - proxy->loadBalanceTimestamp.load() < MIGRATION_PAUSE))
         continue;
      double sender = proxy->dataSenderLoad.load();
      double dataCollector = proxy->dataCollectorLoad.load();
      double cpu = proxy->cpuLoad.load();
      uint32_t assignments = proxy->assignments.load();
      if ((sender <= averages.dataSenderLoad) && (dataCollector <= averages.dataCollectorLoad) && (cpu <= averages.cpuLoad) &&
          (assignments <= averages.assignments))
         roles.targets.push_back(proxy.get());
      else if ((sender > averages.dataSenderLoad) || (proxy->dataSenderLoadTrend.load() > 0) ||
               (dataCollector > averages.dataCollectorLoad) || ((cpu > averages.cpuLoad) && (cpu > CPU_LOAD_FLOOR)) ||
               (assignments > 2 * averages.assignments))
         roles.sources.push_back(proxy.get());
   }
   return roles;
}

bool Zone::lockForStatusPoll()
{
   // Custom attributes are read before the object's mutex is taken.
   uint32_t interval = getCustomAttributeAsUInt32(L"SysConfig:Objects.StatusPollingInterval", g_statusPollingInterval);
   LockGuard guard(m_mutex);
   if (m_isDeleted.load() || m_isDeleteInitiated.load() || (m_status == STATUS_UNMANAGED) || m_healthCheckPending)
      return false;
   if (time(nullptr) - m_lastHealthCheck < static_cast<time_t>(interval))
      return false;
   m_healthCheckPending = true;
   return true;
}

void Zone::statusPoll(PollerInfo *, ClientSession *, uint32_t)
{
   uint32_t uin = static_cast<uint32_t>(getUIN());
   ovlog_debug_tag(DEBUG_TAG, 6, L"ZoneHealthCheck(%ls [%u]): started", name, uin);
   std::vector<std::shared_ptr<ZoneProxy>> proxies = proxySnapshot();
   ProxyAverages averages = AverageProxyLoad(proxies);
   if (averages.count < 2)
   {
      ovlog_debug_tag(DEBUG_TAG, 6, L"ZoneHealthCheck(%ls [%u]): proxy load balancing is not needed", name, uin);
   }
   else
   {
      ovlog_debug_tag(DEBUG_TAG, 6, L"ZoneHealthCheck(%ls [%u]): %d active proxies, average values: %f/%f/%f", name, uin, averages.count,
                      averages.dataSenderLoad, averages.dataCollectorLoad, averages.cpuLoad);
      time_t now = time(nullptr);
      LoadBalancingRoles roles = ClassifyProxies(proxies, averages, now);
      if (roles.sources.empty() || roles.targets.empty())
         ovlog_debug_tag(DEBUG_TAG, 6, L"ZoneHealthCheck(%ls [%u]): proxy load balancing is not %ls", name, uin,
                         roles.sources.empty() ? L"needed" : L"possible");
      for (size_t i = 0; !roles.targets.empty() && (i < roles.sources.size()); i++)
      {
         ZoneProxy *source = roles.sources[i];
         ZoneProxy *target = roles.targets[i % roles.targets.size()];
         ovlog_debug_tag(DEBUG_TAG, 6, L"ZoneHealthCheck(%ls [%u]): moving load: [%u] -> [%u]", name, uin, source->nodeId, target->nodeId);
         migrateProxyLoad(source, target);
         source->loadBalanceTimestamp.store(now);
         target->loadBalanceTimestamp.store(now);
      }
   }
   {
      LockGuard guard(m_mutex);
      m_lastHealthCheck = time(nullptr);
      m_healthCheckPending = false;
   }
   ovlog_debug_tag(DEBUG_TAG, 6, L"ZoneHealthCheck(%ls [%u]): completed", name, uin);
}

static void ScheduleAgentSync(uint32_t nodeId)
{
   std::shared_ptr<NetObj> node = FindObjectById(nodeId, OBJECT_NODE);
   if (node != nullptr)
      ScheduleNodeAgentSync(*node);
}

// The moved node's backup was its new primary: it gets a new backup in the
// background.
static void ReselectBackupProxy(const std::shared_ptr<NetObj> &node)
{
   ThreadPoolExecute(g_mainThreadPool, [node] { GetEffectiveSnmpProxy(*node, true); });
}

static double ProxyLoadFactor(const NetObj &node)
{
   return static_cast<const DataCollectionTarget &>(node).getProxyLoadFactor();
}

void Zone::migrateProxyLoad(ZoneProxy *source, ZoneProxy *target)
{
   uint32_t uin = static_cast<uint32_t>(getUIN());
   std::unique_ptr<SharedObjectArray<NetObj>> found =
       g_idxNodeById.getObjects([source](NetObj *object) { return object->getAssignedZoneProxyId(false) == source->nodeId; });
   std::vector<std::shared_ptr<NetObj>> nodes;
   for (int i = 0; i < found->size(); i++)
      nodes.push_back(found->getShared(i));
   std::sort(nodes.begin(), nodes.end(), [](const auto &a, const auto &b) { return ProxyLoadFactor(*a) < ProxyLoadFactor(*b); });
   double load = 0;
   for (const std::shared_ptr<NetObj> &node : nodes)
      load += ProxyLoadFactor(*node);
   double goal = load * LOAD_LEFT_ON_SOURCE;
   ovlog_debug_tag(DEBUG_TAG, 6, L"ZoneHealthCheck(%ls [%u]): %d nodes on proxy [%u], load factor %f, target %f", name, uin,
                   static_cast<int>(nodes.size()), source->nodeId, load, goal);
   for (size_t i = 0; (i < nodes.size()) && (load > goal); i++)
   {
      const std::shared_ptr<NetObj> &node = nodes[i];
      ovlog_debug_tag(DEBUG_TAG, 6, L"ZoneHealthCheck(%ls [%u]): moving node %ls [%u] from [%u] to [%u]", name, uin, node->getName(),
                      node->getId(), source->nodeId, target->nodeId);
      source->releaseAssignment();
      target->assign();
      node->setAssignedZoneProxyId(false, target->nodeId);
      if (node->getAssignedZoneProxyId(true) == target->nodeId)
      {
         ovlog_debug_tag(DEBUG_TAG, 6, L"ZoneHealthCheck(%ls [%u]): backup proxy for node node %ls [%u] should be changed", name, uin,
                         node->getName(), node->getId());
         node->setAssignedZoneProxyId(true, 0);
         target->releaseAssignment();
         ReselectBackupProxy(node);
      }
      load -= ProxyLoadFactor(*node);
   }
   ScheduleAgentSync(target->nodeId);
   ScheduleAgentSync(source->nodeId);
}
