// What the housekeeper asks of the nodes: deletion of expired decommissioned
// nodes and the data collection sync with their agents.
//
// Thread-safety: housekeeper thread; the object indexes are read lock-free.
#pragma once

#include <ctime>

// Nodes whose decommission expiry time is set and not later than now.
void DeleteExpiredDecommissionedNodes(time_t now);

// Nodes whose last data collection sync with their agent sent any item.
void QueueDataCollectionSyncWithAgents();
