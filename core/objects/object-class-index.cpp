// Which global index holds the objects of a class, by identifier and for all objects.
#include "ovcore-objects-class-index.h"
#include "ovcore-objects-indexes.h"

ObjectIndex *IdIndexOfClass(int objectClass)
{
   switch (objectClass)
   {
      case OBJECT_SUBNET:
         return &g_idxSubnetById;
      case OBJECT_NODE:
         return &g_idxNodeById;
      case OBJECT_CONDITION:
         return &g_idxConditionById;
      case OBJECT_CLUSTER:
         return &g_idxClusterById;
      case OBJECT_BUSINESSSERVICEPROTOTYPE:
      case OBJECT_BUSINESSSERVICE:
         return &g_idxBusinessServicesById;
      case OBJECT_ASSET:
         return &g_idxAssetById;
      case OBJECT_NETWORKMAP:
         return &g_idxNetMapById;
      case OBJECT_COLLECTOR:
         return &g_idxCollectorById;
      case OBJECT_CIRCUIT:
         return &g_idxCircuitById;
      case OBJECT_MOBILEDEVICE:
         return &g_idxMobileDeviceById;
      case OBJECT_RACK:
         return &g_idxRackById;
      case OBJECT_ACCESSPOINT:
         return &g_idxAccessPointById;
      case OBJECT_CHASSIS:
         return &g_idxChassisById;
      case OBJECT_SENSOR:
         return &g_idxSensorById;
      case OBJECT_CLOUDDOMAIN:
         return &g_idxCloudDomainById;
      case OBJECT_RESOURCE:
         return &g_idxResourceById;
      case OBJECT_TRAFFICOBSERVER:
         return &g_idxTrafficObserverById;
      case OBJECT_OBSERVATIONPOINT:
         return &g_idxObservationPointById;
      case OBJECT_FACILITY:
         return &g_idxFacilityById;
      case OBJECT_POWERDOMAIN:
         return &g_idxPowerDomainById;
      case OBJECT_COOLINGZONE:
         return &g_idxCoolingZoneById;
      case OBJECT_ROOM:
         return &g_idxRoomById;
      default:
         return nullptr;
   }
}

ObjectIndex &ObjectIndexOfClass(int objectClass)
{
   switch (objectClass)
   {
      case OBJECT_ZONE:
         return g_idxZoneByUIN;
      case OBJECT_CONDITION:
      case OBJECT_NETWORKMAP:
      case OBJECT_CHASSIS:
         return g_idxObjectById;
      default:
      {
         ObjectIndex *own = IdIndexOfClass(objectClass);
         return (own != nullptr) ? *own : g_idxObjectById;
      }
   }
}
