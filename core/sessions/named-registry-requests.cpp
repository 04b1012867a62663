// The gate, list reply, change completion and rename shared by the
// notification channel, event forwarder and chat bot requests.
#include "named-registry-requests.h"
#include "system-right-gate.h"

#include "ovcore-security-system-rights.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

bool RefusedWithoutServerConfigRight(ClientSession &session, const OVCPMessage &request, const wchar_t *refusal)
{
   return !HoldsSystemRightOrRefuse(session, request, SYSTEM_ACCESS_SERVER_CONFIG, refusal);
}

void SendServerConfigList(ClientSession &session, const OVCPMessage &request, const wchar_t *refusal, void (*fill)(OVCPMessage *))
{
   if (RefusedWithoutServerConfigRight(session, request, refusal))
      return;
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   fill(&response);
   response.setField(VID_RCC, RCC_SUCCESS);
   session.sendMessage(response);
}

void FinishRegistryChange(ClientSession &session, const OVCPMessage &request, uint32_t rcc, uint32_t notificationCode,
                          const wchar_t *auditFormat, const wchar_t *name)
{
   if (rcc == RCC_SUCCESS)
   {
      session.writeAuditLog(L"SYSCFG", true, 0, auditFormat, name);
      NotifyClientSessions(notificationCode, 0);
   }
   session.sendResult(request.getId(), rcc);
}

uint32_t RenameInRegistry(ClientSession &session, const OVCPMessage &request, const RegistryRename &rules)
{
   wchar_t name[REGISTRY_NAME_SIZE], newName[REGISTRY_NAME_SIZE];
   request.getFieldAsString(VID_NAME, name, REGISTRY_NAME_SIZE);
   request.getFieldAsString(VID_NEW_NAME, newName, REGISTRY_NAME_SIZE);
   uint32_t rcc = RCC_SUCCESS;
   if ((name[0] == 0) || (newName[0] == 0))
      rcc = rules.emptyNameCode;
   else if (!rules.exists(name))
      rcc = rules.unknownCode;
   else if (rules.refuse)
      rcc = rules.refuse(name);
   if ((rcc == RCC_SUCCESS) && rules.nameTaken(newName))
      rcc = RCC_OBJECT_ALREADY_EXISTS;
   if (rcc == RCC_SUCCESS)
   {
      rcc = rules.rename(name, newName);
      session.writeAuditLog(L"SYSCFG", rcc == RCC_SUCCESS, 0, rules.auditFormat, name, newName);
   }
   session.sendResult(request.getId(), rcc);
   return rcc;
}
