// Observations of the AI operators and their retention. Until the AI
// operators are built there are no observations to clean.
//
// Thread-safety: any thread, one connection per caller.
#pragma once

#include <ctime>

struct db_handle_t;

// Deletes observations older than their retention and beyond each operator's maximum.
void CleanupAIOperatorObservations(db_handle_t *hdb, time_t now);
