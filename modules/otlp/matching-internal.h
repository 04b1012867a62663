// The shared state of resource matching between the rule loader and the
// matcher: the sorted rule list and its mutex.
#pragma once

#include "otlp-matching.h"

#include <mutex>
#include <vector>

extern std::mutex g_matchingRulesMutex;
extern std::vector<OTLPMatchingRule> g_matchingRules;
