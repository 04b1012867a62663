// Creating an object on a client's behalf: the steps every request form
// shares, then the JSON form, its request read and checked (existence,
// rights, classes, links), the object of its class built, attached to its
// parent, audited and published. The client message form builds on the
// same steps from the sessions.
#include "ovcore-business-asset.h"
#include "ovcore-business-asset-changes.h"
#include "ovcore-business-assetgroup.h"
#include "ovcore-business-assets.h"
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
#include "ovcore-classes-networkmap.h"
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
#include "ovcore-nodes-json.h"
#include "ovcore-nodes-networkservice.h"
#include "ovcore-nodes-newnode.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-indexes.h"
#include "ovcore-objects-binding.h"
#include "ovcore-objects-create.h"
#include "ovcore-objects-create-steps.h"
#include "ovcore-objects-insert.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-zone-uin.h"
#include "ovcore-kernel-generic-client-session.h"
#include "ovcore-topology-addresses.h"
#include "ovcore-objects-memory.h"
#include "object-create-readings.h"

#include <ovjson.h>
#include <ovlog.h>
#include <ovmacaddr.h>
#include <ovtext.h>
#include <ovrcc.h>
#include <ovsrvflags.h>
#include <ovsrvndd.h>

#include <jansson.h>

#include <cstring>
#include <cwchar>

static const wchar_t *const CREATE_TAG = L"obj.data";

void PlaceNewNode(NewObjectRequest *r, bool byHostName)
{
   if (byHostName)
      r->nodeAddress = ResolveHostName(r->zoneUIN, r->nodeHostName, 0);
   else
      r->nodeHostName = r->nodeAddress.toString();
   if ((r->parent == nullptr) && IsUsableUnicastAddress(r->nodeAddress))
   {
      r->parent = FindSubnetForNode(r->zoneUIN, r->nodeAddress);
      r->parentChosenAutomatically = true;
   }
}

uint32_t CheckNewObjectAccess(const NewObjectRequest &r, GenericClientSession *session)
{
   std::shared_ptr<NetObj> target = (r.parent != nullptr) ? r.parent : std::static_pointer_cast<NetObj>(g_entireNetwork);
   if ((target != nullptr) && target->checkAccessRights(session->getUserId(), ACCESS_CREATE))
      return RCC_SUCCESS;
   session->writeAuditLog(L"OBJECTS", false, (r.parent != nullptr) ? r.parent->getId() : 0, L"Access denied on new object creation");
   return RCC_ACCESS_DENIED;
}

bool IsValidNewObjectPlacement(const NewObjectRequest &r)
{
   if (!r.parentChosenAutomatically && !IsValidParentClass(r.objectClass, (r.parent != nullptr) ? r.parent->getObjectClass() : -1))
      return false;
   return (r.asset == nullptr) || IsValidAssetLinkTargetClass(r.objectClass);
}

static uint32_t CheckComponentLink(const NewObjectRequest &r, GenericClientSession *session)
{
   auto node = std::dynamic_pointer_cast<Node>(r.linkedObject);
   if (node == nullptr)
      return RCC_INCOMPATIBLE_OPERATION;
   if (!node->getComponentIdentification(r.componentSerial, nullptr, nullptr))
      return RCC_INVALID_ARGUMENT;
   if (node->checkAccessRights(session->getUserId(), ACCESS_MODIFY))
      return RCC_SUCCESS;
   session->writeAuditLog(L"OBJECTS", false, node->getId(), L"Access denied on linking component %ls of this object to new asset \"%ls\"",
                          r.componentSerial.cstr(), r.name.cstr());
   return RCC_ACCESS_DENIED;
}

