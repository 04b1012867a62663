// The web service definitions clients list, create, change and delete; all
// of it takes the web service definitions right.
#include "definition-list-reply.h"
#include "system-right-gate.h"

#include "ovcore-dc-services-websvc.h"
#include "ovcore-security-system-rights.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

#include <memory>

// Lists, saves and deletes web service definitions, each behind the same right. A handler whose
// right check fails returns without a reply of its own, because HoldsSystemRightOrRefuse has the
// request to answer. Saving first settles whether the name is free, then builds a definition from
// the message and stores it; saving and deleting are audited only once they have succeeded.
constexpr size_t WEB_SERVICE_NAME_SIZE = 64;

void ClientSession::getWebServices(const OVCPMessage &request)
{
   if (!HoldsSystemRightOrRefuse(*this, request, SYSTEM_ACCESS_WEB_SERVICE_DEFINITIONS,
                                 L"Access denied on reading configured web service definitions"))
      return;
   SendDefinitionRecords(*this, request, GetWebServiceDefinitions(), CMD_WEB_SERVICE_DEFINITION);
}

void ClientSession::modifyWebService(const OVCPMessage &request)
{
   if (!HoldsSystemRightOrRefuse(*this, request, SYSTEM_ACCESS_WEB_SERVICE_DEFINITIONS,
                                 L"Access denied on changing web service definition"))
      return;
   wchar_t name[WEB_SERVICE_NAME_SIZE];
   request.getFieldAsString(VID_NAME, name, WEB_SERVICE_NAME_SIZE);
   // A match with the request's own id is allowed, so a definition can be saved again under its
   // present name. If id 12 holds the name, a request with id 12 goes on, while one with id 15
   // gets RCC_EVENT_NAME_EXISTS.
   std::shared_ptr<WebServiceDefinition> sameName = FindWebServiceDefinition(name);
   if ((sameName != nullptr) && (sameName->id != request.getFieldAsUInt32(VID_WEBSVC_ID)))
   {
      sendResult(request.getId(), RCC_EVENT_NAME_EXISTS);
      return;
   }
   auto definition = std::make_shared<WebServiceDefinition>(request);
   uint32_t rcc = ModifyWebServiceDefinition(definition);
   if (rcc != RCC_SUCCESS)
   {
      sendResult(request.getId(), rcc);
      return;
   }
   // The id comes from the definition after the store call, not from the request, so an id set
   // during that call is the one logged and returned.
   writeAuditLog(L"SYSCFG", true, 0, L"Web service definition \"%ls\" [%u] modified", definition->name.cstr(), definition->id);
   sendResult(request.getId(), RCC_SUCCESS, VID_WEBSVC_ID, definition->id);
}

void ClientSession::deleteWebService(const OVCPMessage &request)
{
   if (!HoldsSystemRightOrRefuse(*this, request, SYSTEM_ACCESS_WEB_SERVICE_DEFINITIONS,
                                 L"Access denied on deleting web service definition"))
      return;
   uint32_t id = request.getFieldAsUInt32(VID_WEBSVC_ID);
   uint32_t rcc = DeleteWebServiceDefinition(id);
   if (rcc == RCC_SUCCESS)
      writeAuditLog(L"SYSCFG", true, 0, L"Web service definition [%u] deleted", id);
   sendResult(request.getId(), rcc);
}
