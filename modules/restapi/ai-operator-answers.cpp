// How the AI operator routes read the operator they address and refuse a
// user without their right, and how the result codes of the operator store
// answer a web client: one table for the operators, two for their standing
// checks, the first of codes whose reasons carry the store's explanation.
#include "ai-operators-internal.h"
#include "result-answers.h"

#include <ovcore-security-system-rights.h>

#include <ovrcc.h>

namespace
{
const ResultAnswer s_operatorAnswers[] = {
    {RCC_ACCESS_DENIED, ANY_OPERATION, 403,
     "Not allowed to set this user as owner: without the right to manage users only own account or the default AI operator account can "
     "be selected"},
    {RCC_INVALID_USER_ID, ANY_OPERATION, 400,
     "Invalid owner: user does not exist, is a group or the system account, or has no AI assistant access right"},
    {RCC_INVALID_ARGUMENT, ANY_OPERATION, 400, "Invalid configuration"},
    {RCC_ACCOUNT_DISABLED, ANY_OPERATION, 400, "Invalid owner: user account is disabled"},
    {RCC_NO_SUCH_AI_INSTANCE, ANY_OPERATION, 404, "AI operator instance not found"},
};

// A check refused with the store's explanation: the reason is the prefix
// and the explanation, or the fallback when there is none.
struct ExplainedAnswer
{
   uint32_t rcc;
   int status;
   const char *prefix;
   const char *fallback;
};

const ExplainedAnswer s_checkExplanations[] = {
    {RCC_INVALID_ARGUMENT, 400, "Invalid configuration: ", "Invalid configuration"},
    {RCC_RESOURCE_NOT_AVAILABLE, 409, "", "Check limit reached"},
    {RCC_SCRIPT_COMPILATION_ERROR, 400, "Script compilation error: ", "Script compilation error: "},
};

const ResultAnswer s_checkAnswers[] = {
    {RCC_NO_SUCH_LOG_RECORD, ANY_OPERATION, 404, "Standing check not found"},
    {RCC_NO_SUCH_AI_INSTANCE, ANY_OPERATION, 404, "AI operator instance not found"},
};
} // namespace

uint32_t GetOperatorId(Context *context)
{
   return context->getPlaceholderValueAsUInt32(L"operator-id", 0);
}

bool HoldsAIOperatorRight(Context *context)
{
   return context->checkSystemAccessRights(SYSTEM_ACCESS_AI_OPERATORS);
}

int RefuseAIOperatorChange(Context *context, const String &refusal)
{
   context->writeAuditLog(L"SYSCFG", false, 0, L"%ls", refusal.cstr());
   return 403;
}

int AIOperatorErrorResponse(Context *context, uint32_t rcc)
{
   // Refusing the owner is a refused change of the operator.
   if (rcc == RCC_ACCESS_DENIED)
      context->writeAuditLog(L"SYSCFG", false, 0, L"Access denied on setting owner of AI operator instance");
   return AnswerResult(context, s_operatorAnswers, ANY_OPERATION, rcc, "Internal server error");
}

int AIOperatorCheckErrorResponse(Context *context, uint32_t rcc, const std::string &errorText)
{
   for (const ExplainedAnswer &answer : s_checkExplanations)
   {
      if (answer.rcc != rcc)
         continue;
      std::string reason = errorText.empty() ? answer.fallback : answer.prefix + errorText;
      context->setErrorResponse(reason.c_str());
      return answer.status;
   }
   return AnswerResult(context, s_checkAnswers, ANY_OPERATION, rcc, "Internal server error");
}
