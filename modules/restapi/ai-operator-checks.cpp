// The standing checks of an AI operator for those who manage operators:
// the list, one check, and creating, changing and deleting one as a human
// does, not the model.
#include "ai-operators-internal.h"
#include "ai-operators.h"
#include "result-answers.h"

#include <ovcore-ai-operators.h>

#include <ovrcc.h>

namespace
{
// Names the flag that the create, modify and delete calls take, which would be a bare false at
// each call. All changes made through these routes must pass it.
constexpr bool BY_HUMAN = false;

uint32_t GetCheckId(Context *context)
{
   return context->getPlaceholderValueAsUInt32(L"check-id", 0);
}

// Sets the reason and returns the status in one call, so it can stand as a branch of the
// conditional returns below.
int AnswerCheckNotFound(Context *context)
{
   context->setErrorResponse("Standing check not found");
   return 404;
}

// Shared by create and update. It names only the operator, since a check being created has no id
// yet; deletion builds its own text with both ids.
String RefusedChangeText(uint32_t operatorId)
{
   return String::format(L"Access denied on changing standing check of AI operator instance [%u]", operatorId);
}
} // namespace

int H_AIOperatorCheckList(Context *context)
{
   // Reading without the right gives a plain 403. The changing routes go through
   // RefuseAIOperatorChange instead, which also records the attempt.
   if (!HoldsAIOperatorRight(context))
      return 403;
   json_t *checks = GetAIOperatorChecksAsJson(GetOperatorId(context));
   if (checks == nullptr)
   {
      context->setErrorResponse("AI operator instance not found");
      return 404;
   }
   return AnswerWithDocument(context, checks, 200);
}

int H_AIOperatorCheckCreate(Context *context)
{
   // Read before the right is checked because the text of the refusal needs it.
   uint32_t operatorId = GetOperatorId(context);
   if (!HoldsAIOperatorRight(context))
      return RefuseAIOperatorChange(context, RefusedChangeText(operatorId));
   json_t *request = context->getRequestDocument();
   if (request == nullptr)
   {
      context->setErrorResponse("Request body is required");
      return 400;
   }
   uint32_t checkId = 0;
   // Carries the store's explanation to AIOperatorCheckErrorResponse. For RCC_INVALID_ARGUMENT, an
   // explanation "bad interval" is answered as "Invalid configuration: bad interval"; an empty one
   // leaves just "Invalid configuration".
   std::string errorText;
   uint32_t rcc = CreateAIOperatorCheck(operatorId, request, BY_HUMAN, &checkId, &errorText);
   if (rcc != RCC_SUCCESS)
      return AIOperatorCheckErrorResponse(context, rcc, errorText);
   // Recorded before the check is read back, so the creation is logged even if that read finds
   // nothing.
   context->writeAuditLog(L"SYSCFG", true, 0, L"Standing check [%u] of AI operator instance [%u] created", checkId, operatorId);
   json_t *check = GetAIOperatorCheckAsJson(operatorId, checkId);
   // The check exists by now, so a failed read back still answers 201, only without a document.
   return (check != nullptr) ? AnswerWithDocument(context, check, 201) : 201;
}

int H_AIOperatorCheckDetails(Context *context)
{
   if (!HoldsAIOperatorRight(context))
      return 403;
   json_t *check = GetAIOperatorCheckAsJson(GetOperatorId(context), GetCheckId(context));
   return (check != nullptr) ? AnswerWithDocument(context, check, 200) : AnswerCheckNotFound(context);
}

int H_AIOperatorCheckUpdate(Context *context)
{
   uint32_t operatorId = GetOperatorId(context);
   if (!HoldsAIOperatorRight(context))
      return RefuseAIOperatorChange(context, RefusedChangeText(operatorId));
   json_t *request = context->getRequestDocument();
   if (request == nullptr)
      return 400;
   uint32_t checkId = GetCheckId(context);
   std::string errorText;
   uint32_t rcc = ModifyAIOperatorCheck(operatorId, checkId, request, BY_HUMAN, &errorText);
   if (rcc != RCC_SUCCESS)
      return AIOperatorCheckErrorResponse(context, rcc, errorText);
   context->writeAuditLog(L"SYSCFG", true, 0, L"Standing check [%u] of AI operator instance [%u] modified", checkId, operatorId);
   json_t *check = GetAIOperatorCheckAsJson(operatorId, checkId);
   // Another request may delete the check between the change and this read. Unlike after a
   // creation, the answer is then 404, though the change itself has been recorded.
   return (check != nullptr) ? AnswerWithDocument(context, check, 200) : AnswerCheckNotFound(context);
}

int H_AIOperatorCheckDelete(Context *context)
{
   uint32_t operatorId = GetOperatorId(context);
   // Both ids are taken first, as the refusal, the deletion and the success record all name them.
   uint32_t checkId = GetCheckId(context);
   if (!HoldsAIOperatorRight(context))
      return RefuseAIOperatorChange(
          context, String::format(L"Access denied on deleting standing check [%u] of AI operator instance [%u]", checkId, operatorId));
   uint32_t rcc = DeleteAIOperatorCheck(operatorId, checkId, BY_HUMAN);
   // Deletion yields no explanation, so an empty text is passed and the fixed reasons apply. An
   // unknown check, for example, gives 404 with "Standing check not found".
   if (rcc != RCC_SUCCESS)
      return AIOperatorCheckErrorResponse(context, rcc, std::string());
   context->writeAuditLog(L"SYSCFG", true, 0, L"Standing check [%u] of AI operator instance [%u] deleted", checkId, operatorId);
   return 204;
}
