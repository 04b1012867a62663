// How the AI operator routes read the operator they address and refuse a
// user without their right, and how the result codes of the operator store
// answer a web client: one table for the operators, one switch for their
// standing checks, whose reasons carry the store's explanation.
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

// The reason: the prefix with the store's text, or the fallback without one.
int AnswerWithExplanation(Context *context, int status, const char *prefix, const std::string &explanation, const char *fallback)
{
   std::string reason = explanation.empty() ? fallback : prefix + explanation;
   context->setErrorResponse(reason.c_str());
   return status;
}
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
   switch (rcc)
   {
      case RCC_INVALID_ARGUMENT:
         return AnswerWithExplanation(context, 400, "Invalid configuration: ", errorText, "Invalid configuration");
      case RCC_RESOURCE_NOT_AVAILABLE:
         return AnswerWithExplanation(context, 409, "", errorText, "Check limit reached");
      case RCC_SCRIPT_COMPILATION_ERROR:
         return AnswerWithExplanation(context, 400, "Script compilation error: ", errorText, "Script compilation error: ");
      case RCC_NO_SUCH_LOG_RECORD:
         context->setErrorResponse("Standing check not found");
         return 404;
      case RCC_NO_SUCH_AI_INSTANCE:
         context->setErrorResponse("AI operator instance not found");
         return 404;
      default:
         context->setErrorResponse("Internal server error");
         return 500;
   }
}
