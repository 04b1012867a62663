// The client's event processing policy requests: the chain registry or one
// chain with its rules, a chain saved as an upload of its rules one message
// at a time, and a rule explained by the AI assistant.
#include "event-policy-upload.h"
#include "ovcore-ai.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

#include <jansson.h>

#include <string>

// Answers the client's requests to open, save and explain policy rules, taking the shared policy
// from PolicyForRequest. An open request gets one reply and, for a single chain, its rules as
// further messages. A save runs over several messages: saveEventProcessingPolicy checks it and
// fills m_eppUpload, then processEventProcessingPolicyRecord adds one rule per message until the
// announced count is reached and finishEPPSave merges and answers. CS_FLAG_RECEIVING_EPP marks the
// time between these two steps, and the request ID ties the records to their save. Explaining a
// rule turns its JSON into a prompt and returns the assistant's text.
#define EXPLAIN_RULE_PROMPT                                                                                                                \
   "Provide detailed explanation of the following event processing policy rule;provide plain language summary first, then detailed "       \
   "breakdown of all components;rule data is in JSON format; do not include raw JSON elements into your answer, use only terms "           \
   "understandable by non-programmer;only include relevant information from the rule into your explanation;always lookup details for "     \
   "objects, events, and actions referenced in the rule;you will need event processing skills to do that;use additional tools and "        \
   "skills to extract missing information. Rule data:\n"

EventProcessingPolicy *PolicyForRequest(ClientSession *session, uint32_t requestId)
{
   EventProcessingPolicy *policy = GetEventProcessingPolicy();
   // The failure is answered here, so a caller that gets null must return without replying;
   // otherwise one request would get two results.
   if (policy == nullptr)
      session->sendResult(requestId, RCC_INTERNAL_ERROR);
   return policy;
}

void ClientSession::getEventProcessingPolicy(const OVCPMessage &request)
{
   EventProcessingPolicy *policy = PolicyForRequest(this, request.getId());
   if (policy == nullptr)
      return;
   // The edit right does not gate the request here. It is handed to the policy with the user ID,
   // and the policy's result code decides whether the client gets the data.
   bool mayEdit = hasSystemAccessRights(SYSTEM_ACCESS_EPP);
   // The presence of the field picks the branch, not its value: a chain ID of 0 that was sent
   // still asks for one chain, while a missing field asks for the registry.
   bool oneChain = request.isFieldExist(VID_EPP_CHAIN_ID);
   uint32_t chainId = request.getFieldAsUInt32(VID_EPP_CHAIN_ID);
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   uint32_t rcc = oneChain ? policy->fillChainLoadResponse(&reply, chainId, getUserId(), mayEdit)
                           : policy->fillChainRegistry(&reply, getUserId(), mayEdit);
   reply.setField(VID_RCC, rcc);
   if (rcc == RCC_SUCCESS)
      writeAuditLog(L"SYSCFG", true, 0, L"Open event processing policy");
   else if (rcc == RCC_ACCESS_DENIED)
      writeAuditLog(L"SYSCFG", false, 0, L"Access denied on opening event processing policy");
   // The reply goes out ahead of the rules, so the client learns the result before the first rule
   // arrives. The rules are sent under the same request ID.
   sendMessage(reply);
   if ((rcc == RCC_SUCCESS) && oneChain)
      policy->sendChainRules([this](const OVCPMessage &msg) { sendMessage(msg); }, request.getId(), chainId);
}

// The chain must exist and the user may edit it.
static uint32_t CheckChainToSave(ClientSession *session, EventProcessingPolicy *policy, uint32_t chainId)
{
   // Any code but success ends the save. The branches below just record the reason; the caller
   // sends the answer.
   uint32_t rcc = policy->checkChainEditAccess(chainId, session->getUserId());
   if (rcc == RCC_ACCESS_DENIED)
      session->writeAuditLog(L"SYSCFG", false, 0, L"Access denied on event processing policy change");
   else if (rcc == RCC_INVALID_ARGUMENT)
      session->debugPrintf(4, L"saveEventProcessingPolicy: chain ID %ls", L"refers to unknown chain");
   return rcc;
}

// Each deleted rule takes two consecutive fields, GUID then version: entry 3 is read from base + 6
// and base + 7. The vector is sized from count, so the caller must bound it first.
static std::vector<DeletedRuleInfo> ReadDeletedRules(const OVCPMessage &request, uint32_t count)
{
   std::vector<DeletedRuleInfo> deleted(count);
   for (uint32_t k = 0; k < count; k++)
   {
      deleted[k].ruleGuid = request.getFieldAsGUID(VID_EPP_DELETED_RULES_BASE + 2 * k);
      deleted[k].version = request.getFieldAsUInt32(VID_EPP_DELETED_RULES_BASE + 2 * k + 1);
   }
   return deleted;
}

