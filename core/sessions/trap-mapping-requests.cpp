// The SNMP trap mappings as a client lists, creates, changes and deletes
// them; every request needs the trap configuration right.
#include "ovcore-comm-trap-mappings.h"
#include "ovcore-security-system-rights.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

namespace
{
enum TrapMappingOperation
{
   TRAP_CREATE = 1,
   TRAP_MODIFY = 2,
   TRAP_DELETE = 3
};
} // namespace

void ClientSession::editTrap(const OVCPMessage &request, int operation)
{
   if (!hasSystemAccessRights(SYSTEM_ACCESS_CONFIGURE_TRAPS))
   {
      writeAuditLog(L"SYSCFG", false, 0, L"Access denied on trap configuration update");
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }

   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   uint32_t rcc;
   uint32_t trapId = request.getFieldAsUInt32(VID_TRAP_ID);
   switch (operation)
   {
      case TRAP_CREATE:
         rcc = CreateNewTrapMapping(&trapId);
         if (rcc == RCC_SUCCESS)
         {
            reply.setField(VID_TRAP_ID, trapId);
            writeAuditLog(L"SYSCFG", true, 0, L"Trap mapping [%u] created", trapId);
         }
         break;
      case TRAP_MODIFY:
         rcc = UpdateTrapMappingFromMsg(request);
         if (rcc == RCC_SUCCESS)
            writeAuditLog(L"SYSCFG", true, 0, L"Trap mapping [%u] updated", trapId);
         break;
      case TRAP_DELETE:
         rcc = DeleteTrapMapping(trapId);
         if (rcc == RCC_SUCCESS)
            writeAuditLog(L"SYSCFG", true, 0, L"Trap mapping [%u] deleted", trapId);
         break;
      default:
         rcc = RCC_INVALID_ARGUMENT;
         break;
   }
   reply.setField(VID_RCC, rcc);
   sendMessage(reply);
}

void ClientSession::sendAllTraps(const OVCPMessage &request)
{
   if (!hasSystemAccessRights(SYSTEM_ACCESS_CONFIGURE_TRAPS))
   {
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   sendResult(request.getId(), RCC_SUCCESS);
   SendTrapMappingsToClient([this](const OVCPMessage &msg) { sendMessage(msg); }, request.getId());
}

void ClientSession::sendAllTraps2(const OVCPMessage &request)
{
   if (!hasSystemAccessRights(SYSTEM_ACCESS_CONFIGURE_TRAPS))
   {
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   reply.setField(VID_RCC, static_cast<uint32_t>(RCC_SUCCESS));
   CreateTrapMappingMessage(&reply);
   sendMessage(reply);
}
