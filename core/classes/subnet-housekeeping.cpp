#include "ovcore-classes-subnet.h"
#include "ovcore-object-indexes.h"
#include "ovcore-objects-housekeeping.h"

#include <ovlog.h>

void DeleteEmptySubnets()
{
   std::unique_ptr<SharedObjectArray<NetObj>> subnets = g_idxSubnetById.getObjects(
       [](NetObj *object)
       { return !object->isDeleted() && !static_cast<Subnet *>(object)->isKeptWhenEmpty() && (object->getChildrenCount(-1) == 0); });
   for (const std::shared_ptr<NetObj> &subnet : *subnets)
   {
      ovlog_debug_tag(L"housekeeper", 5, L"DeleteEmptySubnets: subnet %ls [%u] has no child nodes and will be deleted", subnet->getName(),
                      subnet->getId());
      subnet->deleteObject();
   }
}
