// The readable nodes below an object.
#include "ovcore-nodes-child-nodes.h"

#include "ovcore-nodes-node.h"
#include "ovcore-objects-readable-children.h"

// A node's own children are never nodes, so the walk stops at nodes.
void AddChildNodesToList(const NetObj &parent, SharedObjectArray<Node> *nodes, uint32_t userId)
{
   std::unordered_set<uint32_t> visited = ListedIds(*nodes);
   CollectReadableChildren(
       parent, userId, false, [](NetObj &object) { return object.getObjectClass() == OBJECT_NODE; },
       [nodes](const std::shared_ptr<NetObj> &object) { nodes->add(std::static_pointer_cast<Node>(object)); }, &visited);
}
