// Objects made and removed by web clients: creation from the request's JSON
// form and a deletion queued behind every other one, each answered done
// only once it is in the database (503 when the database failed it).
#include "named-object-rights.h"
#include "object-forms.h"
#include "object-operations.h"
#include "object-requests.h"
#include "result-answers.h"

#include <ovcore-classes-roots.h>
#include <ovcore-datacoll-owner.h>
#include <ovcore-nodes-json.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-binding.h>
#include <ovcore-objects-create.h>
#include <ovcore-objects-immediate-save.h>
#include <ovcore-objects-lookup-address.h>
#include <ovcore-sessions.h>

#include <ovlog.h>
#include <ovrcc.h>
#include <ovthreadpool.h>

#include <future>

#define DEBUG_TAG L"restapi"

namespace
{
const ResultAnswer s_creationAnswers[] = {
    {RCC_ACCESS_DENIED, ANY_OPERATION, 403, nullptr},
    {RCC_INVALID_OBJECT_ID, ANY_OPERATION, 404, "Parent, asset or linked object not found"},
    {RCC_INVALID_OBJECT_NAME, ANY_OPERATION, 400, "Object name is required"},
    {RCC_INCOMPATIBLE_OPERATION, ANY_OPERATION, 400, "An object of this class cannot be placed below that parent or described by that asset"},
    {RCC_INVALID_ZONE_ID, ANY_OPERATION, 400, "Zone not found"},
    {RCC_ZONE_UIN_UNAVAILABLE, ANY_OPERATION, 409, "Zone UIN is already in use"},
    {RCC_SUBNET_OVERLAP, ANY_OPERATION, 409, "Subnet overlaps an existing one"},
    {RCC_INVALID_OBJECT_CLASS, ANY_OPERATION, 500, "Object creation failed"},
    {RCC_DB_FAILURE, ANY_OPERATION, 503, "Database failure"},
};

const ResultAnswer s_deletionAnswers[] = {
    {RCC_ACCESS_DENIED, ANY_OPERATION, 403, "Built-in objects cannot be deleted"},
    {RCC_ZONE_NOT_EMPTY, ANY_OPERATION, 409, "Zone is not empty"},
    {RCC_ASSET_IS_LINKED, ANY_OPERATION, 409, "Asset is linked to an object"},
};

// The node that holds the address is named to a user who may read it.
int AnswerAddressInUse(Context *context, json_t *request)
{
   InetAddress address = InetAddress::parse(json_string_value(json_object_get(request, "ipAddress")));
   if (!address.isValid())
      return AnswerFormattedReason(context, 409, L"The new node's address is already in use");
   int32_t zoneUIN = static_cast<int32_t>(json_integer_value(json_object_get(request, "zoneUIN")));
   std::shared_ptr<Node> holder = FindNodeByIP(zoneUIN, address);
   if ((holder != nullptr) && holder->checkAccessRights(context->getUserId(), OBJECT_ACCESS_READ))
      return AnswerFormattedReason(context, 409, L"Address %ls is already in use by node %ls [%u]", address.toString().cstr(),
                                   holder->getName(), holder->getId());
   return AnswerFormattedReason(context, 409, L"Address %ls is already in use", address.toString().cstr());
}

int AnswerCreationFailure(Context *context, json_t *request, uint32_t rcc, json_t *conflicts)
{
   ovlog_debug_tag(DEBUG_TAG, 6, L"H_ObjectCreate: object creation failed with RCC %u", rcc);
   if (conflicts != nullptr)
   {
      json_t *answer = json_object();
      json_object_set_new(answer, "error", json_string("Object creation failed due to conflict"));
      json_object_set_new(answer, "conflictingObjects", conflicts);
      return AnswerWithDocument(context, answer, 409);
   }
   if (rcc == RCC_ADDRESS_IN_USE)
      return AnswerAddressInUse(context, request);
   return AnswerResult(context, s_creationAnswers, ANY_OPERATION, rcc, "Object creation failed", 400);
}

// The class is named before anything else is read, so that a misspelt one
// is not taken for a missing parent.
bool IsKnownClass(json_t *request)
{
   const char *name = json_string_value(json_object_get(request, "class"));
   return (name != nullptr) && (NetObj::getObjectClassByNameA(name) != OBJECT_GENERIC);
}

// The first request decides; a later one finds the option taken.
void DecideItemRemoval(NetObj &object, bool removeItems)
{
   int objectClass = object.getObjectClass();
   if ((objectClass == OBJECT_TEMPLATE) || (objectClass == OBJECT_CLUSTER))
      static_cast<DataCollectionOwner &>(object).decideDeletionRemovesItems(removeItems);
}
// Deletions stay serialized on the client pool; the web worker, which is
// not of that pool, waits until the rows are gone.
bool DeleteBehindOtherDeletions(const std::shared_ptr<NetObj> &object)
{
   auto stored = std::make_shared<std::promise<bool>>();
   std::future<bool> done = stored->get_future();
   ThreadPoolExecuteSerialized(g_clientThreadPool, L"DeleteObject", [object, stored]() { stored->set_value(DeleteObjectNow(object).stored); });
   return done.get();
}
} // namespace

