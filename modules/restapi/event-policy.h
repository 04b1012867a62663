// The web API's view of the event processing policy: its chains with their
// access lists, the callers of a chain, a chain's rules replaced under the
// version the client last read, and one rule found by GUID. The policy
// checks chain rights and versions itself; these handlers check the system
// right, read the request and answer the policy's results.
#pragma once

#include "restapi.h"

int H_EPPChainList(Context *context);
int H_EPPChainCreate(Context *context);
int H_EPPChainDetails(Context *context);
int H_EPPChainUpdate(Context *context);
int H_EPPChainDelete(Context *context);
int H_EPPChainCallers(Context *context);
int H_EPPChainRulesUpdate(Context *context);
int H_EPPRuleDetails(Context *context);
