// A client's new object: the request checked in the order a client learns
// of the first failure (objects, rights on the parent and on the objects
// it names, classes, asset links, zone and the right to read it, asset
// attributes, the modules' veto), the object of the requested class built,
// linked below its parent, linked to assets, stored in the database before
// the answer, audited and shown to clients.
#include "object-creation-request.h"

#include "ovcore-business-asset-creation.h"
#include "ovcore-classes-roots.h"
#include "ovcore-classes-zone.h"
#include "ovcore-kernel-modules.h"
#include "ovcore-nodes-node-creation.h"
#include "ovcore-objects-class-registry.h"
#include "ovcore-objects-create-readings.h"
#include "ovcore-objects-create-steps.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-sessions-object-fields.h"
#include "ovcore-sessions.h"
#include "named-object-references.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>
#include <ovsrvflags.h>

namespace
{
// Carries one creation request from the raw message to a stored and published object.
// HandleCreateObject runs three stages on a single NewObject: CheckRequest fills it and stops at
// the first refusal, BuildObject creates the object through the class registry or a module, and
// FinishCreation links, stores and announces it. Later stages rely on fields that earlier ones
// read, so the order matters. The result code is handed from stage to stage and written into the
// reply once, at the end.
struct NewObject : NewObjectRequest
{
   // Not owned and without a default: it must be set before the first step runs, and the message
   // must outlive this struct.
   const OVCPMessage *request;

