// Finds the node an object tool runs on, walking from the objects that
// stand on a node to that node.
#include "ovcore-config-tools-object-tool-node.h"

#include "ovcore-objects-classes.h"
#include "ovcore-objects-netobj.h"

#include <ovarray.h>

std::shared_ptr<NetObj> GetParentNodeForObjectTool(const std::shared_ptr<NetObj> &object)
{
   if (object == nullptr)
      return nullptr;
   switch (object->getObjectClass())
   {
      case OBJECT_NODE:
         return object;
      case OBJECT_INTERFACE:
      case OBJECT_NETWORKSERVICE:
      case OBJECT_VPNCONNECTOR:
      {
         std::unique_ptr<SharedObjectArray<NetObj>> parents(object->getParents(OBJECT_NODE));
         return (parents->size() > 0) ? parents->getShared(0) : nullptr;
      }
      default:
         return nullptr;
   }
}