static uint32_t CheckObjectLink(const NewObjectRequest &r, GenericClientSession *session)
{
   const NetObj &object = *r.linkedObject;
   if (!IsValidAssetLinkTargetClass(object.getObjectClass()))
      return RCC_INCOMPATIBLE_OPERATION;
   uint32_t userId = session->getUserId();
   bool allowed = object.checkAccessRights(userId, ACCESS_MODIFY);
   std::shared_ptr<NetObj> currentAsset = (object.getAssetId() != 0) ? FindObjectById(object.getAssetId(), OBJECT_ASSET) : nullptr;
   if (allowed && (currentAsset != nullptr))
      allowed = currentAsset->checkAccessRights(userId, ACCESS_MODIFY);
   if (allowed)
      return RCC_SUCCESS;
   session->writeAuditLog(L"OBJECTS", false, object.getId(), L"Access denied on linking this object to new asset \"%ls\"", r.name.cstr());
   return RCC_ACCESS_DENIED;
}

uint32_t CheckNewAssetLink(const NewObjectRequest &r, GenericClientSession *session)
{
   if (r.linkedObject == nullptr)
      return RCC_SUCCESS;
   return r.componentSerial.isEmpty() ? CheckObjectLink(r, session) : CheckComponentLink(r, session);
}

bool IsKnownZoneOfNewObject(const NewObjectRequest &r)
{
   if ((r.objectClass == OBJECT_ZONE) || !IsServerFlagSet(AF_ENABLE_ZONING) || (r.zoneUIN == 0))
      return true;
   if ((r.objectClass == OBJECT_TRAFFICOBSERVER) && (r.zoneUIN == -1))
      return true;
   return FindZoneByUIN(r.zoneUIN) != nullptr;
}

String FindMissingMandatoryAssetAttribute(const StringMap &properties)
{
   std::unique_ptr<StringSet> mandatory(GetAssetAttributeNames(true));
   for (const wchar_t *attribute : *mandatory)
   {
      if (!properties.contains(attribute))
         return String(attribute);
   }
   return String();
}

AssetResult ValidateAssetProperties(const StringMap &properties)
{
   for (auto property : properties)
   {
      AssetResult result = ValidateAssetPropertyValue(property.key, property.value);
      if (result.first != RCC_SUCCESS)
         return result;
   }
   return AssetResult(RCC_SUCCESS, String());
}

std::shared_ptr<NetObj> InsertNewObject(const std::shared_ptr<NetObj> &object, bool calculateStatus)
{
   object->unpublish();
   NetObjInsert(object, true, false);
   if (calculateStatus)
      object->calculateCompoundStatus(false);
   return object;
}

// The name is set once the object is hidden, so that no client hears of it.
std::shared_ptr<NetObj> InsertNewNamedObject(const std::shared_ptr<NetObj> &object, const wchar_t *name)
{
   object->unpublish();
   object->setName(name);
   NetObjInsert(object, true, false);
   return object;
}

static std::shared_ptr<NetObj> CreateSimpleObject(const NewObjectRequest &r)
{
   const wchar_t *name = r.name;
   switch (r.objectClass)
   {
   case OBJECT_CONTAINER:
      return InsertNewObject(MakeObject<Container>(name), true);
   case OBJECT_TEMPLATE:
      return InsertNewObject(MakeObject<Template>(name), true);
   case OBJECT_TEMPLATEGROUP:
      return InsertNewObject(MakeObject<TemplateGroup>(name), true);
   case OBJECT_ASSET:
      return InsertNewObject(MakeObject<Asset>(name, r.assetProperties), true);
   case OBJECT_ASSETGROUP:
      return InsertNewObject(MakeObject<AssetGroup>(name), true);
   case OBJECT_NETWORKMAPGROUP:
      return InsertNewObject(MakeObject<NetworkMapGroup>(name), true);
   case OBJECT_COLLECTOR:
      return InsertNewObject(MakeObject<Collector>(name), true);
   case OBJECT_DASHBOARDGROUP:
      return InsertNewObject(MakeObject<DashboardGroup>(name), true);
   case OBJECT_CLUSTER:
      return InsertNewObject(MakeObject<Cluster>(name, r.zoneUIN), false);
   case OBJECT_DASHBOARD:
      return InsertNewObject(MakeObject<Dashboard>(name), false);
   case OBJECT_DASHBOARDTEMPLATE:
      return InsertNewObject(MakeObject<DashboardTemplate>(name), false);
   case OBJECT_BUSINESSSERVICE:
      return InsertNewObject(MakeObject<BusinessService>(name), false);
   case OBJECT_CIRCUIT:
      return InsertNewObject(MakeObject<Circuit>(name), false);
   case OBJECT_WIRELESSDOMAIN:
      return InsertNewObject(MakeObject<WirelessDomain>(name), false);
   default:
      return nullptr;
   }
}