   // The parent may be missing when a node is created, so log texts use these two helpers instead
   // of the pointer.
   const wchar_t *parentName() const { return (parent != nullptr) ? parent->getName() : L"<no parent>"; }
   uint32_t parentId() const { return (parent != nullptr) ? parent->getId() : 0; }
};

// A primary name takes precedence: when that field exists, the address field is not read at all.
// PlaceNewNode gets the flag to tell the two cases apart.
void ReadNodeAddress(NewObject *o)
{
   bool byHostName = o->request->isFieldExist(VID_PRIMARY_NAME);
   if (byHostName)
      o->nodeHostName = ReadTextField(*o->request, VID_PRIMARY_NAME, 255);
   else
      o->nodeAddress = o->request->getFieldAsInetAddress(VID_IP_ADDRESS);
   PlaceNewNode(o, byHostName);
}

// Reads first and judges at the end. The zone and the parent have to be read before
// ReadNodeAddress, as PlaceNewNode works on the same struct.
uint32_t ReadObjects(NewObject *o)
{
   const OVCPMessage &request = *o->request;
   o->objectClass = request.getFieldAsUInt16(VID_OBJECT_CLASS);
   o->zoneUIN = request.getFieldAsInt32(VID_ZONE_UIN);
   o->parent = FindObjectById(request.getFieldAsUInt32(VID_PARENT_ID));
   if (o->objectClass == OBJECT_NODE)
      ReadNodeAddress(o);
   uint32_t assetId = request.getFieldAsUInt32(VID_ASSET_ID);
   o->asset = FindObjectById(assetId, OBJECT_ASSET);
   // Only a new asset can name an object to be linked to; for other classes the field is ignored
   // and the id stays 0.
   o->linkedObjectId = (o->objectClass == OBJECT_ASSET) ? request.getFieldAsUInt32(VID_NEW_ASSET_LINKED_OBJECT_ID) : 0;
   o->linkedObject = FindObjectById(o->linkedObjectId);
   if (o->linkedObject != nullptr)
      o->componentSerial = ReadTextField(request, VID_SERIAL_NUMBER, 63);
   // A node is the only class that may come without a parent.
   if ((o->parent == nullptr) && (o->objectClass != OBJECT_NODE))
      return RCC_INVALID_OBJECT_ID;
   // An id of 0 means that nothing was named, which is allowed. An asset id of 57 that finds no
   // asset is refused, so a mistyped id does not quietly create an unlinked object.
   if (((assetId != 0) && (o->asset == nullptr)) || ((o->linkedObjectId != 0) && (o->linkedObject == nullptr)))
      return RCC_INVALID_OBJECT_ID;
   return RCC_SUCCESS;
}

uint32_t CheckAssetLink(const NewObject &o, ClientSession *session)
{
   uint32_t rcc = CheckNewAssetLink(o, session);
   // Only this code gets a log line here; others pass through unchanged. The linked object is
   // dereferenced below, so CheckNewAssetLink must return this code only when there is one.
   if (rcc != RCC_INCOMPATIBLE_OPERATION)
      return rcc;
   const NetObj &object = *o.linkedObject;
   // A serial number means that the asset was meant for a component of the object, hence the
   // different wording.
   if (!o.componentSerial.isEmpty())
      session->debugPrintf(4, L"Creation of asset object \"%ls\" failed (object %ls [%u] is not a node and cannot have component assets)",
                           o.name.cstr(), object.getName(), object.getId());
   else
      session->debugPrintf(4, L"Creation of asset object \"%ls\" failed (object %ls [%u] cannot be linked to an asset)", o.name.cstr(),
                           object.getName(), object.getId());
   return rcc;
}

// The zone's proxies poll what is made in it; 0 is the default zone, and a
// new zone's number names no other.
uint32_t CheckZoneRights(const NewObject &o, ClientSession *session)
{
   // An unknown zone gives a null pointer and passes here. That is sufficient because CheckRequest
   // has already refused unknown zones through IsKnownZoneOfNewObject.
   std::shared_ptr<Zone> zone = ((o.objectClass != OBJECT_ZONE) && (o.zoneUIN != 0)) ? FindZoneByUIN(o.zoneUIN) : nullptr;
   return (zone != nullptr) ? RefuseUnusableNamedObject(*session, 0, zone->getId(), RIGHTS_TO_SHOW) : RCC_SUCCESS;
}

uint32_t CheckAssetProperties(NewObject *o, OVCPMessage *response, ClientSession *session)
{
   if (o->objectClass != OBJECT_ASSET)
      return RCC_SUCCESS;
   uint32_t count = ReadListCount(*o->request, VID_NUM_ASSET_PROPERTIES);
   // Name and value sit in neighboring fields, so the id moves by two: property 0 uses the base
   // and base + 1, property 3 uses base + 6 and base + 7.
   for (uint32_t i = 0, fieldId = VID_ASSET_PROPERTIES_BASE; i < count; i++, fieldId += 2)
      o->assetProperties.set(ReadTextField(*o->request, fieldId, SIZE_MAX), ReadTextField(*o->request, fieldId + 1, SIZE_MAX));
   uint32_t rcc = RCC_SUCCESS;
   String missing = FindMissingMandatoryAssetAttribute(o->assetProperties);
   if (!missing.isEmpty())
   {
      session->debugPrintf(4, L"Creation of asset object \"%ls\" under %ls [%u] failed (mandatory attribute \"%ls\" missing)",
                           o->name.cstr(), o->parentName(), o->parentId(), missing.cstr());
      rcc = RCC_MANDATORY_ATTRIBUTE_MISSING;
   }
   // Validation runs even when a mandatory attribute is missing, and its failure wins. With one
   // attribute missing and another invalid, the client gets the validation code and its text; with
   // only the first fault, it gets RCC_MANDATORY_ATTRIBUTE_MISSING.
   std::pair<uint32_t, String> result = ValidateAssetProperties(o->assetProperties);
   if (result.first == RCC_SUCCESS)
      return rcc;
   response->setField(VID_ERROR_TEXT, result.second);
   return result.first;
}

uint32_t AskModules(const NewObject &o, ClientSession *session)
{
   // During shutdown the modules are not asked, and their silence counts as consent.
   if (IsServerFlagSet(AF_SHUTDOWN))
      return RCC_SUCCESS;
   uint32_t rcc = RCC_SUCCESS;
   ForEachModuleEntry(&OVMODULE::pfValidateObjectCreation, [&](const OVMODULE &module, auto validate) {
      rcc = validate(o.objectClass, o.name, o.nodeAddress, o.zoneUIN, const_cast<OVCPMessage *>(o.request));
      if (rcc != RCC_SUCCESS)
         session->debugPrintf(4, L"Creation of object \"%ls\" of class %d blocked by module %ls (RCC=%u)", o.name.cstr(), o.objectClass,
                              module.name, rcc);
      // True stops at the first module that refuses. Otherwise the next module's answer would
      // overwrite the refusal in rcc.
      return rcc != RCC_SUCCESS;
   });
   return rcc;
}

// Fills the struct while checking it, so it must run to success before anything is built from it.
// Only the property check adds an error text to the reply.
uint32_t CheckRequest(NewObject *o, OVCPMessage *response, ClientSession *session)
{
   uint32_t rcc = ReadObjects(o);
   if (rcc != RCC_SUCCESS)
      return rcc;
   // Comes after ReadObjects, because the parent and the other objects named must be known before
   // rights on them can be judged.
   rcc = CheckNewObjectAccess(*o, session);
   if (rcc == RCC_SUCCESS)
      rcc = RefuseUnusableObjectReferences(*session, nullptr, *o->request);
   if (rcc != RCC_SUCCESS)
      return rcc;
   // Read before the remaining checks, since their log texts and the modules use the name.
   o->name = ReadTextField(*o->request, VID_OBJECT_NAME, 63);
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
   rcc = CheckZoneRights(*o, session);
   if (rcc == RCC_SUCCESS)
      rcc = CheckAssetProperties(o, response, session);
   // Modules come last and so see only requests that passed the core's own checks.
   return (rcc != RCC_SUCCESS) ? rcc : AskModules(*o, session);
}

// A class the core does not know may come from a module, which inserts it.
std::shared_ptr<NetObj> BuildByModule(const NewObject &o)
{
   // The null result leaves the caller's RCC_INVALID_OBJECT_CLASS in place, so the client is told
   // that the class is unknown.
   if (IsServerFlagSet(AF_SHUTDOWN))
      return nullptr;
   NetObj *created = nullptr;
   ForEachModuleEntry(&OVMODULE::pfCreateObject, [&](const OVMODULE &, auto create) {
      create(&created, o.objectClass, o.name, o.parent.get(), const_cast<OVCPMessage *>(o.request));
      return created != nullptr;
   });
   // The raw pointer is exchanged for a shared one by looking up its id. Wrapping it in a new
   // shared_ptr would create a second owner.
   return (created != nullptr) ? FindObjectById(created->getId()) : nullptr;
}

// Without an object, *rcc says why.
std::shared_ptr<NetObj> BuildObject(const NewObject &o, OVCPMessage *response, uint32_t *rcc)
{
   *rcc = RCC_INVALID_OBJECT_CLASS;
   // A class can be registered without a creation function; it is then offered to the modules just
   // like an unregistered one.
   const ObjectClassEntry *entry = FindObjectClassEntry(o.objectClass);
   if ((entry == nullptr) || (entry->createFromMessage == nullptr))
      return BuildByModule(o);
   // The creation function may replace the default code to explain a failure. If it returns an
   // object, that code no longer matters, because FinishCreation supplies the next one.
   return entry->createFromMessage(o, *o.request, response, rcc);
}

void AttachToParent(const NewObject &o, const std::shared_ptr<NetObj> &object, uint32_t userId)
{
   // Interfaces and objects without a parent skip both the link and the records made on other
   // objects.
   if ((object->getObjectClass() == OBJECT_INTERFACE) || (o.parent == nullptr))
      return;
   LinkNewObjectToParent(o, object);
   RecordNewObjectOnOthers(o, object, o.request->getFieldAsBoolean(VID_CREATE_STATUS_DCI), userId);
}

void LinkAssets(const NewObject &o, const std::shared_ptr<NetObj> &object, ClientSession *session)
{
   std::pair<uint32_t, String> result = LinkNewObjectToAssets(o, object, session, session->getUserId());
   // A failure is only logged and does not stop the creation. The text needs the linked object, so
   // it relies on failures arising only when there is one.
   if (result.first != RCC_SUCCESS)
      session->debugPrintf(4, L"Cannot update identification of new asset \"%ls\" [%u] from object %ls [%u] (%ls)", object->getName(),
                           object->getId(), o.linkedObject->getName(), o.linkedObject->getId(), result.second.cstr());
}

// RCC_DB_FAILURE, with the object deleted again, when the database could
// not store it.
uint32_t FinishCreation(const NewObject &o, const std::shared_ptr<NetObj> &object, ClientSession *session)
{
   // Parent, comments, alias, assets and rights are all settled before StoreNewObject, so that the
   // first stored state already contains them.
   AttachToParent(o, object, session->getUserId());
   // The test is for the field's presence, not its content: a missing field leaves the object as
   // built, while an empty one is still applied.
   if (o.request->isFieldExist(VID_COMMENTS))
      object->setComments(ReadTextField(*o.request, VID_COMMENTS, SIZE_MAX));
   if (o.request->isFieldExist(VID_ALIAS))
      object->setAlias(ReadTextField(*o.request, VID_ALIAS, 255));
   LinkAssets(o, object, session);
   // Has to follow AttachToParent, since only then is it settled whether the node is bound.
   GiveUnboundNodeTheRootsRights(*object);
   // The asset and the linked object are passed too, as linking concerns them as well; either may
   // be null.
   if (!StoreNewObject(object, {o.asset, o.linkedObject}))
      return RCC_DB_FAILURE;
   // Auditing and publishing wait for the storing, so an object that could not be stored is
   // neither recorded as created nor shown to clients.
   AuditNewObject(session, *object);
   object->publish();
   return RCC_SUCCESS;
}
} // namespace

void HandleCreateObject(ClientSession &session, const OVCPMessage &request)
{
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   NewObject o;
   o.request = &request;
   uint32_t rcc = CheckRequest(&o, &response, &session);
   std::shared_ptr<NetObj> object;
   if (rcc == RCC_SUCCESS)
      object = BuildObject(o, &response, &rcc);
   // Without an object, rcc holds the reason from the checks or from the building. For
   // RCC_ADDRESS_IN_USE the reply also describes the conflict, using the zone and address
   // collected in the struct. The new id is sent only after FinishCreation succeeded.
   if (object != nullptr)
   {
      rcc = FinishCreation(o, object, &session);
      if (rcc == RCC_SUCCESS)
         response.setField(VID_OBJECT_ID, object->getId());
   }
   else if (rcc == RCC_ADDRESS_IN_USE)
      FillAddressConflictInfo(&response, o.zoneUIN, o.nodeAddress);
   response.setField(VID_RCC, rcc);
   session.sendMessage(response);
}
