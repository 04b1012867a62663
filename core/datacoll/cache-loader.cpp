// The "CacheLoader" thread: once after activation it loads the last values
// of every data collection target's items, so thresholds and clients see
// values before the first polls. It works on snapshots of the indexes, so
// objects added or deleted meanwhile do not disturb it.
#include "ovcore-datacoll-cache-loader.h"
#include "ovcore-datacoll-target.h"
#include "ovcore-objects-indexes.h"

#include <ovlog.h>
#include <ovthread.h>

static const wchar_t *const CACHE_LOADER_TAG = L"dc.cache";

static void UpdateDciCaches(ObjectIndex &index)
{
   std::unique_ptr<SharedObjectArray<NetObj>> objects = index.getObjects();
   for (const std::shared_ptr<NetObj> &object : *objects)
   {
      if (object->isDataCollectionTarget())
         static_cast<DataCollectionTarget *>(object.get())->updateDciCache();
   }
}

static void LastValuesLoaderThread()
{
   ThreadSetName("CacheLoader");
   ovlog_debug_tag(CACHE_LOADER_TAG, 1, L"Started caching of DCI values");
   for (ObjectIndex *index :
        {&g_idxNodeById, &g_idxClusterById, &g_idxCollectorById, &g_idxFacilityById, &g_idxPowerDomainById, &g_idxCoolingZoneById,
         &g_idxRoomById, &g_idxCircuitById, &g_idxRackById, &g_idxMobileDeviceById, &g_idxAccessPointById, &g_idxChassisById,
         &g_idxSensorById, &g_idxTrafficObserverById, &g_idxObservationPointById})
      UpdateDciCaches(*index);
   ovlog_debug_tag(CACHE_LOADER_TAG, 1, L"Finished caching of DCI values");
}

void StartCacheLoader()
{
   ThreadCreate(LastValuesLoaderThread);
}
