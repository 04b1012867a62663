// A client's new object: the request checked in the order a client learns
// of the first failure (objects, rights, classes, asset links, zone, asset
// attributes, the modules' veto), the object of the requested class built,
// linked below its parent, audited, linked to assets and shown to clients.
#include "ovcore-business-asset.h"
#include "ovcore-business-rack.h"
#include "ovcore-business-service.h"
#include "ovcore-classes-chassis.h"
#include "ovcore-classes-condition.h"
#include "ovcore-classes-interface.h"
#include "ovcore-classes-mobiledevice.h"
#include "ovcore-classes-networkmap.h"
#include "ovcore-classes-vpnconnector.h"
#include "ovcore-kernel-modules.h"
#include "ovcore-nodes-networkservice.h"
#include "ovcore-nodes-newnode.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-create-steps.h"
#include "ovcore-objects-indexes.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-memory.h"
#include "ovcore-sessions-object-fields.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>
#include <ovsrvflags.h>
#include <ovtext.h>

#include <cstring>

namespace
{
struct NewObject : NewObjectRequest
{
   const OVCPMessage *request;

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

void ReadNodeAddress(NewObject *o)
{
   bool byHostName = o->request->isFieldExist(VID_PRIMARY_NAME);
   if (byHostName)
      o->nodeHostName = TextField(*o->request, VID_PRIMARY_NAME, 255);
   else
      o->nodeAddress = o->request->getFieldAsInetAddress(VID_IP_ADDRESS);
   PlaceNewNode(o, byHostName);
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
   uint32_t rcc = CheckNewAssetLink(o, session);
   if (rcc != RCC_INCOMPATIBLE_OPERATION)
      return rcc;
   const NetObj &object = *o.linkedObject;
   if (!o.componentSerial.isEmpty())
      session->debugPrintf(4, L"Creation of asset object \"%ls\" failed (object %ls [%u] is not a node and cannot have component assets)",
                           o.name.cstr(), object.getName(), object.getId());
   else
      session->debugPrintf(4, L"Creation of asset object \"%ls\" failed (object %ls [%u] cannot be linked to an asset)", o.name.cstr(),
                           object.getName(), object.getId());
   return rcc;
}

uint32_t CheckAssetProperties(NewObject *o, OVCPMessage *response, ClientSession *session)
{
   if (o->objectClass != OBJECT_ASSET)
      return RCC_SUCCESS;
   uint32_t count = ReadListCount(*o->request, VID_NUM_ASSET_PROPERTIES);
   for (uint32_t i = 0, fieldId = VID_ASSET_PROPERTIES_BASE; i < count; i++, fieldId += 2)
      o->assetProperties.set(TextField(*o->request, fieldId, SIZE_MAX), TextField(*o->request, fieldId + 1, SIZE_MAX));
   uint32_t rcc = RCC_SUCCESS;
   String missing = FindMissingMandatoryAssetAttribute(o->assetProperties);
   if (!missing.isEmpty())
   {
      session->debugPrintf(4, L"Creation of asset object \"%ls\" under %ls [%u] failed (mandatory attribute \"%ls\" missing)",
                           o->name.cstr(), o->parentName(), o->parentId(), missing.cstr());
      rcc = RCC_MANDATORY_ATTRIBUTE_MISSING;
   }
   AssetResult result = ValidateAssetProperties(o->assetProperties);
   if (result.first == RCC_SUCCESS)
      return rcc;
   response->setField(VID_ERROR_TEXT, result.second);
   return result.first;
}

uint32_t AskModules(const NewObject &o, ClientSession *session)
{
   if (IsServerFlagSet(AF_SHUTDOWN))
      return RCC_SUCCESS;
   uint32_t rcc = RCC_SUCCESS;
   ForEachModuleEntry(&OVMODULE::pfValidateObjectCreation, [&](const OVMODULE &module, auto validate) {
      rcc = validate(o.objectClass, o.name, o.nodeAddress, o.zoneUIN, const_cast<OVCPMessage *>(o.request));
      if (rcc != RCC_SUCCESS)
         session->debugPrintf(4, L"Creation of object \"%ls\" of class %d blocked by module %ls (RCC=%u)", o.name.cstr(), o.objectClass,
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
   rcc = CheckNewObjectAccess(*o, session);
   if (rcc != RCC_SUCCESS)
      return rcc;
   o->name = TextField(*o->request, VID_OBJECT_NAME, 63);
   if (!IsValidNewObjectPlacement(*o))
   {
      session->debugPrintf(4, L"Creation of object \"%ls\" of class %d under %ls [%u] failed (incompatible operation)", o->name.cstr(),
                           o->objectClass, o->parentName(), o->parentId());
      return RCC_INCOMPATIBLE_OPERATION;
   }
   rcc = CheckAssetLink(*o, session);
   if (rcc != RCC_SUCCESS)
      return rcc;
   if (!IsKnownZoneOfNewObject(*o))
   {
      session->debugPrintf(4, L"Creation of object \"%ls\" of class %d under %ls [%u] failed (invalid zone UIN %d)", o->name.cstr(),
                           o->objectClass, o->parentName(), o->parentId(), o->zoneUIN);
      return RCC_INVALID_ZONE_ID;
   }
   rcc = CheckAssetProperties(o, response, session);
   return (rcc != RCC_SUCCESS) ? rcc : AskModules(*o, session);
}

std::shared_ptr<NetObj> BuildSubnet(const NewObject &o, OVCPMessage *response)
{
   std::unique_ptr<IntegerArray<uint32_t>> overlapping;
   std::shared_ptr<NetObj> subnet = CreateNewSubnet(o, o.request->getFieldAsInetAddress(VID_IP_ADDRESS), &overlapping);
   if (subnet == nullptr)
      response->setFieldFromInt32Array(VID_OBJECT_LIST, overlapping->size(), overlapping->getBuffer());
   return subnet;
}

std::shared_ptr<NetObj> BuildNode(const NewObject &o, uint32_t *rcc)
{
   NewNodeData data(*o.request, o.nodeAddress);
   return CreateNewNode(o, &data, rcc);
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
   return InsertNewNamedObject(
       MakeObject<NetworkService>(request.getFieldAsInt16(VID_SERVICE_TYPE), request.getFieldAsUInt16(VID_IP_PROTO),
                                  request.getFieldAsUInt16(VID_IP_PORT), TextField(request, VID_SERVICE_REQUEST, SIZE_MAX),
                                  TextField(request, VID_SERVICE_RESPONSE, SIZE_MAX), std::dynamic_pointer_cast<Node>(o.parent), 0),
       o.name);
}

std::shared_ptr<NetObj> BuildNetworkMap(const NewObject &o)
{
   uint32_t ids[1024];
   size_t count = o.request->getFieldAsInt32Array(VID_SEED_OBJECTS, 1024, ids);
   IntegerArray<uint32_t> seeds;
   for (size_t i = 0; i < count; i++)
      seeds.add(ids[i]);
   auto map = MakeObject<NetworkMap>(o.request->getFieldAsUInt16(VID_MAP_TYPE), seeds);
   if (o.request->isFieldExist(VID_CANVAS_TYPE))
      map->setCanvasType(o.request->getFieldAsUInt16(VID_CANVAS_TYPE));
   return InsertNewNamedObject(map, o.name);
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
   case OBJECT_ZONE:
      *rcc = RCC_ZONE_UIN_UNAVAILABLE;
      return CreateNewZone(o);
   case OBJECT_NETWORKSERVICE:
      return BuildNetworkService(o);
   case OBJECT_VPNCONNECTOR:
      return InsertNewNamedObject(MakeObject<VPNConnector>(true), name);
   case OBJECT_CONDITION:
      return InsertNewNamedObject(MakeObject<ConditionObject>(true), name);
   case OBJECT_BUSINESSSERVICEPROTOTYPE:
      return InsertNewObject(MakeObject<BusinessServicePrototype>(name, request.getFieldAsUInt32(VID_INSTD_METHOD)), false);
   case OBJECT_NETWORKMAP:
      return BuildNetworkMap(o);
   case OBJECT_MOBILEDEVICE:
      return InsertNewObject(MakeObject<MobileDevice>(name, TextField(request, VID_DEVICE_ID, 63)), false);
   case OBJECT_RACK:
      return InsertNewObject(MakeObject<Rack>(name, request.getFieldAsUInt16(VID_HEIGHT), request.getFieldAsInt32(VID_WIDTH),
                                              request.getFieldAsInt32(VID_DEPTH)),
                             false);
   case OBJECT_CHASSIS:
      return InsertNewObject(MakeObject<Chassis>(name, request.getFieldAsUInt32(VID_CONTROLLER_ID)), false);
   default:
   {
      std::shared_ptr<NetObj> object = CreateObjectOfClass(o, request);
      return (object != nullptr) ? object : BuildByModule(o);
   }
   }
}

void AttachToParent(const NewObject &o, const std::shared_ptr<NetObj> &object, uint32_t userId)
{
   if ((object->getObjectClass() == OBJECT_INTERFACE) || (o.parent == nullptr))
      return;
   LinkNewObjectToParent(o, object);
   RecordNewObjectOnOthers(o, object, o.request->getFieldAsBoolean(VID_CREATE_STATUS_DCI), userId);
}

void LinkAssets(const NewObject &o, const std::shared_ptr<NetObj> &object, ClientSession *session)
{
   AssetResult result = LinkNewObjectToAssets(o, object, session, session->getUserId());
   if (result.first != RCC_SUCCESS)
      session->debugPrintf(4, L"Cannot update identification of new asset \"%ls\" [%u] from object %ls [%u] (%ls)", object->getName(),
                           object->getId(), o.linkedObject->getName(), o.linkedObject->getId(), result.second.cstr());
}

void FinishCreation(const NewObject &o, const std::shared_ptr<NetObj> &object, ClientSession *session)
{
   AttachToParent(o, object, session->getUserId());
   if (o.request->isFieldExist(VID_COMMENTS))
      object->setComments(TextField(*o.request, VID_COMMENTS, SIZE_MAX));
   if (o.request->isFieldExist(VID_ALIAS))
      object->setAlias(TextField(*o.request, VID_ALIAS, 255));
   AuditNewObject(session, *object);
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
   else if (rcc == RCC_ADDRESS_IN_USE)
      FillAddressConflictInfo(&response, o.zoneUIN, o.nodeAddress);
   response.setField(VID_RCC, rcc);
   sendMessage(response);
}
