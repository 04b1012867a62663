// The connection history a client with the network search right reads.
#include "connection-history-request.h"

#include "ovcore-security-system-rights.h"
#include "ovcore-sessions.h"
#include "ovcore-topology-connection-history.h"

#include <ovcp-codes.h>
#include <ovcp.h>
#include <ovrcc.h>

// Checks the access right before anything is read: a refusal is audited and answered with a result
// code alone. Otherwise GetConnectionHistory fills a reply that carries the request's id, and that
// single message is sent.
void HandleGetConnectionHistory(ClientSession &session, const OVCPMessage &request)
{
   if (!session.hasSystemAccessRights(SYSTEM_ACCESS_NETWORK_SEARCH))
   {
      session.writeAuditLog(L"SECURITY", false, 0, L"Access denied for reading connection history");
      session.sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   GetConnectionHistory(request, &response);
   session.sendMessage(response);
}
