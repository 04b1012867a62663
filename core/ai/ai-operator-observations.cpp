// Retention of the AI operators' observations; until the operators are built there are none.
#include "ovcore-ai-observations.h"

void CleanupAIOperatorObservations(db_handle_t *, time_t) {}
