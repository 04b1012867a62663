// Events posted by web clients: the source object named by the request or
// found by the client's address, the code given or found by event name, an
// origin timestamp, tags and named parameters, posted with origin CLIENT to
// the event queue. A request refused on the way posts nothing.
#include "event-pipeline.h"
#include "result-answers.h"

#include <ovcore-events-builder.h>
#include <ovcore-events-templates.h>
#include <ovcore-objects-lookup-address.h>
#include <ovcore-objects-lookup.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects.h>

#include <ovinetaddr.h>
#include <ovtext.h>


namespace
{
constexpr int64_t LARGEST_OBJECT_ID = UINT32_MAX;
constexpr int64_t LARGEST_EVENT_CODE = UINT32_MAX;
constexpr int64_t LARGEST_ORIGIN_TIMESTAMP = INT32_MAX;

// The object the event comes from: the one "objectId" names, else the
// server's own node for a client on this host, else the node that owns the
// client's address. Null, with the answer given, when there is none.
std::shared_ptr<NetObj> FindEventSource(Context *context, json_t *request, int *status)
{
   *status = 400;
   if (json_object_get(request, "objectId") != nullptr)
   {
      int64_t objectId = GetJsonInteger(request, "objectId");
      if ((objectId < 1) || (objectId > LARGEST_OBJECT_ID))
      {
         context->setErrorResponse("Invalid object identifier");
         return nullptr;
      }
      std::shared_ptr<NetObj> object = FindObjectById(static_cast<uint32_t>(objectId));
      if (object == nullptr)
      {
         *status = 404;
         context->setErrorResponse("Source object not found");
      }
      return object;
   }
   // The context keeps the peer address as the workstation text of audit records.
   InetAddress address = InetAddress::parse(context->getWorkstation());
   std::shared_ptr<NetObj> object = address.isLoopback() ? FindObjectById(g_dwMgmtNode) : FindNodeByIP(0, address);
   if (object == nullptr)
      context->setErrorResponse("Cannot find source object by client address");
   return object;
}

// Each reader below answers null when the request's member can be taken,
// else the reason the request is refused with.

const char *ReadEventCode(json_t *request, uint32_t *code)
{
   if (json_object_get(request, "eventCode") != nullptr)
   {
      int64_t value = GetJsonInteger(request, "eventCode");
      if ((value < 1) || (value > LARGEST_EVENT_CODE))
         return "Invalid event code or name";
      *code = static_cast<uint32_t>(value);
      return nullptr;
   }
   json_t *name = json_object_get(request, "eventName");
   if ((name != nullptr) && !json_is_null(name) && !json_is_string(name))
      return "Invalid event name";
   String text = String(json_string_value(name)).left(MAX_EVENT_NAME - 1);
   *code = text.isEmpty() ? 0 : EventCodeFromName(text, 0);
   return (*code != 0) ? nullptr : "Invalid event code or name";
}

const char *ReadOriginTimestamp(json_t *request, int64_t *timestamp)
{
   json_t *value = json_object_get(request, "originTimestamp");
   *timestamp = 0;
   if ((value == nullptr) || json_is_null(value))
      return nullptr;
   if (json_is_string(value))
      *timestamp = ParseTimestamp(json_string_value(value), 0);
   else if (json_is_integer(value))
      *timestamp = json_integer_value(value);
   return ((*timestamp >= 1) && (*timestamp <= LARGEST_ORIGIN_TIMESTAMP)) ? nullptr : "Invalid origin timestamp";
}

const char *AddTags(json_t *request, EventBuilder *builder)
{
   json_t *tags = json_object_get(request, "tags");
   if ((tags == nullptr) || json_is_null(tags))
      return nullptr;
   if (!json_is_array(tags))
      return "Tags should be provided as array of strings";
   size_t index;
   json_t *tag;
   json_array_foreach(tags, index, tag)
   {
      if (!json_is_string(tag))
         return "Tags should be provided as array of strings";
      String text = String(json_string_value(tag)).trimmed();
      if (!text.isEmpty())
         builder->tag(text);
   }
   return nullptr;
}

// One element of "parameters", at its position counted from 1.
const char *AddParameter(json_t *element, size_t position, EventBuilder *builder)
{
   json_t *name = json_object_get(element, "name");
   json_t *value = json_object_get(element, "value");
   if (!json_is_object(element) || (value == nullptr) || ((name != nullptr) && !json_is_string(name)))
      return "Invalid event parameter";
   String parameterName =
       (name != nullptr) ? String(json_string_value(name)) : String::format(L"parameter%u", static_cast<unsigned>(position));
   if (json_is_integer(value))
      builder->param(parameterName, static_cast<int64_t>(json_integer_value(value)));
   else if (json_is_real(value))
      builder->param(parameterName, String::toString(json_real_value(value)).cstr());
   else if (json_is_string(value))
      builder->param(parameterName, String(json_string_value(value)).cstr());
   else
      return "Event parameter value should be string or number";
   return nullptr;
}

const char *AddParameters(json_t *request, EventBuilder *builder)
{
   json_t *parameters = json_object_get(request, "parameters");
   if ((parameters == nullptr) || json_is_null(parameters))
      return nullptr;
   if (!json_is_array(parameters))
      return "Parameters should be provided as array of objects";
   size_t index;
   json_t *element;
   json_array_foreach(parameters, index, element)
   {
      const char *refusal = AddParameter(element, index + 1, builder);
      if (refusal != nullptr)
         return refusal;
   }
   return nullptr;
}

int Refuse(Context *context, const char *reason)
{
   context->setErrorResponse(reason);
   return 400;
}
} // namespace

int H_PostEvent(Context *context)
{
   json_t *request = context->getRequestDocument();
   if (!json_is_object(request))
      return Refuse(context, "Invalid request document");
   int status;
   std::shared_ptr<NetObj> source = FindEventSource(context, request, &status);
   if (source == nullptr)
      return status;
   if (!source->checkAccessRights(context->getUserId(), OBJECT_ACCESS_SEND_EVENTS))
      return 403;
   uint32_t code;
   const char *refusal = ReadEventCode(request, &code);
   if (refusal != nullptr)
      return Refuse(context, refusal);
   int64_t originTimestamp;
   refusal = ReadOriginTimestamp(request, &originTimestamp);
   if (refusal != nullptr)
      return Refuse(context, refusal);

   EventBuilder builder(code, source->getId());
   builder.origin(EventOrigin::CLIENT).originTimestamp(originTimestamp);
   refusal = AddTags(request, &builder);
   if (refusal == nullptr)
      refusal = AddParameters(request, &builder);
   if (refusal != nullptr)
      return Refuse(context, refusal);
   uint64_t eventId = 0;
   if (!builder.eventIdOutput(&eventId).post())
      return Refuse(context, "Invalid event code");
   return AnswerWithDocument(context, json_pack("{s:I}", "eventId", static_cast<json_int_t>(eventId)), 201);
}
