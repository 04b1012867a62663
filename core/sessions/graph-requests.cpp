// Clients that list, read, save and delete predefined graphs; the graphs
// and their access checks belong to their registry, these requests audit
// the outcome and tell the other sessions about changes.
#include "ovcore-config-tools-graphs.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp-notify-codes.h>
#include <ovcp.h>
#include <ovrcc.h>

// The final 0 stands where getGraph passes a graph id, so this reply isn't narrowed to one graph.
void ClientSession::getGraphList(const OVCPMessage &request)
{
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   FillGraphListMessage(&reply, getUserId(), request.getFieldAsBoolean(VID_GRAPH_TEMPLATE), 0);
   sendMessage(reply);
}

void ClientSession::getGraph(const OVCPMessage &request)
{
   uint32_t graphId = request.getFieldAsUInt32(VID_GRAPH_ID);
   // The check comes before the fill, so a refused client gets the result code and nothing of the
   // graph.
   uint32_t rcc = CheckGraphAccess(graphId, getUserId(), GRAPH_ACCESS_READ);
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   if (rcc == RCC_SUCCESS)
      FillGraphListMessage(&reply, getUserId(), false, graphId);
   reply.setField(VID_RCC, rcc);
   sendMessage(reply);
}

void ClientSession::saveGraph(const OVCPMessage &request)
{
   uint32_t graphId = request.getFieldAsUInt32(VID_GRAPH_ID);
   // The id goes in as the client sent it and is passed by address, so SaveGraph can replace it.
   // The audit entry, the update and the reply therefore use the variable after this call, not the
   // request's field.
   uint32_t rcc = SaveGraph(request, getUserId(), &graphId);
   if (rcc == RCC_SUCCESS)
   {
      writeAuditLog(L"SYSCFG", true, 0, L"Predefined graph [%u] saved", graphId);
      // Message id 0, since this answers no request; the sender gets its own reply below.
      OVCPMessage update(CMD_GRAPH_UPDATE, 0);
      FillGraphUpdateMessage(&update, graphId);
      NotifyClientsOnGraphUpdate(update, graphId);
   }
   else if (rcc == RCC_ACCESS_DENIED)
   {
      writeAuditLog(L"SYSCFG", false, 0, L"Access denied on saving predefined graph [%u]", graphId);
   }
   sendResult(request.getId(), rcc, VID_GRAPH_ID, graphId);
}

void ClientSession::deleteGraph(const OVCPMessage &request)
{
   uint32_t graphId = request.getFieldAsUInt32(VID_GRAPH_ID);
   uint32_t rcc = DeleteGraph(graphId, getUserId());
   if (rcc == RCC_SUCCESS)
   {
      writeAuditLog(L"SYSCFG", true, 0, L"Predefined graph [%u] deleted", graphId);
      // The graph is already deleted here, so its id is announced without the per-session read
      // check that updates get.
      NotifyClientSessions(NOTIFY_PREDEFINED_GRAPHS_DELETED, graphId);
   }
   else if (rcc == RCC_ACCESS_DENIED)
   {
      writeAuditLog(L"SYSCFG", false, 0, L"Access denied on predefined graph [%u] deletion", graphId);
   }
   sendResult(request.getId(), rcc);
}
