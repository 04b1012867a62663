// The object lookup of requests on one object, and the application of a
// JSON patch to it with its audit record, its save and answer.
#include "object-requests.h"
#include "named-object-rights.h"
#include "object-forms.h"
#include "result-answers.h"

#include <ovcore-nodes-json.h>
#include <ovcore-objects-immediate-save.h>
#include <ovcore-objects-lookup.h>
#include <ovlog.h>
#include <ovrcc.h>

#define DEBUG_TAG L"restapi"

namespace
{
// Options of the object's JSON form that add its system attributes.
constexpr uint32_t OBJECT_JSON_SYSTEM_ATTRIBUTES = 0x02;

// Codes without a row, among those a patch can return, get the general 400 reason that
// ApplyJsonPatch passes along.
const ResultAnswer s_patchAnswers[] = {
   {RCC_ACCESS_DENIED, ANY_OPERATION, 403, "Access denied"},
   {RCC_INVALID_OBJECT_ID, ANY_OPERATION, 400, "Request references an object that does not exist or is not of the required class"},
   {RCC_ADDRESS_IN_USE, ANY_OPERATION, 409, "IP address is already used by another node or subnet"},
   {RCC_OBJECT_LOOP, ANY_OPERATION, 409, "Requested change would create a loop in the object tree"},
   {RCC_SUBNET_OVERLAP, ANY_OPERATION, 409, "Subnet overlaps with existing one"},
   {RCC_INVALID_TIME_ZONE, ANY_OPERATION, 400, "Invalid or unresolvable time zone"},
};

// Counts an object as gone from the start of its deletion, so requests cannot work on one that is
// being taken down.
bool IsGone(const NetObj &object)
{
   return object.isDeleteInitiated() || object.isDeleted();
}
}

void AuditRefusedModification(Context *context, const NetObj &object)
{
   context->writeAuditLog(L"OBJECTS", false, object.getId(), L"Access denied on modification of object %ls [%u]", object.getName(),
                          object.getId());
}

// Either mask is enough: the second check runs only when the first fails. The status is set on
// each path, 200 with the object, so callers can return it directly when they get null.
std::shared_ptr<NetObj> GetObjectById(Context *context, uint32_t objectId, uint64_t rights, uint64_t alternativeRights,
                                      int *status)
{
   if (objectId == 0)
   {
      *status = 400;
      return nullptr;
   }
   std::shared_ptr<NetObj> object = FindObjectById(objectId);
   if ((object == nullptr) || IsGone(*object))
   {
      *status = 404;
      return nullptr;
   }
   uint32_t userId = context->getUserId();
   if (!object->checkAccessRights(userId, rights) && !object->checkAccessRights(userId, alternativeRights))
   {
      // Only the first mask is tested. A refused change leaves an audit record, while a refused
      // read is just answered 403.
      if ((rights & OBJECT_ACCESS_MODIFY) != 0)
         AuditRefusedModification(context, *object);
      *status = 403;
      return nullptr;
   }
   *status = 200;
   return object;
}

std::shared_ptr<NetObj> GetObjectForRequest(Context *context, uint64_t rights, uint64_t alternativeRights, int *status)
{
   return GetObjectById(context, context->getPlaceholderValueAsUInt32(L"object-id", 0), rights, alternativeRights, status);
}

json_t *ChangedObjectJson(NetObj &object, uint32_t userId)
{
   json_t *json = ObjectJsonForUser(object, userId, NODE_JSON_SECRETS);
   AddEffectiveRights(json, object, userId);
   return json;
}

// Used for both the old and the new value of an audit record, so that secrets stay out of the log.
json_t *ObjectAuditJson(NetObj &object)
{
   return ObjectJsonWithoutSecrets(object, OBJECT_JSON_SYSTEM_ATTRIBUTES);
}

// Call it after the change, as the new value is taken from the object here. It releases oldValue,
// which the caller must not use or release afterwards.
void AuditObjectChange(Context *context, NetObj &object, json_t *oldValue, const wchar_t *auditText)
{
   json_t *newValue = ObjectAuditJson(object);
   context->writeAuditLogWithValues(L"OBJECTS", true, object.getId(), oldValue, newValue, auditText, object.getName(), object.getId());
   json_decref(oldValue);
   json_decref(newValue);
}

// Hands the flag back unchanged, so callers set the reason and return the outcome in one
// expression.
static bool SetReasonUnlessStored(Context *context, bool stored)
{
   if (!stored)
      context->setErrorResponse("Database failure");
   return stored;
}

bool StoreObjectChange(Context *context, const std::shared_ptr<NetObj> &object, std::initializer_list<std::shared_ptr<NetObj>> others)
{
   return SetReasonUnlessStored(context, SaveObjectWithRelativesNow(object, others));
}

bool StoreObjectTreeChange(Context *context, const std::shared_ptr<NetObj> &object)
{
   return SetReasonUnlessStored(context, SaveObjectTreeNow(object));
}

// The order is fixed: check references, take the old value, modify, audit, save. A 503 therefore
// comes after the change was applied in memory and audited.
int ApplyJsonPatch(Context *context, const std::shared_ptr<NetObj> &changed, const char *group, const wchar_t *auditText)
{
   NetObj &object = *changed;
   json_t *body = RequireObjectDocument(context, "ApplyJsonPatch");
   if (body == nullptr)
      return 400;
   json_t *change = body;
   if (group != nullptr)
   {
      change = json_object();
      // The set adds its own reference to body, and the other branch adds one explicitly. Either
      // way this function owns exactly one reference to change, and the single json_decref on each
      // path balances it.
      json_object_set(change, group, body);
   }
   else
   {
      json_incref(change);
   }

   // Runs before the object is touched; a nonzero result is the status to answer, and 0 means the
   // patch may go on.
   int refused = RefuseUnusableObjectReferences(context, object, change, OBJECT_ACCESS_MODIFY);
   if (refused != 0)
   {
      json_decref(change);
      return refused;
   }
   // Must be taken before modifyFromJSON, or the audit record would show the new values as the old
   // ones.
   json_t *oldValue = ObjectAuditJson(object);
   uint32_t rcc = object.modifyFromJSON(change, context);
   json_decref(change);
   if (rcc != RCC_SUCCESS)
   {
      // On this path no audit record takes over the old value, so it is released here; on success
      // AuditObjectChange does that.
      json_decref(oldValue);
      ovlog_debug_tag(DEBUG_TAG, 6, L"ApplyJsonPatch: modifyFromJSON failed for object %ls [%u] (group=%hs) with RCC %u", object.getName(),
                      object.getId(), (group != nullptr) ? group : "(top-level)", rcc);
      return AnswerResult(context, s_patchAnswers, ANY_OPERATION, rcc, "Invalid property values in request", 400);
   }
   AuditObjectChange(context, object, oldValue, auditText);
   if (!StoreObjectChange(context, changed))
      return 503;
   // Built after the save from the object itself, so the client sees the values as the object
   // holds them, not an echo of its patch.
   return AnswerWithDocument(context, ChangedObjectJson(object, context->getUserId()), 200);
}
