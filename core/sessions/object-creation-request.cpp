// A client's new object: the request checked in the order a client learns
// of the first failure (objects, rights, classes, asset links, zone, asset
// attributes, the modules' veto), the object of the requested class built,
// linked below its parent, audited, linked to assets and shown to clients.
#include "ovcore-business-asset.h"
#include "ovcore-business-assets.h"
#include "ovcore-business-asset-changes.h"
#include "ovcore-business-assetgroup.h"
#include "ovcore-business-powerdomain.h"
#include "ovcore-business-rack.h"
#include "ovcore-business-room.h"
#include "ovcore-business-service.h"
#include "ovcore-business-trafficobserver.h"
#include "ovcore-classes-chassis.h"
#include "ovcore-classes-circuit.h"
#include "ovcore-classes-clouddomain.h"
#include "ovcore-classes-cluster.h"
#include "ovcore-classes-collector.h"
#include "ovcore-classes-condition.h"
#include "ovcore-classes-container.h"
#include "ovcore-classes-coolingzone.h"
#include "ovcore-classes-dashboard.h"
#include "ovcore-classes-facility.h"
#include "ovcore-classes-interface.h"
#include "ovcore-classes-mobiledevice.h"
#include "ovcore-classes-roots.h"
#include "ovcore-classes-sensor.h"
#include "ovcore-classes-subnet.h"
#include "ovcore-classes-template.h"
#include "ovcore-classes-templategroup.h"
#include "ovcore-classes-vpnconnector.h"
#include "ovcore-classes-wirelessdomain.h"
#include "ovcore-classes-zone.h"
#include "ovcore-config-tools-resolver.h"
#include "ovcore-datacoll-item.h"
#include "ovcore-kernel-ids.h"
#include "ovcore-kernel-modules.h"
#include "ovcore-nodes-json.h"
#include "ovcore-nodes-networkservice.h"
#include "ovcore-nodes-newnode.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-binding.h"
#include "ovcore-objects-indexes.h"
#include "ovcore-objects-insert.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-memory.h"
#include "ovcore-objects-zone-uin.h"
#include "ovcore-sessions.h"
#include "ovcore-topology-addresses.h"
#include "ovcore-topology-networkmap.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>
#include <ovsrvflags.h>
#include <ovtext.h>

#include <jansson.h>

#include <cstring>

namespace
{
struct NewObject
{
   const OVCPMessage *request;
   int objectClass = 0;
   wchar_t name[64] = L"";
   int32_t zoneUIN = 0;
   std::shared_ptr<NetObj> parent;
   bool parentChosenAutomatically = false;
   InetAddress nodeAddress;
   String nodeHostName;
   std::shared_ptr<Asset> asset;
   std::shared_ptr<NetObj> linkedObject;
   String componentSerial;
   StringMap assetProperties;

