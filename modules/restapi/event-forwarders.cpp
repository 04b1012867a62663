// Event forwarders: listed, read, created, changed, deleted and renamed, and
// the drivers they can use. Every change of the forwarder set is told to
// client sessions. The registry reports each change's result, so a change
// it refused is answered and audited as refused, never as done.
#include "event-pipeline.h"
#include "event-pipeline-results.h"
#include "object-reads.h"
#include "request-texts.h"
#include "result-answers.h"

#include <ovcore-events-actions.h>
#include <ovcore-events-forwarders.h>
#include <ovcore-kernel-client-notifications.h>
#include <ovcore-security-system-rights.h>

#include <ovcp-notify-codes.h>
#include <ovrcc.h>

namespace
{
// Names and driver names fit 63 characters, descriptions 255.
constexpr size_t NAME_LENGTH = 63;
constexpr size_t DESCRIPTION_LENGTH = 255;

// ":forwarder-name" cut to a name's length; empty when the route gave none.
String ForwarderName(Context *context)
{
   return String(context->getPlaceholderValue(L"forwarder-name")).left(NAME_LENGTH);
}

// A copy of the member when it is an object (the registry takes it over),
// else of the fallback; an empty object without either.
json_t *ConfigurationOr(json_t *document, json_t *fallback)
{
   json_t *value = json_object_get(document, "configuration");
   if (json_is_object(value))
      return json_deep_copy(value);
   return json_is_object(fallback) ? json_deep_copy(fallback) : json_object();
}

// The registry's result of a change, audited with its text; a change done
// is told to client sessions and answered with the status given.
int AnswerChange(Context *context, uint32_t rcc, int status, const wchar_t *format, const wchar_t *name, const wchar_t *newName = nullptr)
{
   context->writeAuditLog(L"SYSCFG", rcc == RCC_SUCCESS, 0, format, name, newName);
   if (rcc != RCC_SUCCESS)
      return AnswerPipelineResult(context, FORWARDER_OPERATION, rcc);
   NotifyClientSessions(NOTIFY_EVENT_FORWARDERS_CHANGED, 0);
   return status;
}

// The document of a request to change the forwarder it names, which must
// exist; null with the status to answer otherwise.
json_t *GetForwarderChangeRequest(Context *context, const char *handlerName, String *name, int *status)
{
   *status = 403;
   if (!context->checkSystemAccessRights(SYSTEM_ACCESS_SERVER_CONFIG))
      return nullptr;
   *name = ForwarderName(context);
   *status = name->isEmpty() ? 400 : 404;
   if (name->isEmpty() || !IsEventForwarderExists(*name))
      return nullptr;
   *status = 400;
   return RequireRequestDocument(context, handlerName);
}

// The forwarder as it now is, with the status given; without body when it
// is gone meanwhile.
int AnswerForwarder(Context *context, const String &name, int status)
{
   json_t *forwarder = GetEventForwarderByName(name, true);
   return (forwarder != nullptr) ? AnswerWithDocument(context, forwarder, status) : status;
}
} // namespace

int H_EventForwarderList(Context *context)
{
   if (!context->checkSystemAccessRights(SYSTEM_ACCESS_SERVER_CONFIG))
      return 403;
   return AnswerWithDocument(context, GetEventForwarders(false, true), 200);
}

int H_EventForwarderDetails(Context *context)
{
   if (!context->checkSystemAccessRights(SYSTEM_ACCESS_SERVER_CONFIG))
      return 403;
   String name = ForwarderName(context);
   if (name.isEmpty())
      return 400;
   json_t *forwarder = GetEventForwarderByName(name, true);
   return (forwarder != nullptr) ? AnswerWithDocument(context, forwarder, 200) : 404;
}

