// The global object indexes: every object by ID and GUID, per-class ID indexes and the address
// indexes of nodes, subnets and interfaces.
#include "ovcore-objects-indexes.h"

ObjectIndex g_idxObjectById;
ObjectIndex g_idxNodeById;
ObjectIndex g_idxSubnetById;
ObjectIndex g_idxZoneByUIN;
ObjectIndex g_idxConditionById;
ObjectIndex g_idxNetMapById;
ObjectIndex g_idxAccessPointById;
ObjectIndex g_idxChassisById;
ObjectIndex g_idxCircuitById;
ObjectIndex g_idxCloudDomainById;
ObjectIndex g_idxClusterById;
ObjectIndex g_idxCollectorById;
ObjectIndex g_idxCoolingZoneById;
ObjectIndex g_idxRoomById;
ObjectIndex g_idxFacilityById;
ObjectIndex g_idxMobileDeviceById;
ObjectIndex g_idxPowerDomainById;
ObjectIndex g_idxRackById;
ObjectIndex g_idxResourceById;
ObjectIndex g_idxSensorById;
ObjectIndex g_idxTrafficObserverById;
ObjectIndex g_idxObservationPointById;
ObjectIndex g_idxBusinessServicesById;
ObjectIndex g_idxAssetById;
InetAddressIndex g_idxInterfaceByAddr;
InetAddressIndex g_idxNodeByAddr;
InetAddressIndex g_idxSubnetByAddr;
InetAddressMultiIndex g_idxInterfacesByAddr;
HashIndexBase g_idxObjectByGUID(sizeof(uuid_t));
