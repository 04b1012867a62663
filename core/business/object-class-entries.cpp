// This folder's entries in the object class registry: what the console dump
// adds for assets, and how clients create the folder's classes.
#include "object-creation.h"

#include "ovcore-business-asset.h"
#include "ovcore-business-assetgroup.h"
#include "ovcore-business-powerdomain.h"
#include "ovcore-business-room.h"
#include "ovcore-business-service.h"
#include "ovcore-business-trafficobserver.h"
#include "ovcore-business.h"
#include "ovcore-objects-class-creation.h"
#include "ovcore-objects-class-registry.h"

#include <ovsrvconsole.h>

static void DumpAsset(ServerConsole *console, const NetObj &object)
{
   const Asset &asset = static_cast<const Asset &>(object);
   console->printf(L"   Linked object.......: %u\n", asset.getLinkedObjectId());
   asset.dumpProperties(console);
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
   RegisterObjectClass(asset);
   ObjectClassEntry assetGroup{OBJECT_ASSETGROUP};
   assetGroup.createFromMessage = CreateNamedObject<AssetGroup, true>;
   assetGroup.createFromJson = CreateNamedObject<AssetGroup, true>;
   RegisterObjectClass(assetGroup);
   ObjectClassEntry powerDomain{OBJECT_POWERDOMAIN};
   powerDomain.createFromMessage = CreateObjectReadingRequest<PowerDomain, true>;
   powerDomain.createFromJson = CreateObjectReadingRequest<PowerDomain, true>;
   RegisterObjectClass(powerDomain);
   ObjectClassEntry room{OBJECT_ROOM};
   room.createFromMessage = CreateObjectReadingRequest<Room, true>;
   room.createFromJson = CreateObjectReadingRequest<Room, true>;
   RegisterObjectClass(room);
   ObjectClassEntry businessService{OBJECT_BUSINESSSERVICE};
   businessService.createFromMessage = CreateNamedObject<BusinessService, false>;
   businessService.createFromJson = CreateNamedObject<BusinessService, false>;
   RegisterObjectClass(businessService);
   ObjectClassEntry businessServicePrototype{OBJECT_BUSINESSSERVICEPROTOTYPE};
   businessServicePrototype.createFromMessage = CreateServicePrototypeFromMessage;
   businessServicePrototype.createFromJson = CreateServicePrototypeFromJson;
   RegisterObjectClass(businessServicePrototype);
   ObjectClassEntry rack{OBJECT_RACK};
   rack.createFromMessage = CreateRackFromMessage;
   rack.createFromJson = CreateRackFromJson;
   RegisterObjectClass(rack);
   ObjectClassEntry trafficObserver{OBJECT_TRAFFICOBSERVER};
   trafficObserver.createFromMessage = CreateObjectReadingRequest<TrafficObserver, false>;
   trafficObserver.createFromJson = CreateObjectReadingRequest<TrafficObserver, false>;
   RegisterObjectClass(trafficObserver);
}
