#include "ovcore-ai-observations.h"

void CleanupAIOperatorObservations(db_handle_t *, time_t) {}
