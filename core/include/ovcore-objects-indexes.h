// The global object indexes: every object by ID and GUID, per-class ID
// indexes, and the address indexes of the default zone. The object store
// inserts and deletes objects in all of them together; everything else reads.
//
// Thread-safety: as the index classes (lock-free readers, one writer at a
// time). The object loader fills the ID indexes in start-up mode before any
// other thread uses them.
#pragma once

#include "ovcore-objects-hash-index.h"
#include "ovcore-objects-inetaddr-index.h"
#include "ovcore-objects-inetaddr-multi-index.h"
#include "ovcore-objects-index.h"

extern ObjectIndex g_idxObjectById;
extern ObjectIndex g_idxNodeById;
extern ObjectIndex g_idxSubnetById;
extern ObjectIndex g_idxZoneByUIN;
extern ObjectIndex g_idxConditionById;
extern ObjectIndex g_idxNetMapById;
extern ObjectIndex g_idxAccessPointById;
extern ObjectIndex g_idxChassisById;
extern ObjectIndex g_idxCircuitById;
extern ObjectIndex g_idxCloudDomainById;
extern ObjectIndex g_idxClusterById;
extern ObjectIndex g_idxCollectorById;
extern ObjectIndex g_idxCoolingZoneById;
extern ObjectIndex g_idxRoomById;
extern ObjectIndex g_idxFacilityById;
extern ObjectIndex g_idxMobileDeviceById;
extern ObjectIndex g_idxPowerDomainById;
extern ObjectIndex g_idxRackById;
extern ObjectIndex g_idxResourceById;
extern ObjectIndex g_idxSensorById;
extern ObjectIndex g_idxTrafficObserverById;
extern ObjectIndex g_idxObservationPointById;
// Business services and business service prototypes.
extern ObjectIndex g_idxBusinessServicesById;
extern ObjectIndex g_idxAssetById;

extern InetAddressIndex g_idxInterfaceByAddr;
extern InetAddressIndex g_idxNodeByAddr;
extern InetAddressIndex g_idxSubnetByAddr;
// Every interface of the store by each of its addresses, in every zone and
// also when excluded from topology: the nodes sharing an address.
extern InetAddressMultiIndex g_idxInterfacesByAddr;

// Keyed by the 16 bytes of the object's GUID.
extern HashIndexBase g_idxObjectByGUID;
