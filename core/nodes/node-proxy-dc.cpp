// What a node's proxies must learn when its data collection changes: the
// agents that collect and cache its SNMP, Modbus and agent items are told
// to fetch their configuration anew.
#include "ovcore-datacoll-item.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-lookup.h"
#include "node-access-internal.h"

#include <ovcp.h>
#include <ovcp-codes.h>
#include <ovlog.h>
#include <ovsrv-agent-connection.h>

#include <algorithm>
#include <memory>
#include <vector>

// Passes a change in a node's data collection on to the agents that work for it.
// onDataCollectionChange schedules a sync for the node's own agent, then hands the SNMP and Modbus
// proxies and the old and new source nodes to updateProxyDataCollectionConfiguration, which looks
// each one up and schedules the same sync there. The source nodes are remembered in m_sourceNodes
// under m_mutex, so the next change can tell which of them dropped out. Apart from this path, an
// agent can be asked over a given connection to clear its configuration.
#define PROXY_DC_DEBUG_TAG L"dc.agent.cache"

// The distinct source nodes of the enabled and disabled agent items alike:
// a proxy must also drop what it no longer collects.
static std::vector<uint32_t> AgentItemSourceNodes(DataCollectionTarget *target)
{
   std::vector<uint32_t> sources;
   target->enumDCObjects(
       [](const std::shared_ptr<DCObject> &item, uint32_t, void *context)
       {
          auto sources = static_cast<std::vector<uint32_t> *>(context);
          uint32_t source = item->getSourceNode();
          // Only agent items with a source node count, and each source is entered once: items from
          // nodes 5, 7 and 5 give 5, 7.
          if ((item->getOrigin() == DCI_ORIGIN_AGENT) && (source != 0) &&
              (std::find(sources->begin(), sources->end(), source) == sources->end()))
             sources->push_back(source);
          return true;
       },
       &sources);
   return sources;
}

void Node::onDataCollectionChange()
{
   DataCollectionTarget::onDataCollectionChange();
   scheduleDataCollectionSyncWithAgent();

   NodeAccessSteps::updateProxyDataCollectionConfiguration(*this, getEffectiveProxy(ProxyKind::SNMP, ProxySelection::PRIMARY),
                                                           L"SNMP proxy");
   NodeAccessSteps::updateProxyDataCollectionConfiguration(*this, getEffectiveProxy(ProxyKind::SNMP, ProxySelection::BACKUP),
                                                           L"backup SNMP proxy");
   NodeAccessSteps::updateProxyDataCollectionConfiguration(*this, getEffectiveProxy(ProxyKind::MODBUS, ProxySelection::PRIMARY),
                                                           L"Modbus proxy");
   NodeAccessSteps::updateProxyDataCollectionConfiguration(*this, getEffectiveProxy(ProxyKind::MODBUS, ProxySelection::BACKUP),
                                                           L"backup Modbus proxy");

   std::vector<uint32_t> sources = AgentItemSourceNodes(this);
   std::vector<uint32_t> previous;
   {
      // The lock covers just the exchange of the lists; the calls on other nodes follow after its
      // release, so this node's mutex is not held during them.
      LockGuard guard(m_mutex);
      previous = m_sourceNodes;
      m_sourceNodes = sources;
   }
   // A node that stopped being a source still caches the items it had.
   for (uint32_t source : previous)
      NodeAccessSteps::updateProxyDataCollectionConfiguration(*this, source, L"source node");
   for (uint32_t source : sources)
   {
      // Sources in the old list were told by the loop above: with old 5, 7 and new 7, 9 that loop
      // covers 5 and 7, and this one adds 9.
      if (std::find(previous.begin(), previous.end(), source) == previous.end())
         NodeAccessSteps::updateProxyDataCollectionConfiguration(*this, source, L"source node");
   }
}

void NodeAccessSteps::updateProxyDataCollectionConfiguration(Node &node, uint32_t proxyId, const wchar_t *role)
{
   // 0 stands for no proxy, and the node's own agent already had its sync scheduled at the start
   // of onDataCollectionChange.
   if ((proxyId == 0) || (proxyId == node.id))
      return;
   // The cast is unchecked and relies on the lookup being limited to OBJECT_NODE.
   auto proxy = std::static_pointer_cast<Node>(FindObjectById(proxyId, OBJECT_NODE));
   if (proxy == nullptr)
      return;
   ovlog_debug_tag(PROXY_DC_DEBUG_TAG, 5,
                   L"Node::updateProxyDataCollectionConfiguration(%ls [%u]): scheduling data collection sync for %ls %ls [%u]", node.name,
                   node.id, role, proxy->getName(), proxyId);
   proxy->scheduleDataCollectionSyncWithAgent();
}

void Node::clearDataCollectionConfigFromAgent(AgentConnectionEx *connection)
{
   OVCPMessage request(CMD_CLEAN_AGENT_DCI_CONFIGURATION, connection->generateRequestId(), connection->getProtocolVersion());
   // The reply belongs to this method and is freed on return; without one the method ends with no
   // log line.
   std::unique_ptr<OVCPMessage> reply(connection->customRequest(&request));
   if (reply != nullptr)
      ovlog_debug_tag(PROXY_DC_DEBUG_TAG, 4,
                      L"Node::clearDataCollectionConfigFromAgent: DCI configuration successfully removed from node %ls [%u]", name, id);
}
