// The nodes and data collection targets below an object that a user may
// read. Nothing is collected through an object the user may not read.
#include "ovcore-datacoll-target.h"
#include "ovcore-netobj.h"
#include "ovcore-nodes-node.h"

// An object reachable along several paths is listed once.
template <typename T> static void AddOnce(SharedObjectArray<T> *list, const std::shared_ptr<NetObj> &object)
{
   for (int i = 0; i < list->size(); i++)
      if (list->get(i)->getId() == object->getId())
         return;
   list->add(std::static_pointer_cast<T>(object));
}

void NetObj::addChildNodesToList(SharedObjectArray<Node> *nodes, uint32_t userId)
{
   for (const std::shared_ptr<NObject> &element : childListSnapshot())
   {
      auto child = std::static_pointer_cast<NetObj>(element);
      if (!child->checkAccessRights(userId, ACCESS_READ))
         continue;
      // A node's own children are never nodes.
      if (child->getObjectClass() == OBJECT_NODE)
         AddOnce(nodes, child);
      else
         child->addChildNodesToList(nodes, userId);
   }
}

void NetObj::addChildDCTargetsToList(SharedObjectArray<DataCollectionTarget> *targets, uint32_t userId)
{
   for (const std::shared_ptr<NObject> &element : childListSnapshot())
   {
      auto child = std::static_pointer_cast<NetObj>(element);
      if (!child->checkAccessRights(userId, ACCESS_READ))
         continue;
      if (child->isDataCollectionTarget())
         AddOnce(targets, child);
      child->addChildDCTargetsToList(targets, userId);
   }
}
