// Observations of the AI operators, their review state and their retention.
//
// Thread-safety: any thread, one connection per caller.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

struct db_handle_t;

// Deletes observations older than their retention and beyond each
// operator's maximum ("AIOperatorObservations.RetentionTime" days and
// "AIOperatorObservations.MaxRecordsPerInstance", unless the operator sets
// its own; 0 switches a limit off).
void CleanupAIOperatorObservations(db_handle_t *hdb, time_t now);
// Sets the review state (0 new, 1 acknowledged, 2 dismissed; another value
// is RCC_INVALID_ARGUMENT) when the user holds the alarm-update right on the
// observed object, or, for an observation about no object, the right to
// manage AI operators. The object's id goes to *objectId (when given) as
// soon as the observation is found; RCC_NO_SUCH_LOG_RECORD for an unknown
// observation.
uint32_t UpdateAIOperatorObservationState(int64_t observationId, int state, uint32_t userId, uint32_t *objectId);

// What an observation's event carries: its source (the observed object, else
// the server's cluster object or management node) and its parameters.
struct AIObservationEvent
{
   uint32_t sourceId;
   uint32_t instanceId;
   std::wstring instanceName;
   int64_t observationId;
   int severity;
   std::wstring title;
};
// Installed by the event subsystem, which raises each recorded observation
// as SYS_AI_OPERATOR_OBSERVATION; without it observations raise nothing.
void SetAIObservationEventPoster(std::function<void(const AIObservationEvent &)> poster);
