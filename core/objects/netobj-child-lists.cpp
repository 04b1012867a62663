// The nodes and data collection targets below an object that a user may
// read. Nothing is collected through an object the user may not read. Each
// object is visited once, so an object reachable along several paths is
// listed once and a loop in stored links ends the walk instead of the stack.
#include "ovcore-datacoll-target.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-nodes-node.h"

#include <memory>
#include <unordered_set>

// Objects the caller's list already holds count as listed.
template <typename T> static std::unordered_set<uint32_t> ListedIds(const SharedObjectArray<T> &list)
{
   std::unordered_set<uint32_t> ids;
   for (int i = 0; i < list.size(); i++)
      ids.insert(list.get(i)->getId());
   return ids;
}

// Depth first through readable children not yet visited: add takes each
// that matches; the walk goes on below a match only with intoMatches.
static void CollectReadableChildren(const NetObj &parent, uint32_t userId, bool intoMatches,
                                    const std::function<bool(NetObj &)> &matches,
                                    const std::function<void(const std::shared_ptr<NetObj> &)> &add,
                                    std::unordered_set<uint32_t> *visited)
{
   std::unique_ptr<SharedObjectArray<NetObj>> children(parent.getChildren(-1));
   for (const std::shared_ptr<NetObj> &child : *children)
   {
      if (!child->checkAccessRights(userId, ACCESS_READ) || !visited->insert(child->getId()).second)
         continue;
      bool matched = matches(*child);
      if (matched)
         add(child);
      if (!matched || intoMatches)
         CollectReadableChildren(*child, userId, intoMatches, matches, add, visited);
   }
}

// A node's own children are never nodes, so the walk stops at nodes.
void NetObj::addChildNodesToList(SharedObjectArray<Node> *nodes, uint32_t userId)
{
   std::unordered_set<uint32_t> visited = ListedIds(*nodes);
   CollectReadableChildren(
       *this, userId, false, [](NetObj &object) { return object.getObjectClass() == OBJECT_NODE; },
       [nodes](const std::shared_ptr<NetObj> &object) { nodes->add(std::static_pointer_cast<Node>(object)); }, &visited);
}

// Targets nested under other targets are collected as well.
void NetObj::addChildDCTargetsToList(SharedObjectArray<DataCollectionTarget> *targets, uint32_t userId)
{
   std::unordered_set<uint32_t> visited = ListedIds(*targets);
   CollectReadableChildren(
       *this, userId, true, [](NetObj &object) { return object.isDataCollectionTarget(); },
       [targets](const std::shared_ptr<NetObj> &object) { targets->add(std::static_pointer_cast<DataCollectionTarget>(object)); },
       &visited);
}
