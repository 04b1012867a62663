// Whether one object is a parent of another, by their identifiers.
#include "ovcore-objects-relations.h"
#include "ovcore-objects-lookup.h"

bool IsParentObject(uint32_t parentId, uint32_t childId)
{
   std::shared_ptr<NetObj> child = FindObjectById(childId);
   return (child != nullptr) && child->isParent(parentId);
}
