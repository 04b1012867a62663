// What the handlers of the event processing policy share: the chain a
// request addresses, the access list a request gives a chain, and the one
// table by which they answer the policy's result codes.
#pragma once

#include "restapi.h"

#include <ovcore-events-policy.h>

// The operation kinds of the answer table.
constexpr uint32_t POLICY_CHAIN_OPERATION = 0x1;
constexpr uint32_t POLICY_RULES_OPERATION = 0x2;

// ":chain-id" as an unsigned decimal number that takes up the whole text;
// false for anything else (hexadecimal, blanks, signs, more than 32 bits).
bool ReadChainId(Context *context, uint32_t *chainId);

// An array of objects, each with an integer "userId" and "accessRights" as
// a lenient 32-bit mask, in array order; false for anything else.
bool ParseChainAccessList(json_t *value, StructArray<AccessListElement> *acl);

// The policy's failure answered as its operation kind answers it.
int AnswerPolicyResult(Context *context, uint32_t operation, uint32_t rcc);

// The server's policy; null, with 503 to answer, while the event subsystem
// is not up.
EventProcessingPolicy *GetPolicyForRequest(int *status);
