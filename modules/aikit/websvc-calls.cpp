// Web service definitions called for a data collection target through the
// agent of its effective web service proxy, as data collection calls them:
// the live document, and a data extraction path resolved by the agent. The
// core expands the URL and headers with the arguments percent-encoded and
// without line breaks, so an argument moves neither the host nor a header.
#include "aikit.h"
#include "websvc.h"

#include <ovcore-ai-functions.h>
#include <ovcore-comm-agent-connection.h>
#include <ovcore-datacoll-target.h>
#include <ovcore-dc-services-websvc.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-classes.h>
#include <ovcore-objects-lookup.h>
#include <ovcore-security-audit.h>
#include <ovjson.h>
#include <ovsrv-agent-errors.h>
#include <ovstrlist.h>
#include <ovunicode-string.h>

#include <strings.h>

namespace
{
// The limit counts characters of the wide text, not bytes of the UTF-8 it is turned into for the
// model.
const size_t DOCUMENT_LIMIT = 65536;

// Everything one request needs, filled in steps: object and definition first, then proxy and
// connection, then the arguments. The shared references keep these objects alive until the handler
// returns, which matters because the target and the connection are passed on as raw pointers.
struct WebServiceCall
{
   std::shared_ptr<NetObj> object;
   std::shared_ptr<WebServiceDefinition> definition;
   std::shared_ptr<Node> proxy;
   std::shared_ptr<AgentConnectionEx> connection;
   // Order matters, because the macros $1, $2 and so on in the URL and headers pick the arguments
   // by position.
   StringList arguments;

