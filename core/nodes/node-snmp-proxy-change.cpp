// A node's SNMP proxy changed: the agents of the new and of the old proxy
// collect the node's SNMP items, so both get their lists again.
#include "ovcore-nodes-node.h"
#include "ovcore-objects-lookup.h"

#include <ovlog.h>

void Node::onSnmpProxyChange(uint32_t previousProxy)
{
   for (uint32_t proxyId : {getEffectiveSnmpProxy(ProxySelection::PRIMARY), previousProxy})
   {
      auto proxy = std::static_pointer_cast<Node>(FindObjectById(proxyId, OBJECT_NODE));
      if (proxy == nullptr)
         continue;
      ovlog_debug_tag(L"dc.snmp", 4, L"Node::onSnmpProxyChange(%ls [%d]): data collection sync needed for %ls [%u]", name,
                      static_cast<int>(id), proxy->getName(), proxy->getId());
      proxy->scheduleDataCollectionSyncWithAgent();
   }
}
