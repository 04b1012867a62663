// Ad hoc web service requests through a node's agent: the sender behind every web service
// definition's custom request.
#include "ovcore-comm-agent-connection.h"
#include "ovcore-datacoll-target.h"
#include "ovcore-dc-services-websvc.h"
#include "ovcore-nodes-node.h"

#include <ovheap.h>
#include <ovstrlist.h>
#include <ovstrmap.h>

namespace
{
WebServiceResponseData WebServiceResponseOf(WebServiceCustomRequestResult &result)
{
   WebServiceResponseData response;
   response.success = result.success;
   response.agentErrorCode = result.agentErrorCode;
   response.httpResponseCode = result.httpResponseCode;
   response.errorMessage = String(result.errorMessage).left(255);
   response.document = (result.document != nullptr) ? result.document : L"";
   response.hasRedirectUrl = (result.redirectUrl != nullptr);
   response.redirectUrl = response.hasRedirectUrl ? result.redirectUrl : L"";
   MemFree(result.document);
   MemFree(result.redirectUrl);
   return response;
}

// Definitions are bound only to nodes, so anything else has no agent to ask.
WebServiceResponseData SendWebServiceRequestThroughAgent(const WebServiceDefinition &definition, const std::shared_ptr<NetObj> &object,
                                                         HttpRequestMethod method, const StringList &parameters, const wchar_t *body,
                                                         const wchar_t *contentType, bool acceptCached)
{
   std::shared_ptr<Node> node = std::dynamic_pointer_cast<Node>(object);
   std::shared_ptr<AgentConnectionEx> connection = (node != nullptr) ? node->createAgentConnection(false) : nullptr;
   if (connection == nullptr)
      return NoAgentConnectionResponse();
   String url = ExpandWebServiceUrl(definition, node, parameters);
   StringMap headers = ExpandWebServiceHeaders(definition, node, parameters);
   if (contentType != nullptr)
      headers.set(L"Content-Type", contentType);
   WebServiceCustomRequestResult result = connection->webServiceCustomRequest(
       method, url, definition.requestTimeout, definition.login, definition.password, definition.authType, headers,
       (definition.flags & WS_VERIFY_CERTIFICATE) != 0, (definition.flags & WS_VERIFY_HOST) != 0,
       (definition.flags & WS_FOLLOW_LOCATION) != 0, acceptCached ? definition.cacheRetentionTime : 0, body);
   return WebServiceResponseOf(result);
}

const bool s_webServiceSenderRegistered = (SetWebServiceRequestSender(SendWebServiceRequestThroughAgent), true);
} // namespace
