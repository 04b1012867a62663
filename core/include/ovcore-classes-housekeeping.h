// What the housekeeper asks of the object classes: template policy
// validation, deletion of empty subnets and the periodic update queues of
// templates and clusters.
//
// Thread-safety: housekeeper thread; the object indexes are read lock-free.
#pragma once

// Every template's agent policies check themselves on the "MAIN" pool.
void InitiateTemplatePolicyValidation();

// Subnets with no children whose keep-when-empty flag is clear.
void DeleteEmptySubnets();

// An update of its targets for every template.
void QueueTemplateUpdates();

// An update of its members for every cluster.
void QueueClusterUpdates();
