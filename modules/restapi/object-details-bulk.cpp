// Many objects at once by identifier, for clients that keep a copy of the
// objects they show: "since" leaves out objects not changed since the
// client's last read, and a map or dashboard given as delegate lends a
// partial view of the objects it shows to users who may not read them.
#include "object-reads.h"
#include "object-forms.h"

#include <ovcore-classes-delegate.h>
#include <ovcore-objects-lookup.h>
#include <ovtext.h>

#include <unordered_set>
#include <vector>

namespace
{
constexpr size_t BULK_DETAILS_MAX_OBJECTS = 500;
constexpr int64_t BULK_DETAILS_MAX_SINCE = 2147483647;

struct BulkDetailsAnswer
{
   json_t *objects = json_array();
   json_t *notFound = json_array();
   json_t *denied = json_array();
};

// Repeated identifiers are kept once, at their first place. False when an
// element is not an integer of 1 to 4294967295.
bool ReadBulkObjectIds(json_t *ids, std::vector<uint32_t> *objectIds)
{
   std::unordered_set<uint32_t> seen;
   size_t index;
   json_t *element;
   json_array_foreach(ids, index, element)
   {
      if (!json_is_integer(element) || (json_integer_value(element) < 1) || (json_integer_value(element) > UINT32_MAX))
         return false;
      uint32_t id = static_cast<uint32_t>(json_integer_value(element));
      if (seen.insert(id).second)
         objectIds->push_back(id);
   }
   return true;
}

// -1 for anything that is no time.
int64_t ReadSinceTimestamp(json_t *since)
{
   if ((since == nullptr) || json_is_null(since))
      return 0;
   if (json_is_string(since))
      return ParseTimestamp(json_string_value(since), -1);
   if (json_is_integer(since))
      return json_integer_value(since);
   return -1;
}

void AddBulkObject(BulkDetailsAnswer *answer, uint32_t objectId, const DelegateObject *delegate, uint32_t userId, int64_t since)
{
   std::shared_ptr<NetObj> object = FindObjectById(objectId);
   if ((object == nullptr) || object->isUnpublished() || object->isDeleted())
   {
      json_array_append_new(answer->notFound, json_integer(objectId));
      return;
   }
   uint64_t rights = object->getUserRights(userId);
   bool current = object->getLastModified() >= since;
   if (rights & OBJECT_ACCESS_READ)
   {
      if (current)
         json_array_append_new(answer->objects, ObjectFullJson(*object, rights));
   }
   else if ((delegate != nullptr) && (rights & OBJECT_ACCESS_DELEGATED_READ) && delegate->isObjectShown(objectId))
   {
      if (current)
         json_array_append_new(answer->objects, PartialObjectDetails(*object, rights));
   }
   else
   {
      json_array_append_new(answer->denied, json_integer(objectId));
   }
}
} // namespace

int H_ObjectDetailsBulk(Context *context)
{
   json_t *request = GetRequestDocumentOrLog(context, L"H_ObjectDetailsBulk");
   if (request == nullptr)
      return 400;

   json_t *ids = json_object_get(request, "ids");
   if (!json_is_array(ids))
   {
      context->setErrorResponse("Missing or invalid \"ids\" array");
      return 400;
   }
   if (json_array_size(ids) > BULK_DETAILS_MAX_OBJECTS)
   {
      char reason[64];
      snprintf(reason, sizeof(reason), "Too many object IDs (maximum is %d)", static_cast<int>(BULK_DETAILS_MAX_OBJECTS));
      context->setErrorResponse(reason);
      return 400;
   }
   std::vector<uint32_t> objectIds;
   if (!ReadBulkObjectIds(ids, &objectIds))
   {
      context->setErrorResponse("Object IDs must be positive integers");
      return 400;
   }

   int64_t since = ReadSinceTimestamp(json_object_get(request, "since"));
   if ((since < 0) || (since > BULK_DETAILS_MAX_SINCE))
   {
      context->setErrorResponse("Invalid \"since\" timestamp");
      return 400;
   }

   uint32_t userId = context->getUserId();
   std::shared_ptr<NetObj> delegateObject;
   json_t *delegate = json_object_get(request, "delegate");
   if ((delegate != nullptr) && !json_is_null(delegate))
   {
      if (!json_is_integer(delegate) || (json_integer_value(delegate) < 0) || (json_integer_value(delegate) > UINT32_MAX))
      {
         context->setErrorResponse("Delegate object ID must be a positive integer");
         return 400;
      }
      uint32_t delegateId = static_cast<uint32_t>(json_integer_value(delegate));
      if (delegateId != 0)
      {
         delegateObject = FindObjectById(delegateId);
         if (delegateObject == nullptr)
         {
            context->setErrorResponse("Delegate object not found");
            return 404;
         }
         if (delegateObject->getAsDelegate() == nullptr)
         {
            context->setErrorResponse("Delegate object must be a network map or dashboard");
            return 400;
         }
         if (!delegateObject->checkAccessRights(userId, OBJECT_ACCESS_READ))
         {
            context->writeAuditLog(L"OBJECTS", false, delegateId, L"Access denied on reading map related objects");
            return 403;
         }
      }
   }

   time_t startTime = time(nullptr);
   BulkDetailsAnswer answer;
   const DelegateObject *delegateView = (delegateObject != nullptr) ? delegateObject->getAsDelegate() : nullptr;
   for (uint32_t objectId : objectIds)
      AddBulkObject(&answer, objectId, delegateView, userId, since);

   json_t *response = json_object();
   json_object_set_new(response, "objects", answer.objects);
   json_object_set_new(response, "notFound", answer.notFound);
   json_object_set_new(response, "denied", answer.denied);
   json_object_set_new(response, "timestamp", json_string(FormatISO8601Timestamp(startTime).c_str()));
   context->setJsonResponse(response);
   json_decref(response);
   return 200;
}
