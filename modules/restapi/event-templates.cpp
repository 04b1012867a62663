// Event templates: listed and read by holders of any event configuration
// right, created, changed and deleted by holders of the right to edit them.
// Codes up to 99999 belong to the system's own events, which stay.
#include "event-pipeline.h"
#include "event-pipeline-results.h"
#include "object-reads.h"
#include "result-answers.h"

#include <ovcore-events-templates.h>
#include <ovcore-security-system-rights.h>

#include <ovrcc.h>

namespace
{
// The two reading handlers pass this as one mask; the three handlers that change templates check
// SYSTEM_ACCESS_EDIT_EVENT_DB alone.
constexpr uint64_t EVENT_CONFIGURATION_READERS = SYSTEM_ACCESS_VIEW_EVENT_DB | SYSTEM_ACCESS_EDIT_EVENT_DB | SYSTEM_ACCESS_EPP;
// The limit is inclusive and is applied to deletion alone: an update of a lower code goes on to
// ModifyEventTemplateFromJson.
constexpr uint32_t LAST_SYSTEM_EVENT_CODE = 99999;

// ":event-code", decimal or hexadecimal after "0x"; 0 when it reads as no
// code, with the answer already given.
uint32_t EventCodeForRequest(Context *context)
{
   // Zero serves both as the fallback and as the failure mark, so no template can be addressed by
   // code 0. Callers return 400 on it without setting an error text of their own.
   uint32_t code = context->getPlaceholderValueAsUInt32(L"event-code", 0);
   if (code == 0)
      context->setErrorResponse("Invalid event code");
   return code;
}
} // namespace

int H_EventTemplateList(Context *context)
{
   if (!context->checkSystemAccessRights(EVENT_CONFIGURATION_READERS))
      return 403;
   return AnswerWithDocument(context, GetEventTemplatesAsJson(), 200);
}

int H_EventTemplateDetails(Context *context)
{
   if (!context->checkSystemAccessRights(EVENT_CONFIGURATION_READERS))
      return 403;
   uint32_t code = EventCodeForRequest(context);
   if (code == 0)
      return 400;
   std::shared_ptr<EventTemplate> eventTemplate = FindEventTemplateByCode(code);
   // A readable code without a template gives a bare 404; an unreadable one has already ended in
   // 400 with a text.
   return (eventTemplate != nullptr) ? AnswerWithDocument(context, eventTemplate->toJson(), 200) : 404;
}

int H_EventTemplateCreate(Context *context)
{
   if (!context->checkSystemAccessRights(SYSTEM_ACCESS_EDIT_EVENT_DB))
      return 403;
   json_t *request = RequireRequestDocument(context, "H_EventTemplateCreate");
   if (request == nullptr)
      return 400;
   json_t *created = nullptr;
   uint32_t rcc = CreateEventTemplateFromJson(request, &created);
   if (rcc != RCC_SUCCESS)
      return AnswerPipelineResult(context, TEMPLATE_OPERATION, rcc);
   // The code is taken from the created document, not from the request. Logging comes before the
   // answer because the document is handed to AnswerWithDocument there and is not used afterwards.
   context->writeAuditLog(L"SYSCFG", true, 0, L"Event template %u created",
                          static_cast<uint32_t>(json_integer_value(json_object_get(created, "code"))));
   return AnswerWithDocument(context, created, 201);
}

int H_EventTemplateUpdate(Context *context)
{
   if (!context->checkSystemAccessRights(SYSTEM_ACCESS_EDIT_EVENT_DB))
      return 403;
   uint32_t code = EventCodeForRequest(context);
   if (code == 0)
      return 400;
   json_t *request = RequireRequestDocument(context, "H_EventTemplateUpdate");
   if (request == nullptr)
      return 400;
   json_t *oldValue = nullptr, *newValue = nullptr;
   // On success the call fills both documents, the template before and after the change, and the
   // audit log needs the two together.
   uint32_t rcc = ModifyEventTemplateFromJson(code, request, &oldValue, &newValue);
   if (rcc != RCC_SUCCESS)
      return AnswerPipelineResult(context, TEMPLATE_OPERATION, rcc);
   context->writeAuditLogWithValues(L"SYSCFG", true, 0, oldValue, newValue, L"Event template %u updated", code);
   // The old value goes no further than the log, so it is released here; the new value goes on as
   // the answer.
   json_decref(oldValue);
   return AnswerWithDocument(context, newValue, 200);
}

int H_EventTemplateDelete(Context *context)
{
   if (!context->checkSystemAccessRights(SYSTEM_ACCESS_EDIT_EVENT_DB))
      return 403;
   uint32_t code = EventCodeForRequest(context);
   if (code == 0)
      return 400;
   // The test comes before the call, so 99999 is refused with 400 while 100000 reaches
   // DeleteEventTemplate.
   if (code <= LAST_SYSTEM_EVENT_CODE)
   {
      context->setErrorResponse("Cannot delete system event template");
      return 400;
   }
   uint32_t rcc = DeleteEventTemplate(code);
   if (rcc != RCC_SUCCESS)
      return AnswerPipelineResult(context, TEMPLATE_OPERATION, rcc);
   context->writeAuditLog(L"SYSCFG", true, 0, L"Event template %u deleted", code);
   return 204;
}
