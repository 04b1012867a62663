// The SNMP trap mappings as a client lists, creates, changes and deletes
// them; every request needs the trap configuration right.
#include "trap-mapping-requests.h"

#include "ovcore-comm-trap-mappings.h"
#include "ovcore-security-system-rights.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

namespace
{
// Answers trap mapping requests after a check of the caller's right, with replies carrying the
// request's own id. Edits share one handler, whose operation number picks the mapping function to
// call and the audit text to write. The two listing handlers differ in transport: one sends a
// result and then has the mappings sent through a callback, the other packs them into a single
// reply.
enum TrapMappingOperation
{
   TRAP_CREATE = 1,
   TRAP_MODIFY = 2,
   TRAP_DELETE = 3
};
} // namespace

void HandleEditTrap(ClientSession &session, const OVCPMessage &request, int operation)
{
   if (!session.hasSystemAccessRights(SYSTEM_ACCESS_CONFIGURE_TRAPS))
   {
      session.writeAuditLog(L"SYSCFG", false, 0, L"Access denied on trap configuration update");
      session.sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }

   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   uint32_t rcc;
   // For a create this is only a starting value: CreateNewTrapMapping receives its address, and
   // the id it leaves there goes into the reply and the audit record.
   uint32_t trapId = request.getFieldAsUInt32(VID_TRAP_ID);
   switch (operation)
   {
      case TRAP_CREATE:
         rcc = CreateNewTrapMapping(&trapId);
         if (rcc == RCC_SUCCESS)
         {
            reply.setField(VID_TRAP_ID, trapId);
            session.writeAuditLog(L"SYSCFG", true, 0, L"Trap mapping [%u] created", trapId);
         }
         break;
      case TRAP_MODIFY:
         rcc = UpdateTrapMappingFromMsg(request);
         if (rcc == RCC_SUCCESS)
            session.writeAuditLog(L"SYSCFG", true, 0, L"Trap mapping [%u] updated", trapId);
         break;
      case TRAP_DELETE:
         rcc = DeleteTrapMapping(trapId);
         if (rcc == RCC_SUCCESS)
            session.writeAuditLog(L"SYSCFG", true, 0, L"Trap mapping [%u] deleted", trapId);
         break;
      // rcc has no initial value, so this branch must set it too: operation 4, for example,
      // changes nothing and is answered with RCC_INVALID_ARGUMENT.
      default:
         rcc = RCC_INVALID_ARGUMENT;
         break;
   }
   reply.setField(VID_RCC, rcc);
   session.sendMessage(reply);
}

void HandleSendAllTraps(ClientSession &session, const OVCPMessage &request)
{
   if (!session.hasSystemAccessRights(SYSTEM_ACCESS_CONFIGURE_TRAPS))
   {
      session.sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   // The result goes out before the mappings, so the client first learns that the request was
   // accepted. The callback holds the session by reference and must not be kept beyond this call.
   session.sendResult(request.getId(), RCC_SUCCESS);
   SendTrapMappingsToClient([&session](const OVCPMessage &msg) { session.sendMessage(msg); }, request.getId());
}

void HandleSendAllTraps2(ClientSession &session, const OVCPMessage &request)
{
   if (!session.hasSystemAccessRights(SYSTEM_ACCESS_CONFIGURE_TRAPS))
   {
      session.sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   reply.setField(VID_RCC, static_cast<uint32_t>(RCC_SUCCESS));
   CreateTrapMappingMessage(&reply);
   session.sendMessage(reply);
}
