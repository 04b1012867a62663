// Which of the zone's proxies serves an object. An object keeps its proxy
// while that proxy is available; otherwise the available proxy with the
// least load is chosen, written into the object's slot and counted, and the
// agents of the proxies that lost or won the object are told to take the
// changed configuration.
#include "ovcore-classes-node-access.h"
#include "ovcore-classes-zone.h"
#include "ovcore-comm-agent-connection.h"
#include "ovcore-objects-lookup.h"

#include <ovlog.h>
#include <ovsrv-agent-connection.h>

#include <cmath>
#include <set>

#define DEBUG_TAG L"zone.proxy"

// Load differences up to this are noise.
static constexpr double SIGNIFICANT_LOAD_DIFFERENCE = 0.1;

// A falling sender load beats a rising one; a candidate whose load has not
// moved beats one whose load moves, but once the best's load stands still
// nothing is compared further. Between trends of one sign the first
// significant difference of the trends' sizes, the sender, data collector
// and CPU loads decides.
static bool IsPreferredProxy(const ZoneProxy &candidate, const ZoneProxy &best)
{
   double candidateTrend = candidate.dataSenderLoadTrend.load();
   double bestTrend = best.dataSenderLoadTrend.load();
   if (bestTrend == 0)
      return false;
   if (candidateTrend == 0)
      return true;
   if ((candidateTrend < 0) != (bestTrend < 0))
      return candidateTrend < 0;
   const double differences[] = {
       std::fabs(candidateTrend) - std::fabs(bestTrend), candidate.dataSenderLoad.load() - best.dataSenderLoad.load(),
       candidate.dataCollectorLoad.load() - best.dataCollectorLoad.load(), candidate.cpuLoad.load() - best.cpuLoad.load()};
   for (double difference : differences)
   {
      if (std::fabs(difference) > SIGNIFICANT_LOAD_DIFFERENCE)
         return difference < 0;
   }
   return false;
}

// A primary selection starts from the first proxy, available or not, so
// that it always answers one.
std::shared_ptr<ZoneProxy> Zone::selectBestProxy(const std::vector<std::shared_ptr<ZoneProxy>> &proxies, uint32_t otherSlot, bool backup)
{
   std::shared_ptr<ZoneProxy> best = backup ? nullptr : proxies.front();
   for (const std::shared_ptr<ZoneProxy> &proxy : proxies)
   {
      if (!proxy->isAvailable.load() || (proxy->nodeId == otherSlot))
         continue;
      if ((best == nullptr) || !best->isAvailable.load() || IsPreferredProxy(*proxy, *best))
         best = proxy;
   }
   return best;
}

static void ScheduleAgentSyncs(const std::set<uint32_t> &nodeIds)
{
   for (uint32_t nodeId : nodeIds)
   {
      std::shared_ptr<NetObj> node = FindObjectById(nodeId, OBJECT_NODE);
      if (node != nullptr)
         ScheduleNodeAgentSync(*node);
   }
}

uint32_t Zone::getProxyNodeId(NetObj *object, bool backup)
{
   std::set<uint32_t> resync;
   uint32_t assigned = (object != nullptr) ? object->getAssignedZoneProxyId(backup) : 0;
   uint32_t otherSlot = (object != nullptr) ? object->getAssignedZoneProxyId(!backup) : 0;
   std::shared_ptr<ZoneProxy> current = (assigned != 0) ? m_proxyNodes.get(assigned) : nullptr;
   uint32_t result = 0;
   if ((current != nullptr) && current->isAvailable.load())
   {
      result = assigned;
   }
   else
   {
      if (current != nullptr)
      {
         current->releaseAssignment();
         resync.insert(assigned);
         if (otherSlot != 0)
            resync.insert(otherSlot);
      }
      std::vector<std::shared_ptr<ZoneProxy>> proxies = proxySnapshot();
      std::shared_ptr<ZoneProxy> best = (proxies.size() >= (backup ? 2u : 1u)) ? selectBestProxy(proxies, otherSlot, backup) : nullptr;
      result = (best != nullptr) ? best->nodeId : 0;
      if (object != nullptr)
      {
         object->setAssignedZoneProxyId(backup, result);
         if (best != nullptr)
         {
            best->assign();
            resync.insert(result);
            if (otherSlot != 0)
               resync.insert(otherSlot);
         }
      }
   }
   ovlog_debug_tag(DEBUG_TAG, 8, L"Zone::getProxyNodeId: selected %ls proxy [%u] for object %ls [%u] in zone %ls [uin=%u]",
                   backup ? L"backup" : L"primary", result, (object != nullptr) ? object->getName() : L"(null)",
                   (object != nullptr) ? object->getId() : 0, name, static_cast<uint32_t>(getUIN()));
   ScheduleAgentSyncs(resync);
   return result;
}

uint32_t Zone::getAvailableProxyNodeId(NetObj *object)
{
   if (object == nullptr)
      return 0;
   uint32_t primary = object->getAssignedZoneProxyId(false);
   if (primary == 0)
      return getProxyNodeId(object, false);
   if (isProxyNodeAvailable(primary))
      return primary;
   uint32_t backup = getProxyNodeId(object, true);
   return (backup != 0) ? backup : primary;
}

bool Zone::isProxyNodeAvailable(uint32_t nodeId) const
{
   std::shared_ptr<ZoneProxy> proxy = m_proxyNodes.get(nodeId);
   return (proxy != nullptr) && proxy->isAvailable.load();
}

uint32_t Zone::getProxyNodeAssignments(uint32_t nodeId) const
{
   std::shared_ptr<ZoneProxy> proxy = m_proxyNodes.get(nodeId);
   return (proxy != nullptr) ? proxy->assignments.load() : 0;
}

std::shared_ptr<AgentConnection> Zone::acquireConnectionToProxy(bool validate)
{
   uint32_t proxyId = getProxyNodeId(nullptr, false);
   if (proxyId == 0)
   {
      ovlog_debug_tag(DEBUG_TAG, 7, L"Zone::acquireConnectionToProxy: no active proxy in zone %ls [uin=%u]", name,
                      static_cast<uint32_t>(getUIN()));
      return nullptr;
   }
   std::shared_ptr<NetObj> node = FindObjectById(proxyId, OBJECT_NODE);
   return (node != nullptr) ? AcquireZoneProxyConnection(*node, validate) : nullptr;
}
