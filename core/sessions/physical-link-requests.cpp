// The physical links clients list, create, change and delete; the link
// registry decides which ends the user may see and change.
#include "physical-link-requests.h"

#include "ovcore-business-physical-links.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

#include <memory>

namespace
{
constexpr uint32_t LINK_ID_FIELD = 0x40000000;
}

void HandleGetPhysicalLinks(ClientSession &session, const OVCPMessage &request)
{
   std::shared_ptr<NetObj> object;
   if (request.isFieldExist(VID_OBJECT_ID))
   {
      object = FindObjectById(request.getFieldAsUInt32(VID_OBJECT_ID));
      if (object == nullptr)
      {
         session.sendResult(request.getId(), RCC_INVALID_OBJECT_ID);
         return;
      }
      if (!object->checkAccessRights(session.getUserId(), OBJECT_ACCESS_READ))
      {
         session.writeAuditLog(L"SYSCFG", false, object->getId(), L"Access denied on object read");
         session.sendResult(request.getId(), RCC_ACCESS_DENIED);
         return;
      }
   }
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   FillPhysicalLinksMessage(object.get(), session.getUserId(), request.getFieldAsUInt32(VID_PATCH_PANEL_ID), &response);
   response.setField(VID_RCC, RCC_SUCCESS);
   session.sendMessage(response);
}

void HandleUpdatePhysicalLink(ClientSession &session, const OVCPMessage &request)
{
   uint32_t linkId = request.getFieldAsUInt32(LINK_ID_FIELD);
   uint32_t rcc = UpdatePhysicalLinkFromMessage(request, session.getUserId());
   if (rcc == RCC_SUCCESS)
   {
      session.writeAuditLog(L"SYSCFG", true, 0, L"Physical link [%u] updated", linkId);
   }
   else if (rcc == RCC_ACCESS_DENIED)
   {
      session.writeAuditLog(L"SYSCFG", false, 0, L"Access denied on physical link [%u] update", linkId);
   }
   else
   {
      rcc = RCC_INVALID_PHYSICAL_LINK_ID;
   }
   session.sendResult(request.getId(), rcc);
}

void HandleDeletePhysicalLink(ClientSession &session, const OVCPMessage &request)
{
   uint32_t linkId = request.getFieldAsUInt32(VID_PHYSICAL_LINK_ID);
   if (!DeletePhysicalLink(linkId, session.getUserId()))
   {
      session.writeAuditLog(L"SYSCFG", false, 0, L"Access denied on physical link [%u] delete", linkId);
      session.sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   session.writeAuditLog(L"SYSCFG", true, 0, L"Physical link [%u] deleted", linkId);
   session.sendResult(request.getId(), RCC_SUCCESS);
}
