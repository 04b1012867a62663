// The value caches of a target's items: sized at start-up, resized when an
// item's required size changes, read again from the database on request,
// and the memory they take.
#include "dc-item-cache-internal.h"
#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-target.h"

#include <ovlog.h>

void DataCollectionTarget::updateDciCache()
{
   enumDCObjects(
       [](const std::shared_ptr<DCObject> &item, uint32_t, void *)
       {
          item->loadCache();
          return true;
       },
       nullptr);
}

void DataCollectionTarget::updateDCItemCacheSize(uint32_t itemId)
{
   std::shared_ptr<DCObject> item = getDCObjectById(itemId, 0, true);
   if (item == nullptr || item->getType() != DCO_TYPE_ITEM)
      return;
   item->loadCache();
}

void DataCollectionTarget::reloadDCItemCache(uint32_t itemId)
{
   std::shared_ptr<DCObject> item = getDCObjectById(itemId, 0, true);
   if (item == nullptr || item->getType() != DCO_TYPE_ITEM)
      return;
   ovlog_debug_tag(DEBUG_TAG_CACHE, 6, L"Reload DCI cache for \"%ls\" [%u] on %ls [%u]", item->getName().cstr(), itemId, getName(),
                   getId());
   static_cast<DCItem &>(*item).reloadCache(true);
}

uint64_t DataCollectionTarget::getCacheMemoryUsage() const
{
   uint64_t bytes = 0;
   enumDCObjects(
       [](const std::shared_ptr<DCObject> &item, uint32_t, void *context)
       {
          if (item->getType() == DCO_TYPE_ITEM)
             *static_cast<uint64_t *>(context) += static_cast<const DCItem &>(*item).getCacheMemoryUsage();
          return true;
       },
       &bytes);
   return bytes;
}
