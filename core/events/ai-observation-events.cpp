// Raises each observation an AI operator records as the event
// SYS_AI_OPERATOR_OBSERVATION, so the event policy can turn findings into
// alarms and notifications; installed into the AI assistant from here, the
// layer that posts events.
#include "ovcore-ai-observations.h"
#include "ovcore-events-builder.h"
#include "ovcore-events-codes.h"

namespace
{
void PostAIObservationEvent(const AIObservationEvent &observation)
{
   EventBuilder(SYS_AI_OPERATOR_OBSERVATION, observation.sourceId)
       .param(L"instanceId", observation.instanceId)
       .param(L"instanceName", observation.instanceName.c_str())
       .param(L"observationId", observation.observationId)
       .param(L"severity", static_cast<int32_t>(observation.severity))
       .param(L"title", observation.title.c_str())
       .post();
}

const bool s_aiObservationEventsInstalled = (SetAIObservationEventPoster(PostAIObservationEvent), true);
} // namespace
