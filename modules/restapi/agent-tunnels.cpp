// Agent tunnels: listed, bound to a node and unbound from one. Refused
// accesses to bind and unbind are audited, since both change which node an
// agent's connection speaks for. A bind occupies the request thread while
// the core waits for the agent's certificate request.
#include "two-factor-actions-tunnels.h"

#include "object-requests.h"
#include "ovcore-nodes-tunnel-binding.h"
#include "request-texts.h"
#include "result-answers.h"

#include <ovcore-comm-tunnels.h>
#include <ovcore-objects-classes.h>
#include <ovcore-objects-lookup.h>
#include <ovcore-objects-netobj.h>
#include <ovcore-security-system-rights.h>

#include <ovrcc.h>

namespace
{
const ResultAnswer BIND_ANSWERS[] = {
    {RCC_TIMEOUT, ANY_OPERATION, 504, "Timeout waiting for certificate request completion by agent"},
    {RCC_OUT_OF_STATE_REQUEST, ANY_OPERATION, 409, "Tunnel cannot be bound in its current state (bind already in progress)"},
    {RCC_INVALID_OBJECT_ID, ANY_OPERATION, 400, "Invalid node ID"},
    {RCC_INVALID_ARGUMENT, ANY_OPERATION, 400, "Agent certificate does not provide data for selected mapping method"},
    {RCC_INVALID_TUNNEL_ID, ANY_OPERATION, 404, "Unbound tunnel with given ID not found"},
    {RCC_CERT_MAPPING_DATA_IN_USE, ANY_OPERATION, 409, "Certificate mapping data is already used by another node"},
};

// The route's number placeholder when the session may manage tunnels; 0
// with the status in *status otherwise, a refused access audited.
uint32_t TunnelRouteNumber(Context *context, const wchar_t *placeholder, const wchar_t *refusal, int *status)
{
   if (!context->checkSystemAccessRights(SYSTEM_ACCESS_MANAGE_TUNNELS))
   {
      context->writeAuditLog(L"SYSCFG", false, 0, L"%ls", refusal);
      *status = 403;
      return 0;
   }
   *status = 400;
   return context->getPlaceholderValueAsUInt32(placeholder, 0);
}

// "certificateMappingMethod" when given as a string, else by subject;
// false for a name that is no method.
bool RequestedMappingMethod(json_t *request, CertificateMappingMethod *method)
{
   *method = MAP_CERTIFICATE_BY_SUBJECT;
   if (!json_is_string(json_object_get(request, "certificateMappingMethod")))
      return true;
   return CertificateMappingMethodFromName(GetJsonText(request, "certificateMappingMethod"), method);
}
} // namespace

int H_AgentTunnelList(Context *context)
{
   if (!context->checkSystemAccessRights(SYSTEM_ACCESS_MANAGE_TUNNELS))
      return 403;
   return AnswerWithDocument(context, GetAgentTunnelsAsJson(), 200);
}

int H_AgentTunnelBind(Context *context)
{
   int status;
   uint32_t tunnelId = TunnelRouteNumber(context, L"tunnel-id", L"Access denied on binding agent tunnel", &status);
   if (tunnelId == 0)
      return status;
   json_t *request = context->getRequestDocument();
   if (request == nullptr)
   {
      context->setErrorResponse("Missing or invalid JSON body");
      return 400;
   }
   int64_t nodeId = GetJsonInteger(request, "nodeId");
   std::shared_ptr<NetObj> node =
       ((nodeId > 0) && (nodeId <= UINT32_MAX)) ? FindObjectById(static_cast<uint32_t>(nodeId), OBJECT_NODE) : nullptr;
   if (node == nullptr)
   {
      context->setErrorResponse("Invalid node ID");
      return 400;
   }
   CertificateMappingMethod method;
   if (!RequestedMappingMethod(request, &method))
   {
      context->setErrorResponse("Invalid certificate mapping method");
      return 400;
   }
   uint32_t rcc = BindAgentTunnel(tunnelId, node->getId(), context->getUserId(), method);
   if (rcc != RCC_SUCCESS)
      return AnswerResult(context, BIND_ANSWERS, ANY_OPERATION, rcc, "Agent failed to complete certificate request");
   context->writeAuditLog(L"SYSCFG", true, node->getId(), L"Agent tunnel %u bound to node %ls", tunnelId, node->getName());
   return StoreObjectChange(context, node) ? 204 : 503;
}

int H_ObjectUnbindAgentTunnel(Context *context)
{
   int status;
   uint32_t objectId = TunnelRouteNumber(context, L"object-id", L"Access denied on unbinding agent tunnel", &status);
   if (objectId == 0)
      return status;
   std::shared_ptr<NetObj> object = FindObjectById(objectId);
   if (object == nullptr)
      return 404;
   if (object->getObjectClass() != OBJECT_NODE)
   {
      context->setErrorResponse("Agent tunnels can be unbound only from nodes");
      return 400;
   }
   if (UnbindAgentTunnel(objectId, context->getUserId()) != RCC_SUCCESS)
      return 404;
   context->writeAuditLog(L"SYSCFG", true, objectId, L"Agent tunnel unbound from node %ls", object->getName());
   return StoreObjectChange(context, object) ? 204 : 503;
}
