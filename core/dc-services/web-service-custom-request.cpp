// A definition's ad hoc request, handed to the agent link that registered itself as the sender.
#include "ovcore-dc-services-websvc.h"

#include <ovsrv-agent-errors.h>

static WebServiceRequestSender s_webServiceRequestSender = nullptr;

void SetWebServiceRequestSender(WebServiceRequestSender sender)
{
   s_webServiceRequestSender = sender;
}

WebServiceResponseData NoAgentConnectionResponse()
{
   WebServiceResponseData response;
   response.agentErrorCode = ERR_CONNECTION_BROKEN;
   response.errorMessage = L"No connection with agent";
   return response;
}

WebServiceResponseData WebServiceDefinition::makeCustomRequest(const std::shared_ptr<NetObj> &node, HttpRequestMethod method,
                                                               const StringList &parameters, const wchar_t *body,
                                                               const wchar_t *contentType, bool acceptCached) const
{
   return (s_webServiceRequestSender != nullptr)
              ? s_webServiceRequestSender(*this, node, method, parameters, body, contentType, acceptCached)
              : NoAgentConnectionResponse();
}
