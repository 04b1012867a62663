// The indexes of every object class that collects data, and all such targets gathered from them.
#include "ovcore-datacoll-target-indexes.h"
#include "ovcore-objects-indexes.h"

// Lists the object indexes in which data collection targets are found and gathers those targets
// into one array. A class missing from this list is missed by AllDataCollectionTargets().
static ObjectIndex *const TARGET_INDEXES[] = {
    &g_idxAccessPointById, &g_idxChassisById, &g_idxCircuitById, &g_idxCloudDomainById,   &g_idxClusterById,          &g_idxCollectorById,
    &g_idxCoolingZoneById, &g_idxRoomById,    &g_idxFacilityById, &g_idxMobileDeviceById, &g_idxNodeById,             &g_idxPowerDomainById,
    &g_idxRackById,        &g_idxResourceById, &g_idxSensorById,  &g_idxTrafficObserverById, &g_idxObservationPointById,
};

std::span<ObjectIndex *const> DataCollectionTargetIndexes()
{
   return TARGET_INDEXES;
}

// A null accept takes every target. Otherwise it is called only for objects already known to be
// data collection targets.
SharedObjectArray<NetObj> AllDataCollectionTargets(bool (*accept)(NetObj *))
{
   SharedObjectArray<NetObj> targets(1024, 1024);
   for (ObjectIndex *index : DataCollectionTargetIndexes())
      index->getObjects(&targets, [accept](NetObj *object) { return object->isDataCollectionTarget() && (accept == nullptr || accept(object)); });
   return targets;
}