   const wchar_t *parentName() const { return (parent != nullptr) ? parent->getName() : L"<no parent>"; }
   uint32_t parentId() const { return (parent != nullptr) ? parent->getId() : 0; }
};

String TextField(const OVCPMessage &request, uint32_t fieldId, size_t maxLength)
{
   wchar_t *text = request.getFieldAsString(fieldId);
   String value((text != nullptr) ? text : L"");
   free(text);
   return value.left(maxLength);
}

// A node without a parent goes below the subnet its address lies in.
void ReadNodeAddress(NewObject *o)
{
   if (o->request->isFieldExist(VID_PRIMARY_NAME))
   {
      o->nodeHostName = TextField(*o->request, VID_PRIMARY_NAME, 255);
      o->nodeAddress = ResolveHostName(o->zoneUIN, o->nodeHostName, 0);
   }
   else
   {
      o->nodeAddress = o->request->getFieldAsInetAddress(VID_IP_ADDRESS);
      o->nodeHostName = o->nodeAddress.toString();
   }
   if ((o->parent == nullptr) && IsUsableUnicastAddress(o->nodeAddress))
   {
      o->parent = FindSubnetForNode(o->zoneUIN, o->nodeAddress);
      o->parentChosenAutomatically = true;
   }
}

uint32_t ReadObjects(NewObject *o)
{
   const OVCPMessage &request = *o->request;
   o->objectClass = request.getFieldAsUInt16(VID_OBJECT_CLASS);
   o->zoneUIN = request.getFieldAsInt32(VID_ZONE_UIN);
   o->parent = FindObjectById(request.getFieldAsUInt32(VID_PARENT_ID));
   if (o->objectClass == OBJECT_NODE)
      ReadNodeAddress(o);
   uint32_t assetId = request.getFieldAsUInt32(VID_ASSET_ID);
   o->asset = std::static_pointer_cast<Asset>(FindObjectById(assetId, OBJECT_ASSET));
   uint32_t linkedObjectId = (o->objectClass == OBJECT_ASSET) ? request.getFieldAsUInt32(VID_NEW_ASSET_LINKED_OBJECT_ID) : 0;
   o->linkedObject = FindObjectById(linkedObjectId);
   if (o->linkedObject != nullptr)
      o->componentSerial = TextField(request, VID_SERIAL_NUMBER, 63);
   if ((o->parent == nullptr) && (o->objectClass != OBJECT_NODE))
      return RCC_INVALID_OBJECT_ID;
   if (((assetId != 0) && (o->asset == nullptr)) || ((linkedObjectId != 0) && (o->linkedObject == nullptr)))
      return RCC_INVALID_OBJECT_ID;
   return RCC_SUCCESS;
}

uint32_t CheckAssetLink(const NewObject &o, ClientSession *session)
{
   if (o.linkedObject == nullptr)
      return RCC_SUCCESS;
   const NetObj &object = *o.linkedObject;
   uint32_t userId = session->getUserId();
   if (!o.componentSerial.isEmpty())
   {
      if (object.getObjectClass() != OBJECT_NODE)
      {
         session->debugPrintf(4, L"Creation of asset object \"%ls\" failed (object %ls [%u] is not a node and cannot have component assets)",
                              o.name, object.getName(), object.getId());
         return RCC_INCOMPATIBLE_OPERATION;
      }
      if (!static_cast<const Node &>(object).getComponentIdentification(o.componentSerial, nullptr, nullptr))
         return RCC_INVALID_ARGUMENT;
      if (object.checkAccessRights(userId, OBJECT_ACCESS_MODIFY))
         return RCC_SUCCESS;
      session->writeAuditLog(L"OBJECTS", false, object.getId(), L"Access denied on linking component %ls of this object to new asset \"%ls\"",
                             o.componentSerial.cstr(), o.name);
      return RCC_ACCESS_DENIED;
   }
   if (!IsValidAssetLinkTargetClass(object.getObjectClass()))
   {
      session->debugPrintf(4, L"Creation of asset object \"%ls\" failed (object %ls [%u] cannot be linked to an asset)", o.name,
                           object.getName(), object.getId());
      return RCC_INCOMPATIBLE_OPERATION;
   }
   bool allowed = object.checkAccessRights(userId, OBJECT_ACCESS_MODIFY);
   std::shared_ptr<NetObj> current = (object.getAssetId() != 0) ? FindObjectById(object.getAssetId(), OBJECT_ASSET) : nullptr;
   if (allowed && (current != nullptr))
      allowed = current->checkAccessRights(userId, OBJECT_ACCESS_MODIFY);
   if (allowed)
      return RCC_SUCCESS;
   session->writeAuditLog(L"OBJECTS", false, object.getId(), L"Access denied on linking this object to new asset \"%ls\"", o.name);
   return RCC_ACCESS_DENIED;
}

bool IsZoneKnown(const NewObject &o)
{
   if ((o.objectClass == OBJECT_ZONE) || !IsServerFlagSet(AF_ENABLE_ZONING) || (o.zoneUIN == 0))
      return true;
   if ((o.objectClass == OBJECT_TRAFFICOBSERVER) && (o.zoneUIN == -1))
      return true;
   return FindZoneByUIN(o.zoneUIN) != nullptr;
}

uint32_t CheckAssetProperties(NewObject *o, OVCPMessage *response, ClientSession *session)
{
   if (o->objectClass != OBJECT_ASSET)
      return RCC_SUCCESS;
   uint32_t count = o->request->getFieldAsUInt32(VID_NUM_ASSET_PROPERTIES);
   for (uint32_t i = 0, fieldId = VID_ASSET_PROPERTIES_BASE; i < count; i++, fieldId += 2)
      o->assetProperties.set(TextField(*o->request, fieldId, SIZE_MAX), TextField(*o->request, fieldId + 1, SIZE_MAX));
   uint32_t rcc = RCC_SUCCESS;
   std::unique_ptr<StringSet> mandatory(GetAssetAttributeNames(true));
   for (const wchar_t *attribute : *mandatory)
   {
      if (!o->assetProperties.contains(attribute))
      {
         session->debugPrintf(4, L"Creation of asset object \"%ls\" under %ls [%u] failed (mandatory attribute \"%ls\" missing)", o->name,
                              o->parentName(), o->parentId(), attribute);
         rcc = RCC_MANDATORY_ATTRIBUTE_MISSING;
         break;
      }
   }
   for (auto property : o->assetProperties)
   {
      AssetResult result = ValidateAssetPropertyValue(property.key, property.value);
      if (result.first != RCC_SUCCESS)
      {
         response->setField(VID_ERROR_TEXT, result.second);
         return result.first;
      }
   }
   return rcc;
}

uint32_t AskModules(const NewObject &o, ClientSession *session)
{
   if (IsServerFlagSet(AF_SHUTDOWN))
      return RCC_SUCCESS;
   uint32_t rcc = RCC_SUCCESS;
   ForEachModuleEntry(&OVMODULE::pfValidateObjectCreation, [&](const OVMODULE &module, auto validate) {
      rcc = validate(o.objectClass, o.name, o.nodeAddress, o.zoneUIN, const_cast<OVCPMessage *>(o.request));
      if (rcc != RCC_SUCCESS)
         session->debugPrintf(4, L"Creation of object \"%ls\" of class %d blocked by module %ls (RCC=%u)", o.name, o.objectClass,
                              module.name, rcc);
      return rcc != RCC_SUCCESS;
   });
   return rcc;
}

uint32_t CheckRequest(NewObject *o, OVCPMessage *response, ClientSession *session)
{
   uint32_t rcc = ReadObjects(o);
   if (rcc != RCC_SUCCESS)
      return rcc;
   std::shared_ptr<NetObj> target = (o->parent != nullptr) ? o->parent : std::static_pointer_cast<NetObj>(g_entireNetwork);
   if (!target->checkAccessRights(session->getUserId(), OBJECT_ACCESS_CREATE))
   {
      session->writeAuditLog(L"OBJECTS", false, o->parentId(), L"Access denied on new object creation");
      return RCC_ACCESS_DENIED;
   }
   o->request->getFieldAsString(VID_OBJECT_NAME, o->name, 64);
   if ((!o->parentChosenAutomatically && !IsValidParentClass(o->objectClass, (o->parent != nullptr) ? o->parent->getObjectClass() : -1)) ||
       ((o->asset != nullptr) && !IsValidAssetLinkTargetClass(o->objectClass)))
   {
      session->debugPrintf(4, L"Creation of object \"%ls\" of class %d under %ls [%u] failed (incompatible operation)", o->name,
                           o->objectClass, o->parentName(), o->parentId());
      return RCC_INCOMPATIBLE_OPERATION;
   }
   rcc = CheckAssetLink(*o, session);
   if (rcc != RCC_SUCCESS)
      return rcc;
   if (!IsZoneKnown(*o))
   {
      session->debugPrintf(4, L"Creation of object \"%ls\" of class %d under %ls [%u] failed (invalid zone UIN %d)", o->name,
                           o->objectClass, o->parentName(), o->parentId(), o->zoneUIN);
      return RCC_INVALID_ZONE_ID;
   }
   rcc = CheckAssetProperties(o, response, session);
   return (rcc != RCC_SUCCESS) ? rcc : AskModules(*o, session);
}

// Clients see the object only once it is complete.
std::shared_ptr<NetObj> InsertNew(const std::shared_ptr<NetObj> &object, bool calculateStatus)
{
   object->unpublish();
   NetObjInsert(object, true, false);
   if (calculateStatus)
      object->calculateCompoundStatus(false);
   return object;
}

std::shared_ptr<NetObj> InsertNewNamed(const std::shared_ptr<NetObj> &object, const wchar_t *name)
{
   object->setName(name);
   return InsertNew(object, false);
}

std::shared_ptr<NetObj> BuildSubnet(const NewObject &o, OVCPMessage *response)
{
   InetAddress network = o.request->getFieldAsInetAddress(VID_IP_ADDRESS);
   std::unique_ptr<IntegerArray<uint32_t>> overlapping(GetOverlappingSubnets(network, o.zoneUIN));
   if ((overlapping == nullptr) || overlapping->isEmpty())
      return InsertNew(MakeObject<Subnet>(o.name, network, o.zoneUIN), false);
   response->setFieldFromInt32Array(VID_OBJECT_LIST, overlapping->size(), overlapping->getBuffer());
   return nullptr;
}

std::shared_ptr<NetObj> BuildZone(const NewObject &o)
{
   int32_t uin = (o.zoneUIN != 0) ? o.zoneUIN : CreateUniqueZoneUIN();
   if ((uin < 1) || (FindZoneByUIN(uin) != nullptr))
      return nullptr;
   return InsertNew(MakeObject<Zone>(uin, o.name), false);
}

// The node procedure inserts and links the node itself.
std::shared_ptr<NetObj> BuildNode(const NewObject &o, uint32_t *rcc)
{
   NewNodeData data(*o.request, o.nodeAddress);
   if ((o.parent != nullptr) && (o.parent->getObjectClass() == OBJECT_CLUSTER))
      data.cluster = std::static_pointer_cast<Cluster>(o.parent);
   *rcc = RCC_SUCCESS;
   std::shared_ptr<Node> node = PollNewNode(&data, rcc);
   if (node == nullptr)
   {
      if (*rcc == RCC_SUCCESS)
         *rcc = RCC_INVALID_OBJECT_CLASS;
      return nullptr;
   }
   node->setPrimaryHostName(o.nodeHostName);
   return node;
}

// The node creates, inserts and links the interface.
std::shared_ptr<NetObj> BuildInterface(const NewObject &o)
{
   auto node = std::dynamic_pointer_cast<Node>(o.parent);
   if (node == nullptr)
      return nullptr;
   const OVCPMessage &request = *o.request;
   InterfaceInfo info(request.getFieldAsUInt32(VID_IF_INDEX));
   wcslcpy(info.name, o.name, sizeof(info.name) / sizeof(wchar_t));
   InetAddress address = request.getFieldAsInetAddress(VID_IP_ADDRESS);
   if (address.isValid())
      info.ipAddrList.add(address);
   info.type = request.getFieldAsUInt32(VID_IF_TYPE);
   request.getFieldAsBinary(VID_MAC_ADDR, info.macAddr, sizeof(info.macAddr));
   info.location.chassis = request.getFieldAsUInt32(VID_PHY_CHASSIS);
   info.location.module = request.getFieldAsUInt32(VID_PHY_MODULE);
   info.location.pic = request.getFieldAsUInt32(VID_PHY_PIC);
   info.location.port = request.getFieldAsUInt32(VID_PHY_PORT);
   info.isPhysicalPort = request.getFieldAsBoolean(VID_IF_PHYSICAL);
   return node->createNewInterface(&info, true, false);
}

std::shared_ptr<NetObj> BuildNetworkService(const NewObject &o)
{
   const OVCPMessage &request = *o.request;
   return InsertNewNamed(MakeObject<NetworkService>(request.getFieldAsInt16(VID_SERVICE_TYPE), request.getFieldAsUInt16(VID_IP_PROTO),
                                                    request.getFieldAsUInt16(VID_IP_PORT), TextField(request, VID_SERVICE_REQUEST, SIZE_MAX),
                                                    TextField(request, VID_SERVICE_RESPONSE, SIZE_MAX),
                                                    std::dynamic_pointer_cast<Node>(o.parent), 0),
                         o.name);
}

std::shared_ptr<NetObj> BuildNetworkMap(const NewObject &o)
{
   uint32_t ids[1024];
   size_t count = o.request->getFieldAsInt32Array(VID_SEED_OBJECTS, 1024, ids);
   IntegerArray<uint32_t> seeds;
   for (size_t i = 0; i < count; i++)
      seeds.add(ids[i]);
   auto map = MakeObject<NetworkMap>(o.request->getFieldAsUInt16(VID_MAP_LAYOUT), seeds);
   if (o.request->isFieldExist(VID_MAP_TYPE))
      map->setCanvasType(o.request->getFieldAsUInt16(VID_MAP_TYPE));
   return InsertNewNamed(map, o.name);
}

// A class the core does not know may come from a module, which inserts it.
std::shared_ptr<NetObj> BuildByModule(const NewObject &o)
{
   if (IsServerFlagSet(AF_SHUTDOWN))
      return nullptr;
   NetObj *created = nullptr;
   ForEachModuleEntry(&OVMODULE::pfCreateObject, [&](const OVMODULE &, auto create) {
      create(&created, o.objectClass, o.name, o.parent.get(), const_cast<OVCPMessage *>(o.request));
      return created != nullptr;
   });
   return (created != nullptr) ? FindObjectById(created->getId()) : nullptr;
}

// Without an object, *rcc says why.
std::shared_ptr<NetObj> BuildObject(const NewObject &o, OVCPMessage *response, uint32_t *rcc)
{
   const wchar_t *name = o.name;
   const OVCPMessage &request = *o.request;
   *rcc = RCC_INVALID_OBJECT_CLASS;
   switch (o.objectClass)
   {
   case OBJECT_SUBNET:
      *rcc = RCC_SUBNET_OVERLAP;
      return BuildSubnet(o, response);
   case OBJECT_NODE:
      return BuildNode(o, rcc);
   case OBJECT_INTERFACE:
      return BuildInterface(o);
   case OBJECT_CONTAINER:
      return InsertNew(MakeObject<Container>(name), true);
   case OBJECT_TEMPLATEGROUP:
      return InsertNew(MakeObject<TemplateGroup>(name), true);
   case OBJECT_ASSETGROUP:
      return InsertNew(MakeObject<AssetGroup>(name), true);
   case OBJECT_NETWORKMAPGROUP:
      return InsertNew(MakeObject<NetworkMapGroup>(name), true);
   case OBJECT_COLLECTOR:
      return InsertNew(MakeObject<Collector>(name), true);
   case OBJECT_DASHBOARDGROUP:
      return InsertNew(MakeObject<DashboardGroup>(name), true);
   case OBJECT_TEMPLATE:
      return InsertNew(MakeObject<Template>(name), true);
   case OBJECT_ASSET:
      return InsertNew(MakeObject<Asset>(name, o.assetProperties), true);
   case OBJECT_FACILITY:
      return InsertNew(MakeObject<Facility>(name, request), true);
   case OBJECT_POWERDOMAIN:
      return InsertNew(MakeObject<PowerDomain>(name, request), true);
   case OBJECT_COOLINGZONE:
      return InsertNew(MakeObject<CoolingZone>(name, request), true);
   case OBJECT_ROOM:
      return InsertNew(MakeObject<Room>(name, request), true);
   case OBJECT_ZONE:
      *rcc = RCC_ZONE_UIN_UNAVAILABLE;
      return BuildZone(o);
   case OBJECT_NETWORKSERVICE:
      return BuildNetworkService(o);
   case OBJECT_VPNCONNECTOR:
      return InsertNewNamed(MakeObject<VPNConnector>(true), name);
   case OBJECT_CONDITION:
      return InsertNewNamed(MakeObject<ConditionObject>(true), name);
   case OBJECT_CLUSTER:
      return InsertNew(MakeObject<Cluster>(name, o.zoneUIN), false);
   case OBJECT_BUSINESSSERVICEPROTOTYPE:
      return InsertNew(MakeObject<BusinessServicePrototype>(name, request.getFieldAsUInt32(VID_INSTD_METHOD)), false);
   case OBJECT_NETWORKMAP:
      return BuildNetworkMap(o);
   case OBJECT_DASHBOARD:
      return InsertNew(MakeObject<Dashboard>(name), false);
   case OBJECT_DASHBOARDTEMPLATE:
      return InsertNew(MakeObject<DashboardTemplate>(name), false);
   case OBJECT_BUSINESSSERVICE:
      return InsertNew(MakeObject<BusinessService>(name), false);
   case OBJECT_CIRCUIT:
      return InsertNew(MakeObject<Circuit>(name), false);
   case OBJECT_WIRELESSDOMAIN:
      return InsertNew(MakeObject<WirelessDomain>(name), false);
   case OBJECT_MOBILEDEVICE:
      return InsertNew(MakeObject<MobileDevice>(name, TextField(request, VID_DEVICE_ID, 63)), false);
   case OBJECT_RACK:
      return InsertNew(MakeObject<Rack>(name, request.getFieldAsUInt16(VID_HEIGHT), request.getFieldAsInt32(VID_WIDTH),
                                        request.getFieldAsInt32(VID_DEPTH)),
                       false);
   case OBJECT_CHASSIS:
      return InsertNew(MakeObject<Chassis>(name, request.getFieldAsUInt32(VID_CONTROLLER_ID)), false);
   case OBJECT_SENSOR:
      return InsertNew(MakeObject<Sensor>(name, request), false);
   case OBJECT_CLOUDDOMAIN:
      return InsertNew(MakeObject<CloudDomain>(name, request), false);
   case OBJECT_TRAFFICOBSERVER:
      return InsertNew(MakeObject<TrafficObserver>(name, request), false);
   default:
      return BuildByModule(o);
   }
}

void AddStatusMetric(const std::shared_ptr<NetObj> &hostNode, const NetObj &service)
{
   auto node = std::static_pointer_cast<Node>(hostNode);
   wchar_t metricName[64], description[256];
   swprintf(metricName, 64, L"ChildStatus(%u)", service.getId());
   swprintf(description, 256, L"Status of network service %ls", service.getName());
   auto item = new DCItem(CreateUniqueId(IDG_ITEM), metricName, 0, 0, 0, nullptr, 0, nullptr, node, description, nullptr);
   if (!node->addDCObject(item, false, true))
      delete item;
}

void AttachToParent(const NewObject &o, const std::shared_ptr<NetObj> &object, uint32_t userId)
{
   if ((object->getObjectClass() == OBJECT_INTERFACE) || (o.parent == nullptr))
      return;
   NetObj::linkObjects(o.parent, object);
   o.parent->calculateCompoundStatus(false);
   if (o.parent->getObjectClass() == OBJECT_CLUSTER)
   {
      auto target = std::dynamic_pointer_cast<DataCollectionTarget>(object);
      if (target != nullptr)
         static_cast<Cluster &>(*o.parent).applyToTarget(target);
   }
   else if ((object->getObjectClass() == OBJECT_NETWORKSERVICE) && o.request->getFieldAsBoolean(VID_CREATE_STATUS_DCI) &&
            (o.parent->getObjectClass() == OBJECT_NODE))
      AddStatusMetric(o.parent, *object);
   else if (object->getObjectClass() == OBJECT_ASSET)
   {
      for (auto property : o.assetProperties)
         LogAssetChange(object->getId(), property.key, ASSET_OPERATION_CREATE, nullptr, property.value, userId, 0);
   }
}

void LinkAssets(const NewObject &o, const std::shared_ptr<NetObj> &object, ClientSession *session)
{
   if (o.asset != nullptr)
      LinkAsset(o.asset.get(), object.get(), nullptr, session);
   if (o.linkedObject == nullptr)
      return;
   auto newAsset = static_cast<Asset *>(object.get());
   AssetResult result = UpdateAssetIdentification(newAsset, o.linkedObject.get(), o.componentSerial, session->getUserId());
   if (result.first != RCC_SUCCESS)
      session->debugPrintf(4, L"Cannot update identification of new asset \"%ls\" [%u] from object %ls [%u] (%ls)", newAsset->getName(),
                           newAsset->getId(), o.linkedObject->getName(), o.linkedObject->getId(), result.second.cstr());
   LinkAsset(newAsset, o.linkedObject.get(), o.componentSerial, session);
   newAsset->autoFillProperties();
}

void FinishCreation(const NewObject &o, const std::shared_ptr<NetObj> &object, ClientSession *session)
{
   AttachToParent(o, object, session->getUserId());
   if (o.request->isFieldExist(VID_COMMENTS))
      object->setComments(TextField(*o.request, VID_COMMENTS, SIZE_MAX));
   if (o.request->isFieldExist(VID_ALIAS))
      object->setAlias(TextField(*o.request, VID_ALIAS, 255));
   json_t *json = ObjectJsonWithoutSecrets(*object, 2);
   session->writeAuditLogWithValues(L"OBJECTS", true, object->getId(), nullptr, json, L"Object %ls created (class %ls)", object->getName(),
                                    object->getObjectClassNameW());
   json_decref(json);
   LinkAssets(o, object, session);
   object->publish();
}
} // namespace

void ClientSession::createObject(const OVCPMessage &request)
{
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   NewObject o;
   o.request = &request;
   uint32_t rcc = CheckRequest(&o, &response, this);
   std::shared_ptr<NetObj> object;
   if (rcc == RCC_SUCCESS)
      object = BuildObject(o, &response, &rcc);
   if (object != nullptr)
   {
      FinishCreation(o, object, this);
      rcc = RCC_SUCCESS;
      response.setField(VID_OBJECT_ID, object->getId());
   }
   response.setField(VID_RCC, rcc);
   sendMessage(response);
}
