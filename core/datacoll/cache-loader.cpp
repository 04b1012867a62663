// The "CacheLoader" thread: once after activation it loads the last values
// of every data collection target's items, so thresholds and clients see
// values before the first polls. It works on snapshots of the indexes, so
// objects added or deleted meanwhile do not disturb it. Items that need
// their history go to the cache loader's queue no faster than it drains.
#include "ovcore-datacoll-cache-loader.h"
#include "ovcore-datacoll-target.h"
#include "ovcore-datacoll.h"
#include "ovcore-objects-indexes.h"

#include <ovlog.h>
#include <ovthread.h>

static const wchar_t *const CACHE_LOADER_TAG = L"dc.cache";

// Enough to keep the loader busy; each waiting request is a few bytes.
static const size_t CACHE_LOAD_BACKLOG = 1024;

// False once the loader's queue went into shutdown mode.
static bool UpdateDciCaches(ObjectIndex &index, size_t backlog)
{
   std::unique_ptr<SharedObjectArray<NetObj>> objects = index.getObjects();
   for (const std::shared_ptr<NetObj> &object : *objects)
   {
      if (!object->isDataCollectionTarget())
         continue;
      if (!g_dciCacheLoaderQueue.waitForRoom(backlog))
         return false;
      static_cast<DataCollectionTarget *>(object.get())->updateDciCache();
   }
   return true;
}

void LoadLastValues(size_t backlog)
{
   ovlog_debug_tag(CACHE_LOADER_TAG, 1, L"Started caching of DCI values");
   for (ObjectIndex *index :
        {&g_idxNodeById, &g_idxClusterById, &g_idxCollectorById, &g_idxFacilityById, &g_idxPowerDomainById, &g_idxCoolingZoneById,
         &g_idxRoomById, &g_idxCircuitById, &g_idxRackById, &g_idxMobileDeviceById, &g_idxAccessPointById, &g_idxChassisById,
         &g_idxSensorById, &g_idxTrafficObserverById, &g_idxObservationPointById})
   {
      if (!UpdateDciCaches(*index, backlog))
         return;
   }
   ovlog_debug_tag(CACHE_LOADER_TAG, 1, L"Finished caching of DCI values");
}

static void LastValuesLoaderThread()
{
   ThreadSetName("CacheLoader");
   LoadLastValues(CACHE_LOAD_BACKLOG);
}

void StartCacheLoader()
{
   ThreadCreate(LastValuesLoaderThread);
}
