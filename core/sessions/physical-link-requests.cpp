// The physical links clients list, create, change and delete; the link
// registry decides which ends the user may see and change.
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

void ClientSession::getPhysicalLinks(const OVCPMessage &request)
{
   std::shared_ptr<NetObj> object;
   if (request.isFieldExist(VID_OBJECT_ID))
   {
      object = FindObjectById(request.getFieldAsUInt32(VID_OBJECT_ID));
      if (object == nullptr)
      {
         sendResult(request.getId(), RCC_INVALID_OBJECT_ID);
         return;
      }
      if (!object->checkAccessRights(getUserId(), OBJECT_ACCESS_READ))
      {
         writeAuditLog(L"SYSCFG", false, object->getId(), L"Access denied on object read");
         sendResult(request.getId(), RCC_ACCESS_DENIED);
         return;
      }
   }
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   FillPhysicalLinksMessage(object.get(), getUserId(), request.getFieldAsUInt32(VID_PATCH_PANEL_ID), &response);
   response.setField(VID_RCC, RCC_SUCCESS);
   sendMessage(response);
}

void ClientSession::updatePhysicalLink(const OVCPMessage &request)
{
   uint32_t linkId = request.getFieldAsUInt32(LINK_ID_FIELD);
   uint32_t rcc = UpdatePhysicalLinkFromMessage(request, getUserId());
   if (rcc == RCC_SUCCESS)
   {
      writeAuditLog(L"SYSCFG", true, 0, L"Physical link [%u] updated", linkId);
   }
   else if (rcc == RCC_ACCESS_DENIED)
   {
      writeAuditLog(L"SYSCFG", false, 0, L"Access denied on physical link [%u] update", linkId);
   }
   else
   {
      rcc = RCC_INVALID_PHYSICAL_LINK_ID;
   }
   sendResult(request.getId(), rcc);
}

void ClientSession::deletePhysicalLink(const OVCPMessage &request)
{
   uint32_t linkId = request.getFieldAsUInt32(VID_PHYSICAL_LINK_ID);
   if (!DeletePhysicalLink(linkId, getUserId()))
   {
      writeAuditLog(L"SYSCFG", false, 0, L"Access denied on physical link [%u] delete", linkId);
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   writeAuditLog(L"SYSCFG", true, 0, L"Physical link [%u] deleted", linkId);
   sendResult(request.getId(), RCC_SUCCESS);
}