   // The cast is unchecked, so it is valid only once FindTargetAndDefinition has seen
   // isDataCollectionTarget() return true.
   DataCollectionTarget *target() const { return static_cast<DataCollectionTarget *>(object.get()); }
};

// The target and the definition; a refusal, or empty when both are found.
std::string FindTargetAndDefinition(json_t *arguments, uint32_t userId, WebServiceCall *call)
{
   call->object = FindObjectByNameOrId(arguments, "object", -1);
   if (call->object == nullptr)
      return Refusal(AI_OBJECT_NOT_FOUND);
   if (!call->object->isDataCollectionTarget())
      return Refusal("Object cannot be used as web service query target");
   // The right is asked of the object itself and before the definition lookup, so a user without
   // it gets the same refusal whether or not the definition exists.
   if (!call->object->checkAccessRights(userId, OBJECT_ACCESS_WEB_SERVICE_QUERY))
      return Refusal(AI_ACCESS_DENIED);
   call->definition = FindDefinitionByArgument(arguments);
   if (call->definition == nullptr)
      return Refusal("Web service definition not found");
   return std::string();
}

// Fills proxy and connection; a refusal, or empty when both are there. It goes through
// call->target(), so FindTargetAndDefinition must have succeeded on the same call first.
std::string ConnectWebServiceProxy(WebServiceCall *call)
{
   uint32_t proxyId = call->target()->getEffectiveWebServiceProxy();
   // Asking for OBJECT_NODE is what justifies the static cast to Node; a null result stays null
   // through the cast and is refused below.
   call->proxy = std::static_pointer_cast<Node>(FindObjectById(proxyId, OBJECT_NODE));
   if (call->proxy == nullptr)
      return Refusal("Web service proxy node configured for this object does not exist");
   call->connection = call->proxy->acquireProxyConnection(WEB_SERVICE_PROXY);
   if (call->connection == nullptr)
      return Refusal("Cannot establish connection with agent on web service proxy node");
   return std::string();
}

// Accepts a lone string as a list of one, so "eth0" and ["eth0"] give the same arguments.
void ReadWebServiceArgs(json_t *arguments, StringList *list)
{
   json_t *args = json_object_get(arguments, "args");
   if (json_is_string(args))
   {
      list->add(UTF8ToWide(json_string_value(args)).c_str());
      return;
   }
   // The loop runs zero times when args is absent or not an array, so such a call goes out without
   // arguments.
   size_t index;
   json_t *element;
   json_array_foreach(args, index, element)
   {
      if (json_is_string(element))
         list->add(UTF8ToWide(json_string_value(element)).c_str());
   }
}

// Every step before the request; a refusal, or empty when it may be sent.
std::string PrepareCall(json_t *arguments, uint32_t userId, WebServiceCall *call)
{
   // Each later step runs only while the refusal is still empty, because it uses what the step
   // before it stored in the call.
   std::string refusal = FindTargetAndDefinition(arguments, userId, call);
   if (refusal.empty())
      refusal = ConnectWebServiceProxy(call);
   if (refusal.empty())
      ReadWebServiceArgs(arguments, &call->arguments);
   return refusal;
}

// Adds the size of the whole document even when only its beginning is included: 70000 characters
// give documentSize 70000, a text of 65536 and truncated true, while exactly 65536 give the full
// text and truncated false.
void AddDocument(json_t *result, const WebServiceResponseData &response)
{
   size_t size = response.document.length();
   json_object_set_new(result, "documentSize", json_integer(size));
   // An empty document becomes null rather than an empty string, and the result then has no
   // "truncated" member.
   if (size == 0)
   {
      json_object_set_new(result, "document", json_null());
      return;
   }
   json_object_set_new(result, "document", json_string_w(response.document.left(DOCUMENT_LIMIT).cstr()));
   json_object_set_new(result, "truncated", json_boolean(size > DOCUMENT_LIMIT));
}

// Gives the text for the agent's error code, and the agent's own message beside it only when that
// message is not empty and says something other than the code's text.
void AddAgentError(json_t *result, const WebServiceResponseData &response)
{
   const wchar_t *agentError = AgentErrorCodeToText(response.agentErrorCode);
   json_object_set_new(result, "agentError", json_string_w(agentError));
   if (!response.errorMessage.isEmpty() && (wcscmp(response.errorMessage.cstr(), agentError) != 0))
      json_object_set_new(result, "errorMessage", json_string_w(response.errorMessage.cstr()));
}

// The expanded URL still holds whatever credentials the definition's URL
// holds, so it reaches the model masked as the definition does.
json_t *CalledUrlToJson(const WebServiceCall &call)
{
   // Expanded again here with the same object and arguments the request used, purely to show the
   // address in the result.
   String url = ExpandWebServiceUrl(*call.definition, call.object, call.arguments);
   return json_string(MaskUrlCredentials(WideToUTF8(url.cstr())).c_str());
}

// An empty list gives an empty array, so a path that succeeded without values still has its
// "values" member.
json_t *PathValuesToJson(const StringList &values)
{
   json_t *array = json_array();
   for (int i = 0; i < values.size(); i++)
      json_array_append_new(array, json_string_w(values.get(i)));
   return array;
}

// Runs the request in the form the type calls for and adds "values" or "value" to the result only
// on success. The code is returned untouched, so that the caller can choose the error text.
uint32_t QueryPath(const WebServiceCall &call, const wchar_t *path, bool list, json_t *result)
{
   // The request type and the receiver have to agree: LIST fills a StringList, PARAMETERS a
   // character buffer.
   if (list)
   {
      StringList values;
      uint32_t rcc =
          call.definition->query(call.target(), WebServiceRequestType::LIST, path, call.arguments, call.connection.get(), &values);
      if (rcc == ERR_SUCCESS)
         json_object_set_new(result, "values", PathValuesToJson(values));
      return rcc;
   }
   wchar_t value[256] = {};
   uint32_t rcc =
       call.definition->query(call.target(), WebServiceRequestType::PARAMETERS, path, call.arguments, call.connection.get(), value);
   if (rcc == ERR_SUCCESS)
      json_object_set_new(result, "value", json_string_w(value));
   return rcc;
}
} // namespace

