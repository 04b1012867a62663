// Items named for a client by identifier or found by patterns, as the
// session's user may see them.
#include "dc-request-object.h"

#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-owner.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-sessions.h"

#include <ovarray.h>
#include <ovrcc.h>
#include <ovtext.h>

uint32_t ClientSession::resolveDCIName(uint32_t objectId, uint32_t dciId, wchar_t *name, wchar_t *description, wchar_t *userTag)
{
   std::shared_ptr<NetObj> object = FindObjectById(objectId);
   if (object == nullptr)
      return RCC_INVALID_OBJECT_ID;
   if (!IsDataCollectionOwner(*object))
      return RCC_INCOMPATIBLE_OPERATION;
   if (!object->checkAccessRights(getUserId(), OBJECT_ACCESS_READ))
      return RCC_ACCESS_DENIED;

   std::shared_ptr<DCObject> item = static_cast<DataCollectionOwner &>(*object).getDCObjectById(dciId, getUserId());
   if ((item != nullptr) && item->hasAccess(getUserId()))
   {
      wcslcpy(name, item->getName().cstr(), 1024);
      wcslcpy(description, item->getDescription().cstr(), 256);
      wcslcpy(userTag, item->getUserTag().cstr(), 64);
   }
   else
   {
      swprintf(name, 1024, L"[%u]", dciId);
      swprintf(description, 256, L"[%u]", dciId);
      userTag[0] = 0;
   }
   return RCC_SUCCESS;
}

std::unique_ptr<SharedObjectArray<DCObject>> ClientSession::resolveDCOsByRegex(uint32_t objectId, const wchar_t *objectPattern,
                                                                               const wchar_t *itemPattern, bool matchNames)
{
   if ((itemPattern == nullptr) || (itemPattern[0] == 0))
      return nullptr;

   std::unique_ptr<SharedObjectArray<NetObj>> objects;
   if ((objectPattern != nullptr) && (objectPattern[0] != 0))
   {
      objects = FindObjectsByRegex(objectPattern);
      if (objects == nullptr)
         return nullptr;
   }
   else
   {
      std::shared_ptr<NetObj> object = FindObjectById(objectId);
      if (object == nullptr)
         return nullptr;
      objects = std::make_unique<SharedObjectArray<NetObj>>();
      objects->add(object);
   }

   auto items = std::make_unique<SharedObjectArray<DCObject>>();
   for (int i = 0; i < objects->size(); i++)
   {
      NetObj *object = objects->get(i);
      if (!IsDataCollectionOwner(*object) || !object->checkAccessRights(getUserId(), OBJECT_ACCESS_READ))
         continue;
      std::unique_ptr<SharedObjectArray<DCObject>> found(
          static_cast<DataCollectionOwner *>(object)->getDCObjectsByRegex(itemPattern, matchNames, getUserId()));
      if (found == nullptr)
         return nullptr;
      for (int j = 0; j < found->size(); j++)
         items->add(found->getShared(j));
   }
   return items;
}
