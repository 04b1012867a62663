// The nodes that depend on a node: those using it as agent, SNMP or ICMP proxy or as a source of
// data collection. What makes one node depend on another is the nodes folder's to say.
#include "ovcore-objects-indexes.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-objects-relations.h"

static NodeDependencyTest s_dependencyTest = nullptr;

void SetNodeDependencyTest(NodeDependencyTest test)
{
   s_dependencyTest = test;
}

StructArray<DependentNode> *GetNodeDependencies(uint32_t nodeId)
{
   auto dependents = new StructArray<DependentNode>(0, 16);
   if (s_dependencyTest == nullptr)
      return dependents;
   g_idxNodeById.forEach(
       [nodeId, dependents](NetObj *object)
       {
          uint32_t type = s_dependencyTest(*object, nodeId);
          if (type != 0)
             dependents->add({object->getId(), type});
          return EnumerationCallbackResult::CONTINUE;
       });
   return dependents;
}
