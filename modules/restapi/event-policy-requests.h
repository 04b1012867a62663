// What the handlers of the event processing policy share: the chain a
// request addresses, the access list a request gives a chain, and the one
// table by which they answer the policy's result codes.
#pragma once

#include "restapi.h"

#include <ovcore-events-policy.h>

// The operation kinds of the answer table.
constexpr uint32_t POLICY_CHAIN_OPERATION = 0x1;
constexpr uint32_t POLICY_RULES_OPERATION = 0x2;

// An array of objects, each with an integer "userId" and "accessRights" as
// a lenient 32-bit mask, in array order; false for anything else.
bool ParseChainAccessList(json_t *value, StructArray<AccessListElement> *acl);

// The request's "accessList" into acl, *given telling whether it had one;
// false, with the answer given, when it is no access list.
bool ReadRequestAccessList(Context *context, json_t *request, StructArray<AccessListElement> *acl, bool *given);

// The policy's failure answered as its operation kind answers it.
int AnswerPolicyResult(Context *context, uint32_t operation, uint32_t rcc);

// The server's policy; null, with 503 to answer, while the event subsystem
// is not up.
EventProcessingPolicy *GetPolicyForRequest(int *status);

// The policy and the chain the request addresses; null with the status to
// answer for a malformed ":chain-id" (400), for the main chain when the
// request may not touch it (405 with the refusal given) and while the
// policy is down.
EventProcessingPolicy *GetPolicyForChain(Context *context, uint32_t *chainId, int *status, const char *mainChainRefusal = nullptr);
