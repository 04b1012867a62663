#include "ovcore-objects-housekeeping.h"

void InitiateTemplatePolicyValidation() {}

void DeleteExpiredDecommissionedNodes(time_t) {}

void QueueDataCollectionSyncWithAgents() {}
