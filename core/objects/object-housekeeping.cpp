#include "ovcore-objects-housekeeping.h"

void QueueDataCollectionSyncWithAgents() {}
