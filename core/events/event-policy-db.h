// The database writes that the policy's chain operations share.
#pragma once

#include "ovcore-events-policy.h"

struct db_handle_t;

// The rows of the chain's rules in every rule table.
bool DeleteChainRuleRows(db_handle_t *hdb, uint32_t chainId);
// The chain's row and its access list.
bool InsertChainRow(db_handle_t *hdb, const EventPolicyChain &chain);
bool InsertChainAccessList(db_handle_t *hdb, uint32_t chainId, const StructArray<AccessListElement> &acl);
