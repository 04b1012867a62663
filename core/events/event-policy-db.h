// The database writes that the policy's chain operations share.
#pragma once

#include "ovcore-events-policy.h"

#include <functional>

struct db_handle_t;

// Commits what write did in a transaction of its own; false (rolled back)
// when write or the commit fails.
bool RunInTransaction(const std::function<bool(db_handle_t *)> &write);
// The rows of the chain's rules in every rule table.
bool DeleteChainRuleRows(db_handle_t *hdb, uint32_t chainId);
// The chain's row and its access list.
bool InsertChainRow(db_handle_t *hdb, const EventPolicyChain &chain);
bool InsertChainAccessList(db_handle_t *hdb, uint32_t chainId, const StructArray<AccessListElement> &acl);
