// What the housekeeper asks of the object classes beyond what every object
// offers: template policy validation, deletion of empty subnets and expired
// decommissioned nodes, and the periodic update queues. The node steps
// wait for their class.
//
// Thread-safety: housekeeper thread; the object indexes are read lock-free.
#pragma once

#include <ctime>

// Every template's agent policies check themselves on the "MAIN" pool.
void InitiateTemplatePolicyValidation();
// Subnets with no children whose keep-when-empty flag is clear.
void DeleteEmptySubnets();
// Nodes whose decommission expiry time is set and not later than now.
void DeleteExpiredDecommissionedNodes(time_t now);
// An update of its targets for every template.
void QueueTemplateUpdates();
// An update of its members for every cluster.
void QueueClusterUpdates();
// Nodes whose last data collection sync with their agent sent any item.
void QueueDataCollectionSyncWithAgents();
