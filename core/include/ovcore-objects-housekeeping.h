// What the housekeeper asks of the object classes beyond what every object
// offers: template policy validation, deletion of empty subnets and expired
// decommissioned nodes, and the periodic update queues. Until their classes
// are built there are no templates, nodes or clusters to act on.
//
// Thread-safety: housekeeper thread; the object indexes are read lock-free.
#pragma once

#include <ctime>

void InitiateTemplatePolicyValidation();
// Subnets with no children whose keep-when-empty flag is clear.
void DeleteEmptySubnets();
// Nodes whose decommission expiry time is set and not later than now.
void DeleteExpiredDecommissionedNodes(time_t now);
void QueueTemplateUpdates();
void QueueClusterUpdates();
// Nodes whose last data collection sync with their agent sent any item.
void QueueDataCollectionSyncWithAgents();