// Request is either form; each class reads its own attributes from it.
template <typename Request> static std::shared_ptr<NetObj> CreateObjectReadingRequest(const NewObjectRequest &r, Request request)
{
   const wchar_t *name = r.name;
   switch (r.objectClass)
   {
   case OBJECT_FACILITY:
      return InsertNewObject(MakeObject<Facility>(name, request), true);
   case OBJECT_POWERDOMAIN:
      return InsertNewObject(MakeObject<PowerDomain>(name, request), true);
   case OBJECT_COOLINGZONE:
      return InsertNewObject(MakeObject<CoolingZone>(name, request), true);
   case OBJECT_ROOM:
      return InsertNewObject(MakeObject<Room>(name, request), true);
   case OBJECT_SENSOR:
      return InsertNewObject(MakeObject<Sensor>(name, request), false);
   case OBJECT_CLOUDDOMAIN:
      return InsertNewObject(MakeObject<CloudDomain>(name, request), false);
   case OBJECT_TRAFFICOBSERVER:
      return InsertNewObject(MakeObject<TrafficObserver>(name, request), false);
   default:
      return CreateSimpleObject(r);
   }
}

std::shared_ptr<NetObj> CreateObjectOfClass(const NewObjectRequest &r, json_t *request)
{
   return CreateObjectReadingRequest<json_t *>(r, request);
}

std::shared_ptr<NetObj> CreateObjectOfClass(const NewObjectRequest &r, const OVCPMessage &request)
{
   return CreateObjectReadingRequest<const OVCPMessage &>(r, request);
}

std::shared_ptr<NetObj> CreateNewNode(const NewObjectRequest &r, NewNodeData *data, uint32_t *rcc)
{
   if ((r.parent != nullptr) && (r.parent->getObjectClass() == OBJECT_CLUSTER))
      data->cluster = std::static_pointer_cast<Cluster>(r.parent);
   *rcc = RCC_SUCCESS;
   std::shared_ptr<Node> node = PollNewNode(data, rcc);
   if (node == nullptr)
   {
      if (*rcc == RCC_SUCCESS)
         *rcc = RCC_INVALID_OBJECT_CLASS;
      return nullptr;
   }
   node->setPrimaryHostName(r.nodeHostName);
   return node;
}

std::shared_ptr<NetObj> CreateNewSubnet(const NewObjectRequest &r, const InetAddress &network,
                                        std::unique_ptr<IntegerArray<uint32_t>> *overlapping)
{
   overlapping->reset(GetOverlappingSubnets(network, r.zoneUIN));
   if ((*overlapping == nullptr) || (*overlapping)->isEmpty())
      return InsertNewObject(MakeObject<Subnet>(r.name, network, r.zoneUIN), false);
   return nullptr;
}

std::shared_ptr<NetObj> CreateNewZone(const NewObjectRequest &r)
{
   int32_t uin = (r.zoneUIN != 0) ? r.zoneUIN : CreateUniqueZoneUIN();
   if ((uin <= 0) || (FindZoneByUIN(uin) != nullptr))
      return nullptr;
   return InsertNewObject(MakeObject<Zone>(uin, r.name), false);
}

bool LinkNewObjectToParent(const NewObjectRequest &r, const std::shared_ptr<NetObj> &object)
{
   if (!NetObj::linkObjects(r.parent, object))
      return false;
   r.parent->calculateCompoundStatus(false);
   if (r.parent->getObjectClass() == OBJECT_CLUSTER)
   {
      auto target = std::dynamic_pointer_cast<DataCollectionTarget>(object);
      if (target != nullptr)
         static_cast<Cluster &>(*r.parent).applyToTarget(target);
   }
   return true;
}