// All checks come before the upload state is touched, so a refused save leaves an upload already
// in progress as it was.
void ClientSession::saveEventProcessingPolicy(const OVCPMessage &request)
{
   uint32_t requestId = request.getId();
   if (!request.isFieldExist(VID_EPP_CHAIN_ID))
   {
      debugPrintf(4, L"saveEventProcessingPolicy: chain ID %ls", L"missing");
      sendResult(requestId, RCC_INVALID_ARGUMENT);
      return;
   }
   EventProcessingPolicy *policy = PolicyForRequest(this, requestId);
   if (policy == nullptr)
      return;
   uint32_t chainId = request.getFieldAsUInt32(VID_EPP_CHAIN_ID);
   uint32_t rcc = CheckChainToSave(this, policy, chainId);
   if (rcc != RCC_SUCCESS)
   {
      sendResult(requestId, rcc);
      return;
   }
   uint32_t ruleCount = request.getFieldAsUInt32(VID_NUM_RULES);
   uint32_t deletedCount = request.getFieldAsUInt32(VID_NUM_DELETED_RULES);
   // Both counts come from the client and later set sizes, so they are bounded before use: 65536
   // passes, 65537 is refused.
   if ((ruleCount > MAX_EPP_UPLOAD_RULES) || (deletedCount > MAX_EPP_UPLOAD_RULES))
   {
      debugPrintf(4, L"saveEventProcessingPolicy: rule count %u or deleted rule count %u exceeds limit", ruleCount, deletedCount);
      sendResult(requestId, RCC_INVALID_ARGUMENT);
      return;
   }

   // A new save restarts the upload, whatever an earlier one had received.
   clearFlag(CS_FLAG_RECEIVING_EPP);
   // The upload object is created by the first accepted save and reused by later ones, which is
   // why the old rules must be cleared below: leftovers would count towards expectedRules.
   if (m_eppUpload == nullptr)
      m_eppUpload = std::make_shared<EventPolicyUpload>();
   EventPolicyUpload &upload = *m_eppUpload;
   upload.chainId = chainId;
   upload.baseVersion = request.getFieldAsUInt32(VID_EPP_BASE_VERSION);
   upload.expectedRules = ruleCount;
   upload.chainName = policy->getChainName(chainId);
   upload.rules.clear();
   upload.deletedRules = ReadDeletedRules(request, deletedCount);
   // With no rules announced, no record would ever arrive to complete the save, so it is finished
   // at once. This is the path of a save that just deletes rules, and finishEPPSave sends its one
   // answer.
   if (ruleCount == 0)
   {
      finishEPPSave(requestId);
      return;
   }
   upload.requestId = requestId;
   // The upload is opened before the client is told to go on, so its first record finds the flag
   // and the request ID in place.
   setFlag(CS_FLAG_RECEIVING_EPP);
   sendResult(requestId, RCC_SUCCESS);
   debugPrintf(5, L"Accepted EPP upload request for %u rules in chain %u (base version %u)", ruleCount, chainId, upload.baseVersion);
}

void ClientSession::processEventProcessingPolicyRecord(const OVCPMessage &request)
{
   bool receiving = (getFlags() & CS_FLAG_RECEIVING_EPP) != 0;
   // The flag is tested first because m_eppUpload is null until a save has been accepted. A stray
   // record is refused without disturbing the upload in progress.
   if (!receiving || (m_eppUpload->requestId != request.getId()))
   {
      if (receiving)
         debugPrintf(4, L"processEventProcessingPolicyRecord: record with request ID %u does not belong to current upload (request ID %u)",
                     request.getId(), m_eppUpload->requestId);
      sendResult(request.getId(), RCC_OUT_OF_STATE_REQUEST);
      return;
   }
   EventPolicyUpload &upload = *m_eppUpload;
   upload.rules.add(std::make_shared<EPRule>(request, upload.chainName.cstr()));
   // Records before the last get no reply. With three rules expected, the first two return here
   // and the third goes on to the merge.
   if (static_cast<uint32_t>(upload.rules.size()) < upload.expectedRules)
      return;
   // Closing the upload before the merge makes any surplus record with this ID out of state
   // instead of adding it to a finished save.
   clearFlag(CS_FLAG_RECEIVING_EPP);
   finishEPPSave(request.getId());
}

void ClientSession::explainEventProcessingPolicyRule(const OVCPMessage &request)
{
   if (!hasSystemAccessRights(SYSTEM_ACCESS_EPP))
   {
      writeAuditLog(L"SYSCFG", false, 0, L"Access denied on event processing policy change");
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   EventProcessingPolicy *policy = PolicyForRequest(this, request.getId());
   if (policy == nullptr)
      return;
   json_t *rule = policy->getRuleDetails(request.getFieldAsGUID(VID_RULE_GUID));
   if (rule == nullptr)
   {
      sendResult(request.getId(), RCC_INVALID_ARGUMENT);
      return;
   }
   // The dump is a separate string, so the rule can be released straight after it. A failed dump
   // gives null, which is replaced by empty text because a std::string cannot be built from null.
   char *ruleText = json_dumps(rule, JSON_INDENT(3) | JSON_PRESERVE_ORDER);
   json_decref(rule);
   std::string prompt = std::string(EXPLAIN_RULE_PROMPT) + ((ruleText != nullptr) ? ruleText : "");
   free(ruleText);
   char *answer = QueryAIAssistant(prompt.c_str(), nullptr, nullptr, true, getUserId());
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   reply.setField(VID_RCC, static_cast<uint32_t>(RCC_SUCCESS));
   if (answer != nullptr)
      reply.setFieldFromUtf8String(VID_MESSAGE, answer);
   MemFree(answer);
   sendMessage(reply);
}