int H_EventForwarderCreate(Context *context)
{
   if (!context->checkSystemAccessRights(SYSTEM_ACCESS_SERVER_CONFIG))
      return 403;
   json_t *request = RequireRequestDocument(context, "H_EventForwarderCreate");
   if (request == nullptr)
      return 400;
   if (!json_is_string(json_object_get(request, "name")) || !json_is_string(json_object_get(request, "driverName")))
   {
      context->setErrorResponse("Missing or invalid required fields (name, driverName)");
      return 400;
   }
   String name = GetJsonText(request, "name", String(), NAME_LENGTH);
   String driverName = GetJsonText(request, "driverName", String(), NAME_LENGTH);
   if (name.isEmpty())
   {
      context->setErrorResponse("Event forwarder name cannot be empty");
      return 400;
   }
   if (driverName.isEmpty())
   {
      context->setErrorResponse("Driver name cannot be empty");
      return 400;
   }
   if (IsEventForwarderExists(name))
   {
      context->setErrorResponse("Event forwarder with this name already exists");
      return 409;
   }
   String description = GetJsonText(request, "description", String(), DESCRIPTION_LENGTH);

   uint32_t rcc = CreateEventForwarder(name, description, driverName, ConfigurationOr(request, nullptr));
   int status = AnswerChange(context, rcc, 201, L"Event forwarder \"%ls\" created via REST API", name);
   return (rcc == RCC_SUCCESS) ? AnswerForwarder(context, name, status) : status;
}

int H_EventForwarderUpdate(Context *context)
{
   String name;
   int status;
   json_t *request = GetForwarderChangeRequest(context, "H_EventForwarderUpdate", &name, &status);
   if (request == nullptr)
      return status;
   json_t *current = GetEventForwarderByName(name, true);
   if (current == nullptr)
      return 404;
   String driverName = GetJsonText(request, "driverName", GetJsonText(current, "driverName"), NAME_LENGTH);
   String description = GetJsonText(request, "description", GetJsonText(current, "description"), DESCRIPTION_LENGTH);
   json_t *configuration = ConfigurationOr(request, json_object_get(current, "configuration"));
   json_decref(current);

   uint32_t rcc = UpdateEventForwarder(name, description, driverName, configuration);
   status = AnswerChange(context, rcc, 200, L"Event forwarder \"%ls\" updated via REST API", name);
   return (rcc == RCC_SUCCESS) ? AnswerForwarder(context, name, status) : status;
}

int H_EventForwarderDelete(Context *context)
{
   if (!context->checkSystemAccessRights(SYSTEM_ACCESS_SERVER_CONFIG))
      return 403;
   String name = ForwarderName(context);
   if (name.isEmpty())
      return 400;
   if (CheckForwarderIsUsedInAction(name))
   {
      context->setErrorResponse("Event forwarder is used in server actions");
      return 409;
   }
   if (!IsEventForwarderExists(name))
      return 404;
   return AnswerChange(context, DeleteEventForwarder(name), 204, L"Event forwarder \"%ls\" deleted via REST API", name);
}

int H_EventForwarderRename(Context *context)
{
   String name;
   int status;
   json_t *request = GetForwarderChangeRequest(context, "H_EventForwarderRename", &name, &status);
   if (request == nullptr)
      return status;
   if (!json_is_string(json_object_get(request, "newName")))
   {
      context->setErrorResponse("Missing or invalid required field (newName)");
      return 400;
   }
   String newName = GetJsonText(request, "newName", String(), NAME_LENGTH);
   if (newName.isEmpty())
   {
      context->setErrorResponse("New event forwarder name cannot be empty");
      return 400;
   }
   if (IsEventForwarderExists(newName))
   {
      context->setErrorResponse("Event forwarder with this name already exists");
      return 409;
   }
   return AnswerChange(context, RenameEventForwarder(name, newName), 200, L"Event forwarder \"%ls\" renamed to \"%ls\" via REST API", name,
                       newName);
}

int H_EventForwarderDriverList(Context *context)
{
   if (!context->checkSystemAccessRights(SYSTEM_ACCESS_SERVER_CONFIG))
      return 403;
   return AnswerWithDocument(context, GetEventForwarderDriversAsJson(), 200);
}