static void AddStatusMetric(const std::shared_ptr<NetObj> &hostNode, const NetObj &service)
{
   auto node = std::static_pointer_cast<Node>(hostNode);
   wchar_t metricName[64], description[256];
   swprintf(metricName, 64, L"ChildStatus(%u)", service.getId());
   swprintf(description, 256, L"Status of network service %ls", service.getName());
   auto item = new DCItem(CreateUniqueId(IDG_ITEM), metricName, 0, 0, 0, nullptr, 0, nullptr, node, description, nullptr);
   if (!node->addDCObject(item, false, true))
      delete item;
}

void RecordNewObjectOnOthers(const NewObjectRequest &r, const std::shared_ptr<NetObj> &object, bool createStatusDci, uint32_t userId)
{
   if ((r.parent == nullptr) || (r.parent->getObjectClass() == OBJECT_CLUSTER))
      return;
   if ((object->getObjectClass() == OBJECT_NETWORKSERVICE) && createStatusDci && (r.parent->getObjectClass() == OBJECT_NODE))
      AddStatusMetric(r.parent, *object);
   else if (object->getObjectClass() == OBJECT_ASSET)
   {
      for (auto property : r.assetProperties)
         LogAssetChange(object->getId(), property.key, ASSET_OPERATION_CREATE, nullptr, property.value, userId, 0);
   }
}

void AuditNewObject(GenericClientSession *session, NetObj &object)
{
   json_t *json = ObjectJsonWithoutSecrets(object, 2);
   session->writeAuditLogWithValues(L"OBJECTS", true, object.getId(), nullptr, json, L"Object %ls created (class %ls)", object.getName(),
                                    object.getObjectClassNameW());
   json_decref(json);
}

AssetResult LinkNewObjectToAssets(const NewObjectRequest &r, const std::shared_ptr<NetObj> &object, ClientSession *linkSession,
                                  uint32_t userId)
{
   if (r.asset != nullptr)
      LinkAsset(r.asset.get(), object.get(), nullptr, linkSession);
   if (r.linkedObject == nullptr)
      return AssetResult(RCC_SUCCESS, String());
   auto newAsset = static_cast<Asset *>(object.get());
   AssetResult result = UpdateAssetIdentification(newAsset, r.linkedObject.get(), r.componentSerial, userId);
   LinkAsset(newAsset, r.linkedObject.get(), r.componentSerial, linkSession);
   newAsset->autoFillProperties();
   return result;
}

