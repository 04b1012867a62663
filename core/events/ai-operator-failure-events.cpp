// Raises SYS_AI_OPERATOR_FAILURE when an AI operator is disabled after
// failing too many iterations in a row, so the event policy can tell
// someone to look at it; installed into the AI assistant from here, the
// layer that posts events.
#include "ovcore-ai-operators.h"
#include "ovcore-events-builder.h"
#include "ovcore-events-codes.h"

namespace
{
void PostAIOperatorFailureEvent(const AIOperatorFailureEvent &failure)
{
   EventBuilder(SYS_AI_OPERATOR_FAILURE, failure.sourceId)
       .param(L"instanceId", failure.instanceId)
       .param(L"instanceName", failure.instanceName.c_str())
       .param(L"failureCount", failure.failureCount)
       .param(L"lastError", failure.lastError.c_str())
       .post();
}

const bool s_aiOperatorFailureEventsInstalled = (SetAIOperatorFailureEventPoster(PostAIOperatorFailureEvent), true);
} // namespace
