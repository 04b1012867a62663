// Web service requests through an agent: the sender behind every web
// service definition's custom request, and the definition's value query and
// document retrieval for a data collection target. Every form expands the
// URL with its arguments percent-encoded and the header values without line
// breaks, so an argument cannot change where a request goes nor add a header.
#include "ovcore-comm-agent-connection.h"
#include "ovcore-datacoll-target.h"
#include "ovcore-dc-services-websvc.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-macros.h"

#include <ovheap.h>
#include <ovsrv-agent-errors.h>
#include <ovstrlist.h>
#include <ovstrmap.h>
#include <ovtext.h>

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

String ExpandedRequestData(const WebServiceDefinition &definition, const std::shared_ptr<NetObj> &context, const StringList &arguments)
{
   return String(ExpandText(definition.requestData, context, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &arguments));
}

WebServiceResponseData SendThrough(AgentConnectionEx *connection, const WebServiceDefinition &definition, const std::shared_ptr<NetObj> &context,
                                   HttpRequestMethod method, const StringList &arguments, const wchar_t *body, const wchar_t *contentType,
                                   uint32_t cacheRetentionTime)
{
   String url = ExpandWebServiceUrl(definition, context, arguments);
   StringMap headers = ExpandWebServiceHeaders(definition, context, arguments);
   if (contentType != nullptr)
      headers.set(L"Content-Type", contentType);
   WebServiceCustomRequestResult result = connection->webServiceCustomRequest(
       method, url, definition.requestTimeout, definition.login, definition.password, definition.authType, headers,
       (definition.flags & WS_VERIFY_CERTIFICATE) != 0, (definition.flags & WS_VERIFY_HOST) != 0,
       (definition.flags & WS_FOLLOW_LOCATION) != 0, cacheRetentionTime, body);
   return WebServiceResponseOf(result);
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
   return SendThrough(connection.get(), definition, node, method, parameters, body, contentType,
                      acceptCached ? definition.cacheRetentionTime : 0);
}

const bool s_webServiceSenderRegistered = (SetWebServiceRequestSender(SendWebServiceRequestThroughAgent), true);
} // namespace

WebServiceResponseData WebServiceDefinition::retrieveDocument(DataCollectionTarget *target, const StringList &arguments,
                                                              AgentConnectionEx *connection) const
{
   if (connection == nullptr)
      return NoAgentConnectionResponse();
   std::shared_ptr<NetObj> context = FindObjectById(target->getId());
   String body = ExpandedRequestData(*this, context, arguments);
   return SendThrough(connection, *this, context, httpRequestMethod, arguments, body, nullptr, 0);
}

uint32_t WebServiceDefinition::query(DataCollectionTarget *target, WebServiceRequestType type, const wchar_t *path, const StringList &arguments,
                                     AgentConnection *connection, void *result) const
{
   if (connection == nullptr)
      return ERR_NOT_CONNECTED;
   std::shared_ptr<NetObj> context = FindObjectById(target->getId());
   String url = ExpandWebServiceUrl(*this, context, arguments);
   String body = ExpandedRequestData(*this, context, arguments);
   StringMap headers = ExpandWebServiceHeaders(*this, context, arguments);
   StringList paths;
   paths.add(path);
   StringMap values;
   bool isList = (type == WebServiceRequestType::LIST);
   uint32_t rcc = connection->queryWebService(type, url, httpRequestMethod, body, requestTimeout, cacheRetentionTime, login, password, authType,
                                              headers, paths, (flags & WS_VERIFY_CERTIFICATE) != 0, (flags & WS_VERIFY_HOST) != 0,
                                              (flags & WS_FOLLOW_LOCATION) != 0, (flags & WS_FORCE_PLAIN_TEXT_PARSER) != 0,
                                              isList ? result : &values);
   if ((rcc != ERR_SUCCESS) || isList)
      return rcc;
   const wchar_t *value = values.get(path);
   if (value == nullptr)
      return ERR_UNKNOWN_METRIC;
   wcslcpy(static_cast<wchar_t *>(result), value, 256);
   return ERR_SUCCESS;
}
