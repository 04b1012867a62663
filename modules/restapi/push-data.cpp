// Values that clients push into items of origin "push". The whole request
// is checked before the first value is applied, so a request with a bad
// element changes nothing; the values then take the road polled values
// take. While the database writers drop new values the request is refused
// whole, so that a 204 always means the values were queued.
#include "datacoll.h"

#include <ovcore-datacoll-item.h>
#include <ovcore-datacoll-target.h>
#include <ovcore-datacoll-writer.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-lookup.h>

#include <ovlog.h>
#include <ovthread.h>
#include <ovtime.h>
#include <ovunicode-string.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#define DEBUG_TAG L"restapi"

namespace
{
// In characters: names are looked up by, and values stored as, texts no
// longer than these.
constexpr size_t OBJECT_NAME_LENGTH = 63;
constexpr size_t DCI_NAME_LENGTH = 1023;
constexpr size_t VALUE_LENGTH = 255;
constexpr int64_t MAX_TIMESTAMP = 2147483647;

struct PushDataElement
{
   std::shared_ptr<NetObj> target;
   std::shared_ptr<DCObject> dci;
   std::wstring value;
   int64_t timestamp; // ms; 0 takes the time the value is applied
};

// Why an element was refused, and the status that tells it.
struct PushDataError
{
   int status;
   const char *reason;
};

constexpr PushDataError ACCEPTED{0, nullptr};

int SendPushDataError(Context *context, const PushDataError &error, size_t index)
{
   json_t *body = json_object();
   json_object_set_new(body, "reason", json_string(error.reason));
   json_object_set_new(body, "index", json_integer(static_cast<json_int_t>(index)));
   context->setJsonResponse(body);
   json_decref(body);
   return error.status;
}

// A non-empty JSON string, cut to maxLength characters; false for anything else.
bool NameValue(json_t *value, size_t maxLength, std::wstring *name)
{
   if (!json_is_string(value))
      return false;
   *name = UTF8ToWide(json_string_value(value));
   if (name->size() > maxLength)
      name->resize(maxLength);
   return !name->empty();
}

PushDataError FindTarget(Context *context, json_t *element, std::shared_ptr<NetObj> *target)
{
   json_t *objectId = json_object_get(element, "objectId");
   if (json_is_integer(objectId))
   {
      uint32_t id = JsonIdentifier(objectId);
      if (id == 0)
         return {400, "Invalid object identifier"};
      *target = FindObjectById(id);
      if (*target == nullptr)
         return {404, "Target object not found"};
      if (!(*target)->isDataCollectionTarget())
         return {400, "Target object is not a data collection target"};
   }
   else
   {
      json_t *objectName = json_object_get(element, "objectName");
      if (objectName == nullptr)
         return {400, "Integer objectId or string objectName must be provided"};
      std::wstring name;
      if (!NameValue(objectName, OBJECT_NAME_LENGTH, &name))
         return {400, "Invalid object name"};
      *target = FindDataCollectionTargetByName(name.c_str());
      if (*target == nullptr)
         return {404, "Target object not found"};
   }
   if (!(*target)->checkAccessRights(context->getUserId(), OBJECT_ACCESS_PUSH_DATA))
      return {403, "Access denied"};
   return ACCEPTED;
}

// A name no item has yet may be one that a push prototype's instance
// discovery makes an item for.
std::shared_ptr<DCObject> FindOrCreateDciByName(DataCollectionTarget &target, const std::wstring &name, uint32_t userId)
{
   std::shared_ptr<DCObject> dci = target.getDCObjectByName(name.c_str(), userId);
   if (dci != nullptr)
      return dci;
   ovlog_debug_tag(DEBUG_TAG, 5, L"H_PushData: DCI \"%ls\" not found on object %ls [%u], trying to create one using instance discovery",
                   name.c_str(), target.getName(), target.getId());
   return target.createPushDciInstance(name.c_str());
}

PushDataError FindDci(Context *context, json_t *element, DataCollectionTarget &target, std::shared_ptr<DCObject> *dci)
{
   json_t *dciId = json_object_get(element, "dciId");
   if (json_is_integer(dciId))
   {
      uint32_t id = JsonIdentifier(dciId);
      if (id == 0)
         return {400, "Invalid DCI identifier"};
      *dci = target.getDCObjectById(id, context->getUserId(), true);
   }
   else
   {
      json_t *dciName = json_object_get(element, "dciName");
      if (dciName == nullptr)
         return {400, "Integer dciId or string dciName must be provided"};
      std::wstring name;
      if (!NameValue(dciName, DCI_NAME_LENGTH, &name))
         return {400, "Invalid DCI name"};
      *dci = FindOrCreateDciByName(target, name, context->getUserId());
   }
   if (*dci == nullptr)
      return {404, "DCI not found"};
   if ((*dci)->getType() != DCO_TYPE_ITEM)
      return {400, "Data can be pushed only to single value DCIs"};
   if ((*dci)->getOrigin() != DCI_ORIGIN_PUSH)
      return {400, "DCI is not configured for data push"};
   return ACCEPTED;
}

// Seconds as an integer or a time text, held in ms; absent or null is 0.
PushDataError ReadTimestamp(json_t *element, int64_t *timestamp)
{
   *timestamp = 0;
   json_t *value = json_object_get(element, "timestamp");
   if ((value == nullptr) || json_is_null(value))
      return ACCEPTED;
   int64_t seconds = 0;
   if (json_is_integer(value))
      seconds = json_integer_value(value);
   else if (json_is_string(value))
      seconds = ParseTimestamp(json_string_value(value), 0);
   if ((seconds < 1) || (seconds > MAX_TIMESTAMP))
      return {400, "Invalid timestamp"};
   *timestamp = seconds * 1000;
   return ACCEPTED;
}

PushDataError ReadValue(json_t *element, std::wstring *text)
{
   json_t *value = json_object_get(element, "value");
   if (json_is_string(value))
   {
      *text = UTF8ToWide(json_string_value(value));
   }
   else if (json_is_integer(value))
   {
      *text = std::to_wstring(json_integer_value(value));
   }
   else if (json_is_real(value))
   {
      char number[32];
      snprintf(number, sizeof(number), "%.15g", json_real_value(value));
      *text = UTF8ToWide(number);
   }
   else
   {
      return {400, "Value must be a string or a number"};
   }
   if (text->size() > VALUE_LENGTH)
      text->resize(VALUE_LENGTH);
   return ACCEPTED;
}

PushDataError ReadElement(Context *context, json_t *element, PushDataElement *result)
{
   if (!json_is_object(element))
      return {400, "Push element must be a JSON object"};
   PushDataError error = FindTarget(context, element, &result->target);
   if (error.status == 0)
      error = FindDci(context, element, static_cast<DataCollectionTarget &>(*result->target), &result->dci);
   if (error.status == 0)
      error = ReadTimestamp(element, &result->timestamp);
   if (error.status == 0)
      error = ReadValue(element, &result->value);
   return error;
}

// The core passes over a value whose time equals the item's last one, so
// a value without a time of its own never takes that time.
void ApplyElement(const PushDataElement &element)
{
   int64_t timestamp = element.timestamp;
   if (timestamp == 0)
   {
      timestamp = GetCurrentTimeMs();
      while (timestamp == element.dci->getLastValueTimestamp())
      {
         ThreadSleepMs(1);
         timestamp = GetCurrentTimeMs();
      }
   }
   static_cast<DataCollectionTarget &>(*element.target)
       .processNewDCValue(element.dci, Timestamp::fromMilliseconds(timestamp), element.value.c_str(), nullptr, true);
   element.dci->raiseLastPollTime(timestamp);
}
} // namespace

int H_PushData(Context *context)
{
   json_t *request = RequireRequestDocument(context, "H_PushData");
   if (request == nullptr)
      return 400;
   if (!json_is_array(request) || (json_array_size(request) == 0))
   {
      context->setErrorResponse("Request body must be a non-empty JSON array");
      return 400;
   }
   // The writers would drop the values now; the client keeps them instead.
   ValueAdmission admission;
   if (!admission.granted())
   {
      context->setErrorResponse("Database writer queue is full");
      return 503;
   }
   std::vector<PushDataElement> elements(json_array_size(request));
   for (size_t index = 0; index < elements.size(); index++)
   {
      PushDataError error = ReadElement(context, json_array_get(request, index), &elements[index]);
      if (error.status != 0)
         return SendPushDataError(context, error, index);
   }
   for (const PushDataElement &element : elements)
      ApplyElement(element);
   return 204;
}
