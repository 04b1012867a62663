// How fit and how loaded a zone's proxies are: availability from the proxy
// node's state after its polls, load from three metrics of its agent,
// measured on the main pool so that no agent request runs inside a poll or
// under a zone lock. The zone keeps the samples (zone-proxy.cpp in
// classes/); what a node answers is read here, beside the node's class.
#include "ovcore-classes-zone.h"
#include "ovcore-kernel-thread-pools.h"
#include "ovcore-nodes-node.h"

#include <ovlog.h>
#include <ovthreadpool.h>

#define DEBUG_TAG L"zone.proxy"

// An agent that answers, on a node the server may use it on.
static bool IsFitAsProxy(const Node &node)
{
   return ((node.getCapabilities() & NC_IS_NATIVE_AGENT) != 0) && ((node.getState() & (DCSF_UNREACHABLE | NSF_AGENT_UNREACHABLE)) == 0) &&
          (node.getStatus() != STATUS_UNMANAGED) && ((node.getFlags() & NF_DISABLE_AGENT) == 0);
}

void Zone::updateProxyStatus(const std::shared_ptr<Node> &node, bool activeMode)
{
   std::shared_ptr<ZoneProxy> proxy = m_proxyNodes.get(node->getId());
   if (proxy == nullptr)
      return;
   bool available = IsFitAsProxy(*node);
   if (available != proxy->isAvailable.load())
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"Zone %ls [uin=%u] proxy %ls [%u] availability changed to %ls", name, static_cast<uint32_t>(getUIN()),
                      node->getName(), node->getId(), available ? L"YES" : L"NO");
      proxy->isAvailable.store(available);
   }
   if (activeMode && available)
   {
      auto zone = std::static_pointer_cast<Zone>(self());
      ThreadPoolExecute(g_mainThreadPool, [zone, node] { zone->updateProxyLoadData(node); });
   }
}

void Zone::updateProxyLoadData(const std::shared_ptr<Node> &node)
{
   double cpu = node->getMetricFromAgentAsDouble(L"System.CPU.LoadAvg15", -1);
   double dataCollector = node->getMetricFromAgentAsDouble(L"Agent.ThreadPool.LoadAverage15(DATACOLL)", -1);
   int32_t queueSize = node->getMetricFromAgentAsInt32(L"Agent.DataCollectorQueueSize", -1);
   if ((cpu < 0) && (dataCollector < 0) && (queueSize < 0))
      return;
   std::shared_ptr<ZoneProxy> proxy = m_proxyNodes.get(node->getId());
   if (proxy != nullptr)
      proxy->applyLoadSample(cpu, dataCollector, queueSize);
}
