// Observations of the AI operators; until the operators record any, there is none to review or clean.
#include "ovcore-ai-observations.h"

#include <ovrcc.h>

void CleanupAIOperatorObservations(db_handle_t *, time_t) {}

uint32_t UpdateAIOperatorObservationState(int64_t, int, uint32_t, uint32_t *)
{
   return RCC_NO_SUCH_LOG_RECORD;
}