// Reports a failed web service call as a normal result with success false, the HTTP code and the
// agent's error; a plain refusal is returned only when the request was never sent.
std::string F_QueryWebService(json_t *arguments, uint32_t userId)
{
   WebServiceCall call;
   std::string refusal = PrepareCall(arguments, userId, &call);
   if (!refusal.empty())
      return refusal;
   WebServiceResponseData response = call.definition->retrieveDocument(call.target(), call.arguments, call.connection.get());
   // Written for success and failure alike, with the outcome taken from the response, so it has to
   // follow the request.
   WriteAuditLog(L"OBJECTS", response.success, userId, nullptr, 0, call.object->getId(),
                 L"AI assistant queried web service \"%ls\" on object \"%ls\" [%u]", call.definition->name.cstr(), call.object->getName(),
                 call.object->getId());

   json_t *result = json_object();
   json_object_set_new(result, "service", json_string_w(call.definition->name.cstr()));
   json_object_set_new(result, "object", json_string_w(call.object->getName()));
   json_object_set_new(result, "proxyNode", json_string_w(call.proxy->getName()));
   json_object_set_new(result, "url", CalledUrlToJson(call));
   json_object_set_new(result, "httpRequestMethod",
                       json_string(WebServiceCodeName(WEB_SERVICE_METHOD_NAMES, WEB_SERVICE_METHOD_COUNT,
                                                      static_cast<int64_t>(call.definition->httpRequestMethod))));
   json_object_set_new(result, "success", json_boolean(response.success));
   json_object_set_new(result, "httpResponseCode", json_integer(response.httpResponseCode));
   if (response.hasRedirectUrl)
      json_object_set_new(result, "redirectUrl", json_string_w(response.redirectUrl.cstr()));
   if (response.success)
      AddDocument(result, response);
   else
      AddAgentError(result, response);
   return JsonResult(result);
}

// Does the steps of PrepareCall itself instead of calling it, so that path and type are checked
// between the lookup and the connection: a bad argument is refused without reaching for the proxy
// agent.
std::string F_TestWebServicePath(json_t *arguments, uint32_t userId)
{
   WebServiceCall call;
   std::string refusal = FindTargetAndDefinition(arguments, userId, &call);
   if (!refusal.empty())
      return refusal;
   const char *path = GetJsonStringArgument(arguments, "path", "");
   if (*path == 0)
      return Refusal("Data extraction path must be provided");
   const char *type = GetJsonStringArgument(arguments, "type", "value");
   // Letter case is ignored here, but the result reports the type in its fixed form, so "LIST"
   // comes back as "list".
   bool list = (strcasecmp(type, "list") == 0);
   if (!list && (strcasecmp(type, "value") != 0))
      return Refusal("Invalid request type specified. Supported: value, list");
   refusal = ConnectWebServiceProxy(&call);
   if (!refusal.empty())
      return refusal;
   ReadWebServiceArgs(arguments, &call.arguments);

   json_t *result = json_object();
   json_object_set_new(result, "service", json_string_w(call.definition->name.cstr()));
   json_object_set_new(result, "object", json_string_w(call.object->getName()));
   json_object_set_new(result, "path", json_string(path));
   json_object_set_new(result, "type", json_string(list ? "list" : "value"));
   std::wstring widePath = UTF8ToWide(path);
   uint32_t rcc = QueryPath(call, widePath.c_str(), list, result);
   json_object_set_new(result, "success", json_boolean(rcc == ERR_SUCCESS));
   // The metric name joins the definition's name and the path with a colon: "Weather" and "/temp"
   // give "Weather:/temp".
   if (rcc == ERR_SUCCESS)
      json_object_set_new(result, "dciMetricName", json_string((WideToUTF8(call.definition->name.cstr()) + ":" + path).c_str()));
   else
      json_object_set_new(result, "error",
                          (rcc == ERR_UNKNOWN_METRIC) ? json_string("Path did not match anything in web service response document")
                                                      : json_string_w(AgentErrorCodeToText(rcc)));
   return JsonResult(result);
}
