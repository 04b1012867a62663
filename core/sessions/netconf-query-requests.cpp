// The NETCONF query definitions clients list, create, change and delete;
// all of it takes the web service definitions right.
#include "definition-list-reply.h"
#include "system-right-gate.h"

#include "ovcore-config-tools-netconf-queries.h"
#include "ovcore-security-system-rights.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

#include <memory>
#include <vector>

constexpr size_t NETCONF_QUERY_NAME_SIZE = 64;

void ClientSession::getNetconfQueries(const OVCPMessage &request)
{
   if (!HoldsSystemRightOrRefuse(*this, request, SYSTEM_ACCESS_WEB_SERVICE_DEFINITIONS,
                                 L"Access denied on reading configured NETCONF query definitions"))
      return;
   SendDefinitionRecords(*this, request, GetNetconfQueryDefinitions(), CMD_NETCONF_QUERY_DATA);
}

void ClientSession::modifyNetconfQuery(const OVCPMessage &request)
{
   if (!HoldsSystemRightOrRefuse(*this, request, SYSTEM_ACCESS_WEB_SERVICE_DEFINITIONS,
                                 L"Access denied on changing NETCONF query definition"))
      return;
   wchar_t name[NETCONF_QUERY_NAME_SIZE];
   request.getFieldAsString(VID_NAME, name, NETCONF_QUERY_NAME_SIZE);
   std::shared_ptr<NetconfQueryDefinition> sameName = FindNetconfQueryDefinition(name);
   if ((sameName != nullptr) && (sameName->getId() != request.getFieldAsUInt32(VID_QUERY_ID)))
   {
      sendResult(request.getId(), RCC_EVENT_NAME_EXISTS);
      return;
   }
   auto definition = std::make_shared<NetconfQueryDefinition>(request);
   uint32_t rcc = ModifyNetconfQueryDefinition(definition);
   if (rcc != RCC_SUCCESS)
   {
      sendResult(request.getId(), rcc);
      return;
   }
   writeAuditLog(L"SYSCFG", true, 0, L"NETCONF query definition \"%ls\" [%u] modified", definition->getName().cstr(), definition->getId());
   sendResult(request.getId(), RCC_SUCCESS, VID_QUERY_ID, definition->getId());
}

void ClientSession::deleteNetconfQuery(const OVCPMessage &request)
{
   if (!HoldsSystemRightOrRefuse(*this, request, SYSTEM_ACCESS_WEB_SERVICE_DEFINITIONS,
                                 L"Access denied on deleting NETCONF query definition"))
      return;
   uint32_t id = request.getFieldAsUInt32(VID_QUERY_ID);
   uint32_t rcc = DeleteNetconfQueryDefinition(id);
   if (rcc == RCC_SUCCESS)
      writeAuditLog(L"SYSCFG", true, 0, L"NETCONF query definition [%u] deleted", id);
   sendResult(request.getId(), rcc);
}
