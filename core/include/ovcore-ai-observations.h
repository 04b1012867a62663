// Observations of the AI operators, their review state and their retention.
// Until the operators record observations there are none to review or clean.
//
// Thread-safety: any thread, one connection per caller.
#pragma once

#include <cstdint>
#include <ctime>

struct db_handle_t;

// Deletes observations older than their retention and beyond each operator's maximum.
void CleanupAIOperatorObservations(db_handle_t *hdb, time_t now);
// Sets the review state (0 new, 1 acknowledged, 2 dismissed) when the user
// may read the observed object, whose id goes to *objectId (when given) as
// soon as the observation is found; RCC_NO_SUCH_LOG_RECORD for an unknown
// observation.
uint32_t UpdateAIOperatorObservationState(int64_t observationId, int state, uint32_t userId, uint32_t *objectId);
