// The nodes that depend on a node: those using it as agent, SNMP or ICMP proxy or as a source of
// data collection.
#include "ovcore-nodes-node.h"
#include "ovcore-objects-indexes.h"
#include "ovcore-objects-relations.h"

static uint32_t DependencyOn(const Node &node, uint32_t nodeId)
{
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

StructArray<DependentNode> *GetNodeDependencies(uint32_t nodeId)
{
   auto dependents = new StructArray<DependentNode>(0, 16);
   g_idxNodeById.forEach(
       [nodeId, dependents](NetObj *object)
       {
          uint32_t type = DependencyOn(static_cast<const Node &>(*object), nodeId);
          if (type != 0)
             dependents->add({object->getId(), type});
          return EnumerationCallbackResult::CONTINUE;
       });
   return dependents;
}
