// The client's management of policy chains: create, change and delete a
// chain, and list the rules that call one. Each takes the policy right.
#include "event-policy-chain-requests.h"

#include "event-policy-upload.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

// Entry i stands at VID_ACL_USER_BASE + i (user or group) and VID_ACL_BASE + i (rights).
static StructArray<AccessListElement> ReadChainAccessList(const OVCPMessage &request)
{
   StructArray<AccessListElement> acl;
   uint32_t count = ReadListCount(request, VID_ACL_SIZE);
   for (uint32_t i = 0; (i < count) && request.isFieldExist(VID_ACL_USER_BASE + i); i++)
      acl.add(AccessListElement{request.getFieldAsUInt32(VID_ACL_USER_BASE + i), request.getFieldAsUInt64(VID_ACL_BASE + i)});
   return acl;
}

// Null after the refusal was audited and answered.
static EventProcessingPolicy *PolicyForChainRequest(ClientSession *session, uint32_t requestId, const wchar_t *refusal)
{
   if (!session->hasSystemAccessRights(SYSTEM_ACCESS_EPP))
   {
      session->writeAuditLog(L"SYSCFG", false, 0, L"%ls", refusal);
      session->sendResult(requestId, RCC_ACCESS_DENIED);
      return nullptr;
   }
   return PolicyForRequest(session, requestId);
}

void HandleCreateEppChain(ClientSession &session, const OVCPMessage &request)
{
   EventProcessingPolicy *policy =
       PolicyForChainRequest(&session, request.getId(), L"Access denied on event processing policy chain creation");
   if (policy == nullptr)
      return;
   wchar_t name[64];
   request.getFieldAsString(VID_NAME, name, 64);
   wchar_t *description = request.getFieldAsString(VID_DESCRIPTION);
   uint32_t chainId = 0;
   uuid chainGuid;
   uint32_t rcc = policy->createChain(name, description, ReadChainAccessList(request), &chainId, &chainGuid);
   MemFree(description);
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   reply.setField(VID_RCC, rcc);
   if (rcc == RCC_SUCCESS)
   {
      reply.setField(VID_EPP_CHAIN_ID, chainId);
      reply.setField(VID_EPP_CHAIN_GUID, chainGuid);
      session.writeAuditLog(L"SYSCFG", true, 0, L"Event processing policy chain \"%ls\" created", name);
   }
   session.sendMessage(reply);
}

void HandleModifyEppChain(ClientSession &session, const OVCPMessage &request)
{
   EventProcessingPolicy *policy =
       PolicyForChainRequest(&session, request.getId(), L"Access denied on event processing policy chain change");
   if (policy == nullptr)
      return;
   wchar_t name[64];
   request.getFieldAsString(VID_NAME, name, 64);
   wchar_t *description = request.getFieldAsString(VID_DESCRIPTION);
   bool replaceAcl = request.isFieldExist(VID_ACL_SIZE);
   StructArray<AccessListElement> acl = ReadChainAccessList(request);
   uint32_t rcc = policy->modifyChain(request.getFieldAsUInt32(VID_EPP_CHAIN_ID), name, description, replaceAcl ? &acl : nullptr);
   MemFree(description);
   if (rcc == RCC_SUCCESS)
      session.writeAuditLog(L"SYSCFG", true, 0, L"Event processing policy chain \"%ls\" modified", name);
   session.sendResult(request.getId(), rcc);
}

void HandleDeleteEppChain(ClientSession &session, const OVCPMessage &request)
{
   EventProcessingPolicy *policy =
       PolicyForChainRequest(&session, request.getId(), L"Access denied on event processing policy chain deletion");
   if (policy == nullptr)
      return;
   uint32_t chainId = request.getFieldAsUInt32(VID_EPP_CHAIN_ID);
   StructArray<EPPChainVersion> changedChains;
   uint32_t rcc = policy->deleteChain(chainId, &changedChains);
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   reply.setField(VID_RCC, rcc);
   if (rcc == RCC_SUCCESS)
   {
      reply.setField(VID_EPP_CHAIN_COUNT, static_cast<uint32_t>(changedChains.size()));
      uint32_t fieldId = VID_EPP_CHAIN_LIST_BASE;
      for (const EPPChainVersion &changed : changedChains)
      {
         reply.setField(fieldId++, changed.chainId);
         reply.setField(fieldId++, changed.version);
      }
      session.writeAuditLog(L"SYSCFG", true, 0, L"Event processing policy chain [%u] deleted", chainId);
   }
   session.sendMessage(reply);
}

void HandleGetEppChainCallers(ClientSession &session, const OVCPMessage &request)
{
   EventProcessingPolicy *policy =
       PolicyForChainRequest(&session, request.getId(), L"Access denied on reading event processing policy chain callers");
   if (policy == nullptr)
      return;
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   reply.setField(VID_RCC, policy->fillChainCallers(&reply, request.getFieldAsUInt32(VID_EPP_CHAIN_ID)));
   session.sendMessage(reply);
}
