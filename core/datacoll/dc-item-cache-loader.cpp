// The DCI cache loader thread: it fills the value caches of queued items from their stored
// history, one at a time.
#include "dc-item-cache-internal.h"

#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-target.h"
#include "ovcore-datacoll.h"
#include "ovcore-objects-lookup.h"

#include <ovlog.h>
#include <ovthread.h>

CacheLoadQueue g_dciCacheLoaderQueue;

static THREAD s_cacheLoaderThread = INVALID_THREAD_HANDLE;

// Items and targets deleted since the item was queued are passed over.
static void LoadQueuedCache(const CacheLoadRequest &request)
{
   std::shared_ptr<NetObj> object = FindObjectById(request.targetId);
   if (object == nullptr || !object->isDataCollectionTarget())
      return;
   auto target = std::static_pointer_cast<DataCollectionTarget>(object);
   std::shared_ptr<DCObject> item = target->getDCObjectById(request.itemId, 0, true);
   if (item == nullptr || item->getType() != DCO_TYPE_ITEM)
      return;
   ovlog_debug_tag(DEBUG_TAG_CACHE, 6, L"Loading cache for DCI %ls [%d] on %ls [%d]", item->getName().cstr(), item->getId(),
                   target->getName(), target->getId());
   static_cast<DCItem &>(*item).reloadCache(false);
}

static void CacheLoaderThread()
{
   ThreadSetName("CacheLoader");
   ovlog_debug_tag(DEBUG_TAG_CACHE, 2, L"DCI cache loader thread started");
   while (true)
   {
      CacheLoadRequest request = g_dciCacheLoaderQueue.getOrBlock();
      if (!request)
         break;
      LoadQueuedCache(request);
   }
   ovlog_debug_tag(DEBUG_TAG_CACHE, 2, L"DCI cache loader thread stopped");
}

void StartCacheLoaderThread()
{
   s_cacheLoaderThread = ThreadCreateEx(CacheLoaderThread);
}

void JoinCacheLoaderThread()
{
   ThreadJoin(s_cacheLoaderThread);
   s_cacheLoaderThread = INVALID_THREAD_HANDLE;
}
