// AI operators for those who manage them: the list, one operator, its
// creation, change, deletion and reset, and the history of its standing
// instructions. Every route asks for the right to manage AI operators.
#include "ai-operators-internal.h"
#include "ai-operators.h"
#include "result-answers.h"

#include <ovcore-ai-operators.h>

#include <ovrcc.h>

namespace
{
int AnswerOperatorNotFound(Context *context)
{
   context->setErrorResponse("AI operator instance not found");
   return 404;
}

// The document of a create or change, or null after the 400 answer.
json_t *GetOperatorRequest(Context *context)
{
   json_t *request = context->getRequestDocument();
   if (request == nullptr)
      context->setErrorResponse("Request body is required");
   return request;
}

// A new owner is its own record: who may run the operator's work matters
// beyond the change.
void AuditOwnerChange(Context *context, uint32_t id, json_t *request)
{
   if (json_object_get(request, "ownerUserId") != nullptr)
      context->writeAuditLog(L"SYSCFG", true, 0, L"AI operator instance [%u] owner set to user [%u]", id,
                             static_cast<uint32_t>(GetJsonInteger(request, "ownerUserId")));
}
// A change of the addressed operator answered without body. The texts of
// the refusal and of the success take the operator's id.
int ChangeOperator(Context *context, const wchar_t *refusal, uint32_t (*change)(uint32_t), const wchar_t *done)
{
   uint32_t id = GetOperatorId(context);
   if (!HoldsAIOperatorRight(context))
      return RefuseAIOperatorChange(context, String::format(refusal, id));
   uint32_t rcc = change(id);
   if (rcc != RCC_SUCCESS)
      return AIOperatorErrorResponse(context, rcc);
   context->writeAuditLog(L"SYSCFG", true, 0, done, id);
   return 204;
}
} // namespace

int H_AIOperatorList(Context *context)
{
   if (!HoldsAIOperatorRight(context))
      return 403;
   return AnswerWithDocument(context, GetAIOperatorInstancesAsJson(), 200);
}

int H_AIOperatorCreate(Context *context)
{
   if (!HoldsAIOperatorRight(context))
      return RefuseAIOperatorChange(context, L"Access denied on changing AI operator instance");
   json_t *request = GetOperatorRequest(context);
   if (request == nullptr)
      return 400;
   uint32_t id = 0;
   uint32_t rcc = CreateAIOperatorInstance(request, context->getUserId(), &id);
   if (rcc != RCC_SUCCESS)
      return AIOperatorErrorResponse(context, rcc);
   context->writeAuditLog(L"SYSCFG", true, 0, L"AI operator instance [%u] created", id);
   AuditOwnerChange(context, id, request);
   json_t *created = GetAIOperatorInstanceAsJson(id);
   return (created != nullptr) ? AnswerWithDocument(context, created, 201) : 201;
}

int H_AIOperatorDetails(Context *context)
{
   if (!HoldsAIOperatorRight(context))
      return 403;
   json_t *instance = GetAIOperatorInstanceAsJson(GetOperatorId(context));
   return (instance != nullptr) ? AnswerWithDocument(context, instance, 200) : AnswerOperatorNotFound(context);
}

int H_AIOperatorUpdate(Context *context)
{
   if (!HoldsAIOperatorRight(context))
      return RefuseAIOperatorChange(context, L"Access denied on changing AI operator instance");
   json_t *request = GetOperatorRequest(context);
   if (request == nullptr)
      return 400;
   uint32_t id = GetOperatorId(context);
   uint32_t rcc = ModifyAIOperatorInstance(id, request, context->getUserId());
   if (rcc != RCC_SUCCESS)
      return AIOperatorErrorResponse(context, rcc);
   context->writeAuditLog(L"SYSCFG", true, 0, L"AI operator instance [%u] modified", id);
   AuditOwnerChange(context, id, request);
   json_t *instance = GetAIOperatorInstanceAsJson(id);
   return (instance != nullptr) ? AnswerWithDocument(context, instance, 200) : AnswerOperatorNotFound(context);
}

int H_AIOperatorDelete(Context *context)
{
   return ChangeOperator(context, L"Access denied on deleting AI operator instance [%u]", DeleteAIOperatorInstance,
                         L"AI operator instance [%u] deleted");
}

int H_AIOperatorResetMemento(Context *context)
{
   return ChangeOperator(context, L"Access denied on resetting AI operator instance [%u]", ResetAIOperatorInstanceMemento,
                         L"AI operator instance [%u] accumulated state reset");
}

int H_AIOperatorInstructionsHistory(Context *context)
{
   if (!HoldsAIOperatorRight(context))
      return 403;
   json_t *history = GetAIOperatorInstructionsHistoryAsJson(GetOperatorId(context));
   return (history != nullptr) ? AnswerWithDocument(context, history, 200) : AnswerOperatorNotFound(context);
}
