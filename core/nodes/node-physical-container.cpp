// The node's place in a rack or chassis: the one parent of those classes
// that its physical_container_id names.
#include "ovcore-nodes-node.h"
#include "ovcore-objects-lookup.h"

#include <ovlog.h>

static bool IsPhysicalContainer(const NetObj &object)
{
   return object.getObjectClass() == OBJECT_RACK || object.getObjectClass() == OBJECT_CHASSIS;
}

void Node::updatePhysicalContainerBinding()
{
   uint32_t containerId;
   {
      LockGuard guard(m_mutex);
      containerId = m_placement.physicalContainer;
   }
   bool found = false;
   std::unique_ptr<SharedObjectArray<NetObj>> parents(getParents(-1));
   for (int i = 0; i < parents->size(); i++)
   {
      NetObj *parent = parents->get(i);
      if (!IsPhysicalContainer(*parent))
         continue;
      if (parent->getId() == containerId)
      {
         found = true;
         continue;
      }
      ovlog_debug(5, L"Node::updatePhysicalContainerBinding(%ls [%d]): delete incorrect binding %ls [%d]", name, id, parent->getName(),
                  parent->getId());
      unlinkObjects(parents->getShared(i), self());
   }
   if (containerId == 0 || found)
      return;
   std::shared_ptr<NetObj> container = FindObjectById(containerId);
   if (container == nullptr)
      ovlog_debug(5, L"Node::updatePhysicalContainerBinding(%ls [%d]): object [%d] not found", name, id, containerId);
   else if (!IsPhysicalContainer(*container))
      ovlog_debug(5, L"Node::updatePhysicalContainerBinding(%ls [%d]): incorrect object %ls [%d] class", name, id, container->getName(),
                  containerId);
   else if (isChild(containerId))
      ovlog_debug(5, L"Node::updatePhysicalContainerBinding(%ls [%d]): container %ls [%d] is a descendant, binding skipped", name, id,
                  container->getName(), containerId);
   else
   {
      ovlog_debug(5, L"Node::updatePhysicalContainerBinding(%ls [%d]): add binding %ls [%d]", name, id, container->getName(), containerId);
      linkObjects(container, self());
   }
}
