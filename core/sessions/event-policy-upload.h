// What a session keeps of a policy chain upload between the save request
// and its last rule: the chain, the version the client edited, the rules
// announced and received so far and the rules the client deleted. Only
// the session's serialized policy requests touch it, one at a time.
#pragma once

#include <ovcore-events-policy.h>

#include <ovstring.h>

#include <cstdint>
#include <vector>

class ClientSession;

// An upload names at most this many rules and as many deleted rules.
#define MAX_EPP_UPLOAD_RULES 65536

struct EventPolicyUpload
{
   uint32_t requestId = 0;
   uint32_t chainId = 0;
   uint32_t baseVersion = 0;
   uint32_t expectedRules = 0;
   // The name the rules' filter scripts are compiled under.
   String chainName;
   SharedObjectArray<EPRule> rules;
   std::vector<DeletedRuleInfo> deletedRules;
};

// The server's policy, or null after the session was answered
// RCC_INTERNAL_ERROR because the event subsystem is not running.
EventProcessingPolicy *PolicyForRequest(ClientSession *session, uint32_t requestId);
