// The client's requests on agent tunnels: the list of tunnels, and binding
// a waiting tunnel to a node or unbinding a node's tunnel; all of them take
// the tunnel management right and are audited.
#include "ovcore-comm-tunnels.h"
#include "ovcore-nodes-tunnel-binding.h"
#include "ovcore-objects-classes.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-security-system-rights.h"
#include "ovcore-sessions.h"
#include "stored-object-change.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

namespace
{
// The highest certificate mapping method a bind request may name.
constexpr uint16_t MAX_MAPPING_METHOD = MAP_CERTIFICATE_BY_TEMPLATE_ID;
} // namespace

// The right is tested before the list is built, so a refused user gets a reply holding just the
// result code. Both outcomes are audited and share the one send at the end.
void ClientSession::getAgentTunnels(const OVCPMessage &request)
{
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   if (hasSystemAccessRights(SYSTEM_ACCESS_MANAGE_TUNNELS))
   {
      GetAgentTunnels(&reply);
      reply.setField(VID_RCC, RCC_SUCCESS);
      writeAuditLog(L"SYSCFG", true, 0, L"Read list of agent tunnels");
   }
   else
   {
      reply.setField(VID_RCC, RCC_ACCESS_DENIED);
      writeAuditLog(L"SYSCFG", false, 0, L"Access denied on reading list of agent tunnels");
   }
   sendMessage(reply);
}

void ClientSession::bindAgentTunnel(const OVCPMessage &request)
{
   if (!hasSystemAccessRights(SYSTEM_ACCESS_MANAGE_TUNNELS))
   {
      writeAuditLog(L"SYSCFG", false, 0, L"Access denied on binding agent tunnel");
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   uint16_t method = request.getFieldAsUInt16(VID_CERT_MAPPING_METHOD);
   // The value is unsigned, so an upper bound is enough. It has to be tested before the cast to
   // CertificateMappingMethod in the bind call. A request refused here changes nothing and leaves
   // no audit record.
   if (method > MAX_MAPPING_METHOD)
   {
      sendResult(request.getId(), RCC_INVALID_ARGUMENT);
      return;
   }
   uint32_t nodeId = request.getFieldAsUInt32(VID_NODE_ID);
   uint32_t rcc = BindAgentTunnel(request.getFieldAsUInt32(VID_TUNNEL_ID), nodeId, getUserId(), static_cast<CertificateMappingMethod>(method));
   // A failed bind skips this block: its code goes to the client unchanged and nothing is audited.
   if (rcc == RCC_SUCCESS)
   {
      writeAuditLog(L"SYSCFG", true, nodeId, L"Agent tunnel bound to node");
      // The bind has already happened and been audited. From here the reply carries what
      // StoredChangeResult returns for the node, so a success record in the audit log can go with
      // another code at the client.
      rcc = StoredChangeResult(FindObjectById(nodeId, OBJECT_NODE));
   }
   sendResult(request.getId(), rcc);
}

void ClientSession::unbindAgentTunnel(const OVCPMessage &request)
{
   if (!hasSystemAccessRights(SYSTEM_ACCESS_MANAGE_TUNNELS))
   {
      writeAuditLog(L"SYSCFG", false, 0, L"Access denied on unbinding agent tunnel");
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   uint32_t nodeId = request.getFieldAsUInt32(VID_NODE_ID);
   // The tunnel is named by its node alone; unlike binding, no tunnel ID is read from the request.
   uint32_t rcc = UnbindAgentTunnel(nodeId, getUserId());
   if (rcc == RCC_SUCCESS)
   {
      writeAuditLog(L"SYSCFG", true, nodeId, L"Agent tunnel unbound from node");
      rcc = StoredChangeResult(FindObjectById(nodeId, OBJECT_NODE));
   }
   sendResult(request.getId(), rcc);
}
