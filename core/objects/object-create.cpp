// Creating an object on a client's behalf: the steps every request form
// shares, then the JSON form, its request read and checked (existence,
// rights, classes, links), the object of its class built, attached to its
// parent, stored, audited and published. What a class adds to the steps comes from
// its entry in the object class registry. The client message form builds on
// the same steps from the sessions.
#include "ovcore-objects-binding.h"
#include "ovcore-objects-class-registry.h"
#include "ovcore-objects-create.h"
#include "ovcore-objects-create-readings.h"
#include "ovcore-objects-create-steps.h"
#include "ovcore-objects-immediate-save.h"
#include "ovcore-objects-indexes.h"
#include "ovcore-objects-insert.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-kernel-generic-client-session.h"

#include <ovlog.h>
#include <ovrcc.h>
#include <ovsrvflags.h>

#include <jansson.h>

static const wchar_t *const CREATE_TAG = L"obj.data";

// The entire network's fixed identifier (Network).
static const uint32_t ENTIRE_NETWORK_ID = 1;

uint32_t CheckNewObjectAccess(const NewObjectRequest &r, GenericClientSession *session)
{
   std::shared_ptr<NetObj> target = (r.parent != nullptr) ? r.parent : FindObjectById(ENTIRE_NETWORK_ID);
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
   const NetObj &object = *r.linkedObject;
   const ObjectClassEntry *entry = FindObjectClassEntry(object.getObjectClass());
   if ((entry == nullptr) || (entry->hasComponent == nullptr))
      return RCC_INCOMPATIBLE_OPERATION;
   if (!entry->hasComponent(object, r.componentSerial))
      return RCC_INVALID_ARGUMENT;
   if (object.checkAccessRights(session->getUserId(), ACCESS_MODIFY))
      return RCC_SUCCESS;
   session->writeAuditLog(L"OBJECTS", false, object.getId(), L"Access denied on linking component %ls of this object to new asset \"%ls\"",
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

static std::shared_ptr<NetObj> InsertHiddenObject(const std::shared_ptr<NetObj> &object, uint32_t *rcc)
{
   if (NetObjInsert(object, true, false))
      return object;
   if (rcc != nullptr)
      *rcc = RCC_DB_FAILURE;
   return nullptr;
}

std::shared_ptr<NetObj> InsertNewObject(const std::shared_ptr<NetObj> &object, bool calculateStatus, uint32_t *rcc)
{
   object->unpublish();
   if (InsertHiddenObject(object, rcc) == nullptr)
      return nullptr;
   if (calculateStatus)
      object->calculateCompoundStatus(false);
   return object;
}

// The name is set once the object is hidden, so that no client hears of it.
std::shared_ptr<NetObj> InsertNewNamedObject(const std::shared_ptr<NetObj> &object, const wchar_t *name, uint32_t *rcc)
{
   object->unpublish();
   object->setName(name);
   return InsertHiddenObject(object, rcc);
}

bool LinkNewObjectToParent(const NewObjectRequest &r, const std::shared_ptr<NetObj> &object)
{
   if (!NetObj::linkObjects(r.parent, object))
      return false;
   r.parent->calculateCompoundStatus(false);
   const ObjectClassEntry *entry = FindObjectClassEntry(r.parent->getObjectClass());
   if ((entry != nullptr) && (entry->adoptNewChild != nullptr))
      entry->adoptNewChild(*r.parent, object);
   return true;
}

void RecordNewObjectOnOthers(const NewObjectRequest &r, const std::shared_ptr<NetObj> &object, bool createStatusDci, uint32_t userId)
{
   if ((r.parent == nullptr) || (r.parent->getObjectClass() == OBJECT_CLUSTER))
      return;
   const ObjectClassEntry *entry = FindObjectClassEntry(object->getObjectClass());
   if ((entry != nullptr) && (entry->recordNewObject != nullptr))
      entry->recordNewObject(r, object, createStatusDci, userId);
}

bool StoreNewObject(const std::shared_ptr<NetObj> &object, std::initializer_list<std::shared_ptr<NetObj>> linked)
{
   if (SaveObjectWithRelativesNow(object, linked))
      return true;
   ovlog_debug_tag(CREATE_TAG, 4, L"New object %ls [%u] could not be stored and is deleted again", object->getName(), object->getId());
   DeleteObjectNow(object);
   return false;
}

void AuditNewObject(GenericClientSession *session, NetObj &object)
{
   // The audit values never carry a node's secrets: the flags do not ask
   // for them.
   json_t *json = object.toJson(2);
   session->writeAuditLogWithValues(L"OBJECTS", true, object.getId(), nullptr, json, L"Object %ls created (class %ls)", object.getName(),
                                    object.getObjectClassNameW());
   json_decref(json);
}

namespace
{
// What the checks read from the request and looked up, in the order the
// checks need it.
struct CreationRequest : NewObjectRequest
{
   json_t *json;
   GenericClientSession *session;
   const ObjectClassEntry *entry = nullptr;
   uint32_t assetId = 0;
};

uint32_t ReadRequest(CreationRequest *r)
{
   r->objectClass = NetObj::getObjectClassByNameW(ReadTextMember(r->json, "class"));
   r->name = ReadTextMember(r->json, "name", NetObj::NAME_SIZE - 1);
   if (r->name.isEmpty())
      return RCC_INVALID_OBJECT_NAME;
   r->zoneUIN = ReadIntegerMember(r->json, "zoneUIN");
   r->parent = FindObjectById(static_cast<uint32_t>(ReadIntegerMember(r->json, "parentId")));
   r->entry = FindObjectClassEntry(r->objectClass);
   if ((r->entry != nullptr) && (r->entry->readJsonRequest != nullptr))
      r->entry->readJsonRequest(r, r->json);
   r->assetId = static_cast<uint32_t>(ReadIntegerMember(r->json, "assetId"));
   r->asset = g_idxAssetById.get(r->assetId);
   return RCC_SUCCESS;
}

uint32_t CheckObjectsExist(const CreationRequest &r)
{
   if ((r.parent == nullptr) && ((r.entry == nullptr) || !r.entry->createdWithoutParent))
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

// The class's own check; a refusal for lack of rights is audited.
uint32_t CheckOfClass(const CreationRequest &r)
{
   if ((r.entry == nullptr) || (r.entry->checkJsonRequest == nullptr))
      return RCC_SUCCESS;
   CreationRefusal refusal;
   uint32_t rcc = r.entry->checkJsonRequest(r, r.json, r.session->getUserId(), &refusal);
   if (!refusal.auditText.isEmpty())
      r.session->writeAuditLog(L"OBJECTS", false, refusal.objectId, L"%ls", refusal.auditText.cstr());
   return rcc;
}

uint32_t CheckZone(const CreationRequest &r)
{
   return IsKnownZoneOfNewObject(r) ? RCC_SUCCESS : RCC_INVALID_ZONE_ID;
}

// The checks in the order a client learns of the first that fails; none
// changes anything but the audit log. What the class reads of its own
// attributes (an asset's) it checks as it builds the object, before it
// changes anything.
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
      rcc = CheckOfClass(*r);
   if (rcc == RCC_SUCCESS)
      rcc = CheckZone(*r);
   return rcc;
}

// Without an object, *rcc says why: RCC_INVALID_ARGUMENT for a class that
// cannot be created this way, else what its construction answered.
std::shared_ptr<NetObj> BuildObject(CreationRequest *r, json_t **conflicts, uint32_t *rcc)
{
   if ((r->entry == nullptr) || (r->entry->createFromJson == nullptr))
   {
      *rcc = RCC_INVALID_ARGUMENT;
      return nullptr;
   }
   *rcc = RCC_INVALID_OBJECT_CLASS;
   return r->entry->createFromJson(r, r->json, conflicts, rcc);
}

// The links to other objects that the request asked for, once the object
// is sure to stay.
void LinkAssets(const CreationRequest &r, const std::shared_ptr<NetObj> &object)
{
   if ((r.asset == nullptr) && (r.linkedObject == nullptr))
      return;
   const ObjectClassEntry *assets = FindObjectClassEntry(OBJECT_ASSET);
   if ((assets == nullptr) || (assets->linkNewObjectToAssets == nullptr))
      return;
   std::pair<uint32_t, String> result = assets->linkNewObjectToAssets(r, object, r.session->getUserId());
   if (result.first != RCC_SUCCESS)
      ovlog_debug_tag(CREATE_TAG, 4,
                      L"CreateObjectFromJSON: cannot update identification of new asset \"%ls\" [%u] from object %ls [%u] (%ls)",
                      object->getName(), object->getId(), r.linkedObject->getName(), r.linkedObject->getId(), result.second.cstr());
}

// Links the new object below its parent; false, with the object deleted,
// when the parent is going away meanwhile.
bool AttachToParent(const CreationRequest &r, const std::shared_ptr<NetObj> &object)
{
   if (((r.entry != nullptr) && r.entry->createdLinked) || (r.parent == nullptr))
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
   LinkAssets(r, object);
   if (!StoreNewObject(object, {r.asset, r.linkedObject}))
      return RCC_DB_FAILURE;
   AuditNewObject(r.session, *object);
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
   std::shared_ptr<NetObj> object = BuildObject(&r, conflicts, &rcc);
   if (object == nullptr)
      return rcc;
   rcc = FinishCreation(r, object);
   if (rcc == RCC_SUCCESS)
      *createdObject = object;
   return rcc;
}