int H_ObjectCreate(Context *context)
{
   json_t *request = RequireRequestObject(context, "H_ObjectCreate");
   if (request == nullptr)
   {
      if (context->getRequestDocument() == nullptr)
         RefuseNonObjectBody(context);
      return 400;
   }
   if (!IsKnownClass(request))
      return AnswerFormattedReason(context, 400, L"Unknown object class %hs", RefusedValueText(json_object_get(request, "class")).c_str());
   int refused = RefuseUnusableReferencesOfNewObject(context, request, OBJECT_ACCESS_MODIFY);
   if (refused != 0)
      return refused;
   std::shared_ptr<NetObj> object;
   json_t *conflicts = nullptr;
   uint32_t rcc = CreateObjectFromJSON(request, context, &object, &conflicts);
   if (rcc != RCC_SUCCESS)
      return AnswerCreationFailure(context, request, rcc, conflicts);
   json_decref(conflicts);
   if (GiveUnboundNodeTheRootsRights(*object) && !StoreObjectChange(context, object))
      return 503;
   context->setResponseHeader(L"Location", String::format(L"/v1/objects/%u", object->getId()).cstr());
   json_t *answer = ObjectJsonForUser(*object, context->getUserId(), NODE_JSON_SECRETS);
   AddEffectiveRights(answer, *object, context->getUserId());
   return AnswerWithDocument(context, answer, 201);
}

int H_ObjectDelete(Context *context)
{
   int status;
   std::shared_ptr<NetObj> object = GetObjectForRequest(context, 0, 0, &status);
   if (object == nullptr)
      return status;
   if (!object->checkAccessRights(context->getUserId(), OBJECT_ACCESS_DELETE))
   {
      context->writeAuditLog(L"OBJECTS", false, object->getId(), L"Access denied on delete object %ls", object->getName());
      return 403;
   }
   uint32_t rcc = ValidateObjectDeletion(*object);
   if (rcc == RCC_ACCESS_DENIED)
      context->writeAuditLog(L"OBJECTS", false, object->getId(), L"Access denied on delete object %ls", object->getName());
   if (rcc != RCC_SUCCESS)
   {
      int answer = AnswerResult(context, s_deletionAnswers, ANY_OPERATION, rcc);
      return (answer == 500) ? 409 : answer;
   }
   DecideItemRemoval(*object, context->getQueryParameterAsBoolean("removeDCI", true));
   context->writeAuditLog(L"OBJECTS", true, object->getId(), L"Object %ls deleted", object->getName());
   if (DeleteBehindOtherDeletions(object))
      return 204;
   context->setErrorResponse("Database failure");
   return 503;
}
