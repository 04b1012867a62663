// The end of a policy chain upload: the received rules checked against the
// chain being saved and the chains they call, merged into the chain against
// the client's base version, and the one final answer with the chain's new
// version or the conflicts the client must resolve.
#include "event-policy-upload.h"
#include "ovcore-security-users.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

// A rule claiming another chain would be moved into this one.
static uint32_t CheckRulesBelongToChain(ClientSession *session, const EventPolicyUpload &upload)
{
   for (const std::shared_ptr<EPRule> &rule : upload.rules)
   {
      if (rule->getChainId() != upload.chainId)
      {
         session->debugPrintf(4, L"finishEPPSave: rule %ls belongs to chain %u but chain %u is being saved",
                              rule->getGuid().toString().cstr(), rule->getChainId(), upload.chainId);
         return RCC_INVALID_ARGUMENT;
      }
   }
   return RCC_SUCCESS;
}

static void FillConflicts(OVCPMessage *reply, const ObjectArray<EPPConflict> &conflicts)
{
   reply->setField(VID_NUM_CONFLICTS, static_cast<uint32_t>(conflicts.size()));
   for (int i = 0; i < conflicts.size(); i++)
      conflicts.get(i)->fillMessage(reply, VID_EPP_CONFLICT_LIST_BASE + 20 * static_cast<uint32_t>(i));
}

void ClientSession::finishEPPSave(uint32_t requestId)
{
   EventPolicyUpload &upload = *m_eppUpload;
   EventProcessingPolicy *policy = GetEventProcessingPolicy();
   uuid userGuid = GetUserGuidById(getUserId());
   wchar_t userName[64];
   ResolveUserId(getUserId(), userName, true);
   json_t *before = policy->toJson();

   uint32_t rcc = CheckRulesBelongToChain(this, upload);
   if (rcc == RCC_SUCCESS)
   {
      rcc = policy->checkChainCallAccess(upload.rules, getUserId());
      if (rcc == RCC_ACCESS_DENIED)
         writeAuditLog(L"SYSCFG", false, 0, L"Access denied on adding event processing policy chain call");
   }
   ObjectArray<EPPConflict> conflicts(0, 16, Ownership::True);
   uint32_t version = 0;
   if (rcc == RCC_SUCCESS)
      rcc = policy->saveWithMerge(upload.chainId, upload.baseVersion, upload.rules, static_cast<int>(upload.deletedRules.size()),
                                  upload.deletedRules.data(), userGuid, userName, &conflicts, &version);

   OVCPMessage reply(CMD_REQUEST_COMPLETED, requestId);
   reply.setField(VID_RCC, rcc);
   if ((rcc == RCC_SUCCESS) || (rcc == RCC_EPP_SAVE_CONFLICT))
      reply.setField(VID_CHAIN_COUNT, version);
   if (rcc == RCC_EPP_SAVE_CONFLICT)
   {
      FillConflicts(&reply, conflicts);
      writeAuditLog(L"SYSCFG", false, 0, L"Event processing policy save conflict");
   }
   else if (rcc == RCC_SUCCESS)
   {
      policy->fillRuleVersions(&reply, upload.chainId);
      json_t *after = policy->toJson();
      writeAuditLogWithValues(L"SYSCFG", true, 0, before, after, L"Event processing policy updated");
      json_decref(after);
   }
   json_decref(before);
   upload.rules.clear();
   upload.deletedRules.clear();
   sendMessage(reply);
}
