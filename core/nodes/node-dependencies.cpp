// What makes a node depend on another: it uses the other as agent, SNMP or
// ICMP proxy or as a source of data collection.
#include "ovcore-nodes-dependencies.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-relations.h"

static uint32_t DependencyOn(const NetObj &object, uint32_t nodeId)
{
   const Node &node = static_cast<const Node &>(object);
   uint32_t type = 0;
   if (node.getEffectiveProxy(ProxyKind::AGENT) == nodeId)
      type |= NODE_DEP_AGENT_PROXY;
   if (node.getEffectiveProxy(ProxyKind::SNMP, ProxySelection::AVAILABLE) == nodeId)
      type |= NODE_DEP_SNMP_PROXY;
   if (node.getEffectiveProxy(ProxyKind::ICMP) == nodeId)
      type |= NODE_DEP_ICMP_PROXY;
   if (node.isDataCollectionSource(nodeId))
      type |= NODE_DEP_DC_SOURCE;
   return type;
}

void InstallNodeDependencyTest()
{
   SetNodeDependencyTest(DependencyOn);
}