namespace
{
// What the checks read from the request and looked up, in the order the
// checks need it.
struct CreationRequest : NewObjectRequest
{
   json_t *json;
   GenericClientSession *session;
   uint32_t assetId = 0;
   uint32_t linkedObjectId = 0;
};

void ReadNodeAddress(CreationRequest *r)
{
   bool byHostName = json_object_get(r->json, "primaryName") != nullptr;
   if (byHostName)
      r->nodeHostName = ReadTextMember(r->json, "primaryName", 255);
   else
      r->nodeAddress = ReadAddressMember(r->json, "ipAddress");
   PlaceNewNode(r, byHostName);
}

void ReadAssetLinks(CreationRequest *r)
{
   r->assetId = static_cast<uint32_t>(ReadIntegerMember(r->json, "assetId"));
   r->asset = std::dynamic_pointer_cast<Asset>(g_idxAssetById.get(r->assetId));
   if (r->objectClass != OBJECT_ASSET)
      return;
   r->linkedObjectId = static_cast<uint32_t>(ReadIntegerMember(r->json, "linkedObjectId"));
   r->linkedObject = FindObjectById(r->linkedObjectId);
   if (r->linkedObject != nullptr)
      r->componentSerial = ReadTextMember(r->json, "componentSerial", 63);
}

uint32_t ReadRequest(CreationRequest *r)
{
   r->objectClass = NetObj::getObjectClassByNameW(ReadTextMember(r->json, "class"));
   r->name = ReadTextMember(r->json, "name", NetObj::NAME_SIZE - 1);
   if (r->name.isEmpty())
      return RCC_INVALID_OBJECT_NAME;
   r->zoneUIN = ReadIntegerMember(r->json, "zoneUIN");
   r->parent = FindObjectById(static_cast<uint32_t>(ReadIntegerMember(r->json, "parentId")));
   if (r->objectClass == OBJECT_NODE)
      ReadNodeAddress(r);
   ReadAssetLinks(r);
   return RCC_SUCCESS;
}

uint32_t CheckObjectsExist(const CreationRequest &r)
{
   if ((r.parent == nullptr) && (r.objectClass != OBJECT_NODE))
      return RCC_INVALID_OBJECT_ID;
   if ((r.assetId != 0) && (r.asset == nullptr))
      return RCC_INVALID_OBJECT_ID;
   if ((r.linkedObjectId != 0) && (r.linkedObject == nullptr))
      return RCC_INVALID_OBJECT_ID;
   return RCC_SUCCESS;
}

uint32_t CheckClasses(const CreationRequest &r)
{
   return IsValidNewObjectPlacement(r) ? RCC_SUCCESS : RCC_INCOMPATIBLE_OPERATION;
}

uint32_t CheckAssetLink(const CreationRequest &r)
{
   uint32_t rcc = CheckNewAssetLink(r, r.session);
   if (rcc == RCC_INVALID_ARGUMENT)
      ovlog_debug_tag(CREATE_TAG, 4, L"CreateObjectFromJSON: component with serial number %ls not found on node %ls [%u]",
                      r.componentSerial.cstr(), r.linkedObject->getName(), r.linkedObject->getId());
   return rcc;
}

uint32_t CheckZone(const CreationRequest &r)
{
   return IsKnownZoneOfNewObject(r) ? RCC_SUCCESS : RCC_INVALID_ZONE_ID;
}

uint32_t CheckAssetProperties(CreationRequest *r)
{
   if (r->objectClass != OBJECT_ASSET)
      return RCC_SUCCESS;
   json_t *properties = json_object_get(r->json, "assetProperties");
   const char *key;
   json_t *value;
   json_object_foreach(properties, key, value)
   {
      if (json_is_string(value))
         r->assetProperties.set(String(key), String(json_string_value(value)));
   }
   if (!FindMissingMandatoryAssetAttribute(r->assetProperties).isEmpty())
      return RCC_MANDATORY_ASSET_PROPERTY_MISSING;
   return ValidateAssetProperties(r->assetProperties).first;
}

// Through its gateway a sensor reads what the node offers, so the node must
// be the user's to read.
uint32_t CheckSensorGateway(const CreationRequest &r)
{
   if (r.objectClass != OBJECT_SENSOR)
      return RCC_SUCCESS;
   uint32_t gatewayNodeId = static_cast<uint32_t>(ReadIntegerMember(r.json, "gatewayNode"));
   uint32_t rcc = Sensor::checkGatewayAccess(gatewayNodeId, r.session->getUserId());
   if (rcc == RCC_ACCESS_DENIED)
      r.session->writeAuditLog(L"OBJECTS", false, gatewayNodeId, L"Access denied on making this node the gateway of new sensor \"%ls\"",
                               r.name.cstr());
   return rcc;
}

// The checks in the order a client learns of the first that fails; none
// changes anything but the audit log.
uint32_t CheckRequest(CreationRequest *r)
{
   uint32_t rcc = ReadRequest(r);
   if (rcc == RCC_SUCCESS)
      rcc = CheckObjectsExist(*r);
   if (rcc == RCC_SUCCESS)
      rcc = CheckNewObjectAccess(*r, r->session);
   if (rcc == RCC_SUCCESS)
      rcc = CheckClasses(*r);
   if (rcc == RCC_SUCCESS)
      rcc = CheckAssetLink(*r);
   if (rcc == RCC_SUCCESS)
      rcc = CheckSensorGateway(*r);
   if (rcc == RCC_SUCCESS)
      rcc = CheckZone(*r);
   if (rcc == RCC_SUCCESS)
      rcc = CheckAssetProperties(r);
   return rcc;
}

std::shared_ptr<NetObj> BuildSubnet(const CreationRequest &r, json_t **conflicts)
{
   std::unique_ptr<IntegerArray<uint32_t>> overlapping;
   std::shared_ptr<NetObj> subnet = CreateNewSubnet(r, ReadAddressMember(r.json, "ipAddress"), &overlapping);
   if ((subnet == nullptr) && (conflicts != nullptr))
   {
      *conflicts = json_array();
      for (int i = 0; i < overlapping->size(); i++)
         json_array_append_new(*conflicts, json_integer(overlapping->get(i)));
   }
   return subnet;
}

std::shared_ptr<NetObj> BuildNode(const CreationRequest &r, uint32_t *rcc)
{
   NewNodeData data(r.json, r.nodeAddress);
   return CreateNewNode(r, &data, rcc);
}

// The node creates, inserts and links the interface.
std::shared_ptr<NetObj> BuildInterface(const CreationRequest &r)
{
   auto node = std::dynamic_pointer_cast<Node>(r.parent);
   if (node == nullptr)
      return nullptr;
   InterfaceInfo info(static_cast<uint32_t>(ReadIntegerMember(r.json, "ifIndex")));
   wcslcpy(info.name, r.name, sizeof(info.name) / sizeof(wchar_t));
   InetAddress address = ReadAddressMember(r.json, "ipAddress");
   if (IsUsableUnicastAddress(address))
      info.ipAddrList.add(address);
   info.type = static_cast<uint32_t>(ReadIntegerMember(r.json, "ifType", 1));
   MacAddress macAddress = MacAddress::parse(ReadTextMember(r.json, "macAddress").cstr());
   if (macAddress.length() == sizeof(info.macAddr))
      memcpy(info.macAddr, macAddress.value(), sizeof(info.macAddr));
   info.location.chassis = static_cast<uint32_t>(ReadIntegerMember(r.json, "chassis"));
   info.location.module = static_cast<uint32_t>(ReadIntegerMember(r.json, "module"));
   info.location.pic = static_cast<uint32_t>(ReadIntegerMember(r.json, "pic"));
   info.location.port = static_cast<uint32_t>(ReadIntegerMember(r.json, "port"));
   info.isPhysicalPort = ReadBooleanMember(r.json, "physicalPort");
   return node->createNewInterface(&info, true, false);
}

std::shared_ptr<NetObj> BuildNetworkService(const CreationRequest &r)
{
   return InsertNewNamedObject(MakeObject<NetworkService>(ReadIntegerMember(r.json, "serviceType"),
                                                          static_cast<uint16_t>(ReadIntegerMember(r.json, "ipProtocol", 6)),
                                                          static_cast<uint16_t>(ReadIntegerMember(r.json, "ipPort", 80)),
                                                          ReadTextMember(r.json, "request"), ReadTextMember(r.json, "response"),
                                                          std::dynamic_pointer_cast<Node>(r.parent), 0),
                               r.name);
}

// Each element is one seed: the array sizes nothing in advance.
std::shared_ptr<NetObj> BuildNetworkMap(const CreationRequest &r)
{
   IntegerArray<uint32_t> seeds;
   json_t *array = json_object_get(r.json, "seedObjects");
   size_t index;
   json_t *element;
   json_array_foreach(array, index, element) seeds.add(static_cast<uint32_t>(json_integer_or(element, 0)));
   auto map = MakeObject<NetworkMap>(ReadIntegerMember(r.json, "mapType"), seeds);
   if (json_object_get(r.json, "mapCanvasType") != nullptr)
      map->setCanvasType(ReadIntegerMember(r.json, "mapCanvasType"));
   return InsertNewNamedObject(map, r.name);
}

// Without an object, *rcc says why: RCC_INVALID_ARGUMENT for a class that
// cannot be created this way, else what its construction answered.
std::shared_ptr<NetObj> BuildObject(const CreationRequest &r, json_t **conflicts, uint32_t *rcc)
{
   const wchar_t *name = r.name;
   json_t *request = r.json;
   *rcc = RCC_INVALID_OBJECT_CLASS;
   switch (r.objectClass)
   {
   case OBJECT_SUBNET:
      *rcc = RCC_SUBNET_OVERLAP;
      return BuildSubnet(r, conflicts);
   case OBJECT_NODE:
      return BuildNode(r, rcc);
   case OBJECT_INTERFACE:
      return BuildInterface(r);
   case OBJECT_ZONE:
      *rcc = RCC_ZONE_ID_ALREADY_IN_USE;
      return CreateNewZone(r);
   case OBJECT_NETWORKSERVICE:
      return BuildNetworkService(r);
   case OBJECT_VPNCONNECTOR:
      return InsertNewNamedObject(MakeObject<VPNConnector>(false), r.name);
   case OBJECT_CONDITION:
      return InsertNewNamedObject(MakeObject<ConditionObject>(false), r.name);
   case OBJECT_BUSINESSSERVICEPROTOTYPE:
      return InsertNewObject(MakeObject<BusinessServicePrototype>(name, ReadIntegerMember(request, "instanceDiscoveryMethod")), false);
   case OBJECT_NETWORKMAP:
      return BuildNetworkMap(r);
   case OBJECT_MOBILEDEVICE:
      return InsertNewObject(MakeObject<MobileDevice>(name, ReadTextMember(request, "deviceId")), false);
   case OBJECT_RACK:
      return InsertNewObject(MakeObject<Rack>(name, ReadIntegerMember(request, "height"), ReadIntegerMember(request, "width"),
                                              ReadIntegerMember(request, "depth")),
                             false);
   case OBJECT_CHASSIS:
      return InsertNewObject(MakeObject<Chassis>(name, static_cast<uint32_t>(ReadIntegerMember(request, "controllerId"))), false);
   default:
      *rcc = RCC_INVALID_ARGUMENT;
      return CreateObjectOfClass(r, request);
   }
}

// The links to other objects that the request asked for, once the object
// is sure to stay.
void LinkAssets(const CreationRequest &r, const std::shared_ptr<NetObj> &object)
{
   AssetResult result = LinkNewObjectToAssets(r, object, nullptr, r.session->getUserId());
   if (result.first != RCC_SUCCESS)
      ovlog_debug_tag(CREATE_TAG, 4,
                      L"CreateObjectFromJSON: cannot update identification of new asset \"%ls\" [%u] from object %ls [%u] (%ls)",
                      object->getName(), object->getId(), r.linkedObject->getName(), r.linkedObject->getId(), result.second.cstr());
}

// Links the new object below its parent; false, with the object deleted,
// when the parent is going away meanwhile.
bool AttachToParent(const CreationRequest &r, const std::shared_ptr<NetObj> &object)
{
   if ((object->getObjectClass() == OBJECT_INTERFACE) || (r.parent == nullptr))
      return true;
   if (LinkNewObjectToParent(r, object))
      return true;
   object->deleteObject();
   return false;
}

uint32_t FinishCreation(const CreationRequest &r, const std::shared_ptr<NetObj> &object)
{
   if (!AttachToParent(r, object))
      return RCC_INVALID_OBJECT_ID;
   uint32_t rcc = object->modifyFromJSON(r.json, r.session);
   if (rcc != RCC_SUCCESS)
   {
      object->deleteObject();
      return rcc;
   }
   // What the new object leaves on other objects waits until the generic
   // modification has accepted the request, so that a refused request
   // leaves nothing behind.
   RecordNewObjectOnOthers(r, object, ReadBooleanMember(r.json, "createStatusDci"), r.session->getUserId());
   AuditNewObject(r.session, *object);
   LinkAssets(r, object);
   object->publish();
   return RCC_SUCCESS;
}
} // namespace

uint32_t CreateObjectFromJSON(json_t *request, GenericClientSession *session, std::shared_ptr<NetObj> *createdObject, json_t **conflicts)
{
   createdObject->reset();
   if (conflicts != nullptr)
      *conflicts = nullptr;
   if (!json_is_object(request))
      return RCC_INVALID_ARGUMENT;
   CreationRequest r;
   r.json = request;
   r.session = session;
   uint32_t rcc = CheckRequest(&r);
   if (rcc != RCC_SUCCESS)
      return rcc;
   std::shared_ptr<NetObj> object = BuildObject(r, conflicts, &rcc);
   if (object == nullptr)
      return rcc;
   rcc = FinishCreation(r, object);
   if (rcc == RCC_SUCCESS)
      *createdObject = object;
   return rcc;
}
