// This folder's entries in the object class registry: what the console dump
// adds for assets, how clients create the folder's classes, and how they
// load from the store and which indexes their objects join.
#include "object-creation.h"

#include "ovcore-business-asset.h"
#include "ovcore-business-assetgroup.h"
#include "ovcore-business-observationpoint.h"
#include "ovcore-business-powerdomain.h"
#include "ovcore-business-rack.h"
#include "ovcore-business-room.h"
#include "ovcore-business-service.h"
#include "ovcore-business-trafficobserver.h"
#include "ovcore-business.h"
#include "ovcore-objects-class-creation.h"
#include "ovcore-objects-class-registry.h"
#include "ovcore-objects-indexes.h"

#include <ovsrvconsole.h>

static void DumpAsset(ServerConsole *console, const NetObj &object)
{
   const Asset &asset = static_cast<const Asset &>(object);
   console->printf(L"   Linked object.......: %u\n", asset.getLinkedObjectId());
   asset.dumpProperties(console);
}

static std::shared_ptr<NetObj> CreateObservationPoint()
{
   return MakeObject<ObservationPoint>(L"");
}

void RegisterBusinessObjectClasses()
{
   ObjectClassEntry asset{OBJECT_ASSET};
   asset.dumpProperties = DumpAsset;
   asset.createFromMessage = CreateAssetFromMessage;
   asset.createFromJson = CreateAssetFromJson;
   asset.readJsonRequest = ReadNewAssetLinks;
   asset.recordNewObject = RecordNewAsset;
   asset.linkNewObjectToAssets = LinkNewObjectToAssetsOfRequest;
   asset.loadName = L"asset";
   asset.objectList = L"assets";
   asset.createStored = CreateEmptyObject<Asset>;
   asset.classIndex = &g_idxAssetById;
   RegisterObjectClass(asset);
   ObjectClassEntry assetGroup{OBJECT_ASSETGROUP};
   assetGroup.createFromMessage = CreateNamedObject<AssetGroup, true>;
   assetGroup.createFromJson = CreateNamedObject<AssetGroup, true>;
   assetGroup.loadName = L"asset group";
   assetGroup.objectList = L"object_containers WHERE object_class=17";
   assetGroup.createStored = CreateEmptyObject<AssetGroup>;
   RegisterObjectClass(assetGroup);
   ObjectClassEntry powerDomain{OBJECT_POWERDOMAIN};
   powerDomain.createFromMessage = CreateObjectReadingRequest<PowerDomain, true>;
   powerDomain.createFromJson = CreateObjectReadingRequest<PowerDomain, true>;
   powerDomain.loadName = L"power domain";
   powerDomain.objectList = L"power_domains";
   powerDomain.createStored = CreateEmptyObject<PowerDomain>;
   powerDomain.classIndex = &g_idxPowerDomainById;
   RegisterObjectClass(powerDomain);
   ObjectClassEntry room{OBJECT_ROOM};
   room.createFromMessage = CreateObjectReadingRequest<Room, true>;
   room.createFromJson = CreateObjectReadingRequest<Room, true>;
   room.loadName = L"room";
   room.objectList = L"rooms";
   room.createStored = CreateEmptyObject<Room>;
   room.classIndex = &g_idxRoomById;
   RegisterObjectClass(room);
   ObjectClassEntry businessService{OBJECT_BUSINESSSERVICE};
   businessService.createFromMessage = CreateNamedObject<BusinessService, false>;
   businessService.createFromJson = CreateNamedObject<BusinessService, false>;
   businessService.loadName = L"business service";
   businessService.objectList = L"business_services";
   businessService.createStored = CreateEmptyObject<BusinessService>;
   businessService.classIndex = &g_idxBusinessServicesById;
   RegisterObjectClass(businessService);
   ObjectClassEntry businessServicePrototype{OBJECT_BUSINESSSERVICEPROTOTYPE};
   businessServicePrototype.createFromMessage = CreateServicePrototypeFromMessage;
   businessServicePrototype.createFromJson = CreateServicePrototypeFromJson;
   businessServicePrototype.loadName = L"business service prototype";
   businessServicePrototype.objectList = L"business_service_prototypes";
   businessServicePrototype.createStored = CreateEmptyObject<BusinessServicePrototype>;
   businessServicePrototype.classIndex = &g_idxBusinessServicesById;
   RegisterObjectClass(businessServicePrototype);
   ObjectClassEntry rack{OBJECT_RACK};
   rack.createFromMessage = CreateRackFromMessage;
   rack.createFromJson = CreateRackFromJson;
   rack.loadName = L"rack";
   rack.objectList = L"racks";
   rack.createStored = CreateEmptyObject<Rack>;
   rack.classIndex = &g_idxRackById;
   RegisterObjectClass(rack);
   ObjectClassEntry trafficObserver{OBJECT_TRAFFICOBSERVER};
   trafficObserver.createFromMessage = CreateObjectReadingRequest<TrafficObserver, false>;
   trafficObserver.createFromJson = CreateObjectReadingRequest<TrafficObserver, false>;
   trafficObserver.loadName = L"traffic observer";
   trafficObserver.objectList = L"traffic_observers";
   trafficObserver.createStored = CreateEmptyObject<TrafficObserver>;
   trafficObserver.classIndex = &g_idxTrafficObserverById;
   RegisterObjectClass(trafficObserver);
   ObjectClassEntry observationPoint{OBJECT_OBSERVATIONPOINT};
   observationPoint.loadName = L"observation point";
   observationPoint.objectList = L"observation_points";
   observationPoint.createStored = CreateObservationPoint;
   observationPoint.classIndex = &g_idxObservationPointById;
   RegisterObjectClass(observationPoint);
}
