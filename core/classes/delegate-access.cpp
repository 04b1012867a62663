// Whether a user may make an object show what a document names: a
// dashboard hands out delegated read of everything it lists, so it may list
// only what its editor could read already.
#include "ovcore-classes-delegate.h"

#include "ovcore-datacoll-owner.h"
#include "ovcore-objects-indexes.h"
#include "ovcore-security-object-access.h"

#include <ovarray.h>
#include <ovrcc.h>

// Items are found by a walk of every owner: no index maps an item to its
// owner, and documents change only when someone edits them.
static bool MayReadItemOwners(const IntegerArray<uint32_t> &itemIds, uint32_t userId)
{
   std::unique_ptr<SharedObjectArray<NetObj>> owners =
       g_idxObjectById.getObjects([](NetObj *object) { return dynamic_cast<DataCollectionOwner *>(object) != nullptr; });
   for (int i = 0; i < itemIds.size(); i++)
   {
      bool readable = false;
      for (const std::shared_ptr<NetObj> &object : *owners)
      {
         auto owner = std::static_pointer_cast<DataCollectionOwner>(object);
         if (owner->getDCObjectById(itemIds.get(i), 0) != nullptr)
         {
            readable = owner->checkAccessRights(userId, ACCESS_READ);
            break;
         }
      }
      if (!readable)
         return false;
   }
   return true;
}

uint32_t CheckDelegateReferences(json_t *document, uint32_t userId)
{
   if (userId == 0)
      return RCC_SUCCESS;
   IntegerArray<uint32_t> objectIds, itemIds;
   DelegateObject::forEachReference(document,
                                    [&](DelegateReference kind, uint32_t id)
                                    {
                                       if (id != 0)
                                          ((kind == DelegateReference::OBJECT) ? objectIds : itemIds).add(id);
                                    });
   for (int i = 0; i < objectIds.size(); i++)
   {
      if (CheckUserObjectAccess(userId, objectIds.get(i), ACCESS_READ) != ObjectAccessCheck::GRANTED)
         return RCC_ACCESS_DENIED;
   }
   return (itemIds.isEmpty() || MayReadItemOwners(itemIds, userId)) ? RCC_SUCCESS : RCC_ACCESS_DENIED;
}
