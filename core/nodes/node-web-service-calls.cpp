// Ad hoc web service requests through a node's agent and the script routines that build them from
// a script's arguments.
#include "ovcore-nodes-web-service-calls.h"

#include "ovcore-comm-agent-connection.h"
#include "ovcore-datacoll-target.h"
#include "ovcore-dc-services-websvc.h"
#include "ovcore-nodes-node.h"

#include <jansson.h>
#include <ovheap.h>
#include <ovsl-errors.h>
#include <ovsl-value.h>
#include <ovsl-vm.h>
#include <ovsrv-agent-errors.h>
#include <ovstrlist.h>
#include <ovstrmap.h>

#include <cstdlib>
#include <cstring>

namespace
{
constexpr char ACCEPT_CACHED[] = "acceptCached";

WebServiceResponseData ResponseOf(WebServiceCustomRequestResult &result)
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

bool IsAcceptCached(OVSL_Value *value)
{
   return (value->getName() != nullptr) && (strcmp(value->getName(), ACCEPT_CACHED) == 0);
}

void AddParameters(StringList *parameters, int from, int argc, OVSL_Value **argv)
{
   for (int i = from; i < argc; i++)
      parameters->add(argv[i]->getValueAsCString());
}

bool IsJsonContainer(OVSL_Value *value)
{
   return value->isObject(L"JsonObject") || value->isObject(L"JsonArray");
}

String JsonText(OVSL_Value *value)
{
   json_t *json = value->toJson(16);
   char *text = json_dumps(json, JSON_INDENT(3));
   json_decref(json);
   String result = (text != nullptr) ? String(text) : String();
   free(text);
   return result;
}

int Respond(const WebServiceBinding &binding, HttpRequestMethod method, const StringList &parameters, const wchar_t *body,
            const wchar_t *contentType, bool acceptCached, OVSL_Value **result, OVSL_VM *vm)
{
   WebServiceResponseData response = MakeWebServiceCustomRequest(*binding.definition, std::static_pointer_cast<Node>(binding.node), method,
                                                                 parameters, body, contentType, acceptCached);
   *result = CreateWebServiceResponseScriptObject(vm, response);
   return OVSL_ERR_SUCCESS;
}
} // namespace

WebServiceResponseData MakeWebServiceCustomRequest(const WebServiceDefinition &definition, const std::shared_ptr<Node> &node,
                                                   HttpRequestMethod method, const StringList &parameters, const wchar_t *body,
                                                   const wchar_t *contentType, bool acceptCached)
{
   std::shared_ptr<AgentConnectionEx> connection = node->createAgentConnection(false);
   if (connection == nullptr)
   {
      WebServiceResponseData response;
      response.agentErrorCode = ERR_CONNECTION_BROKEN;
      response.errorMessage = L"No connection with agent";
      return response;
   }
   String url = ExpandWebServiceUrl(definition, node, parameters);
   StringMap headers = ExpandWebServiceHeaders(definition, node, parameters);
   if (contentType != nullptr)
      headers.set(L"Content-Type", contentType);
   WebServiceCustomRequestResult result = connection->webServiceCustomRequest(
       method, url, definition.requestTimeout, definition.login, definition.password, definition.authType, headers,
       (definition.flags & WS_VERIFY_CERTIFICATE) != 0, (definition.flags & WS_VERIFY_HOST) != 0, (definition.flags & WS_FOLLOW_LOCATION) != 0,
       acceptCached ? definition.cacheRetentionTime : 0, body);
   return ResponseOf(result);
}

int ExecuteWebServiceRequest(const WebServiceBinding &binding, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm,
                             HttpRequestMethod method)
{
   bool leadingFlag = (argc > 0) && IsAcceptCached(argv[0]);
   bool acceptCached = leadingFlag && argv[0]->isTrue() && (method == HttpRequestMethod::GET);
   StringList parameters;
   AddParameters(&parameters, leadingFlag ? 1 : 0, argc, argv);
   return Respond(binding, method, parameters, nullptr, nullptr, acceptCached, result, vm);
}

int ExecuteWebServiceRequestWithData(const WebServiceBinding &binding, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm,
                                     HttpRequestMethod method)
{
   int next = ((argc > 0) && IsAcceptCached(argv[0])) ? 1 : 0;
   if (next >= argc)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   OVSL_Value *bodyValue = argv[next++];
   String body;
   if (IsJsonContainer(bodyValue))
      body = JsonText(bodyValue);
   else if (bodyValue->isNull())
      body = binding.definition->requestData;
   else if (bodyValue->isString())
      body = bodyValue->getValueAsCString();
   else
      return OVSL_ERR_NOT_STRING;
   if ((next < argc) && IsAcceptCached(argv[next]))
      next++;
   String contentType = L"application/json";
   if (next < argc)
   {
      if (!argv[next]->isString())
         return OVSL_ERR_NOT_STRING;
      contentType = argv[next++]->getValueAsCString();
   }
   StringList parameters;
   AddParameters(&parameters, next, argc, argv);
   return Respond(binding, method, parameters, body, contentType, false, result, vm);
}
