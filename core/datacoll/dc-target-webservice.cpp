// Values and lists read from web services: the target's web service proxy
// node asks its agent, which fetches the document and returns what lies at
// the metric's path.
#include "ovcore-datacoll-target.h"
#include "ovcore-datacoll-zone-proxy.h"
#include "ovcore-dc-services-websvc.h"
#include "ovcore-objects-macros.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects.h"
#include "webservice-metric-name.h"

#include <ovlog.h>
#include <ovsrv-agent-connection.h>
#include <ovsrvflags.h>
#include <ovstrlist.h>
#include <ovstrmap.h>
#include <ovtext.h>

// Answers a metric or list request by choosing a proxy node, splitting the metric name into
// definition, arguments and path, expanding the URL and headers, and passing the request to the
// proxy's agent connection. Both public getters go through queryWebService and differ in request
// type and in where the result goes: a single value is copied into the caller's buffer, a list is
// collected in a StringList. Zone proxies are chosen through this function pointer, which
// SetZoneProxySelector stores; while it is null, that step is skipped.
static ZoneProxySelector s_zoneProxySelector = nullptr;

void SetZoneProxySelector(ZoneProxySelector selector)
{
   s_zoneProxySelector = selector;
}

// The target's own setting wins, then the zone's proxy, then the management node. A target in zone
// 7 with no proxy set falls back to the management node when zoning is off or the selector returns
// 0.
uint32_t DataCollectionTarget::getEffectiveWebServiceProxy()
{
   uint32_t proxyId = getWebServiceProxy();
   if (proxyId != 0)
      return proxyId;
   int32_t zoneUIN = getZoneUIN();
   if (IsServerFlagSet(AF_ENABLE_ZONING) && (zoneUIN != 0) && (s_zoneProxySelector != nullptr))
      proxyId = s_zoneProxySelector(zoneUIN, this);
   return (proxyId != 0) ? proxyId : g_dwMgmtNode;
}

// Keeps an expanded value on one line, so that it cannot begin another header. A CR LF pair
// becomes two spaces.
static String WithoutLineBreaks(StringBuffer text)
{
   text.replace(L"\r", L" ");
   text.replace(L"\n", L" ");
   return String(text);
}

String ExpandWebServiceUrl(const WebServiceDefinition &definition, const std::shared_ptr<NetObj> &object, const StringList &arguments)
{
   StringList encoded;
   // Each argument is encoded before it is inserted, so "a&b" goes in as "a%26b" and stays one
   // value. The definition's own URL text is not encoded here.
   for (int i = 0; i < arguments.size(); i++)
      encoded.add(PercentEncoded(arguments.get(i)));
   return String(ExpandText(definition.url, object, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &encoded));
}

StringMap ExpandWebServiceHeaders(const WebServiceDefinition &definition, const std::shared_ptr<NetObj> &object, const StringList &arguments)
{
   StringMap headers;
   // Headers take the arguments unencoded, as percent encoding belongs to the URL. Only the value
   // is expanded; the key is used as it stands.
   for (KeyValuePair<const wchar_t> header : definition.headers)
      headers.set(header.key,
                  WithoutLineBreaks(ExpandText(header.value, object, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &arguments)));
   return headers;
}

static DataCollectionError ReadWebServiceResult(uint32_t agentRcc, int requestType, const StringMap &values, const String &path,
                                                wchar_t *buffer, size_t size)
{
   if (agentRcc != ERR_SUCCESS)
      return DCE_COMM_ERROR;
   // A list was already filled by the agent call, and getListFromWebService passes a null buffer,
   // so this must return before the copy below.
   if (requestType == static_cast<int>(WebServiceRequestType::LIST))
      return DCE_SUCCESS;
   const wchar_t *value = values.get(path.cstr());
   // The request succeeded, but nothing was returned for the path.
   if (value == nullptr)
      return DCE_NO_SUCH_INSTANCE;
   // A longer value is cut to fit: with size 4, "12345" becomes "123" and the terminator.
   wcslcpy(buffer, value, size);
   return DCE_SUCCESS;
}

// The parameter name hides the member of the same name, hence this->name for the target in the log
// lines. An unusable metric name or unknown definition gives DCE_NOT_SUPPORTED; a missing proxy
// node or connection gives DCE_COMM_ERROR.
DataCollectionError DataCollectionTarget::queryWebService(const wchar_t *name, int requestType, wchar_t *buffer, size_t size, StringList *list)
{
   uint32_t proxyId = getEffectiveWebServiceProxy();
   // The lookup is limited to OBJECT_NODE, which the unchecked cast relies on.
   auto proxy = std::static_pointer_cast<DataCollectionTarget>(FindObjectById(proxyId, OBJECT_NODE));
   if (proxy == nullptr)
   {
      ovlog_debug(7, L"DataCollectionTarget(%ls)->queryWebService(%ls): cannot find proxy node [%u]", this->name, name, proxyId);
      return DCE_COMM_ERROR;
   }

   WebServiceMetricName parts;
   switch (ParseWebServiceMetricName(name, &parts))
   {
      case WebServiceNameError::MISSING_PATH:
         ovlog_debug(7, L"DataCollectionTarget(%ls)->queryWebService(%ls): missing parameter path", this->name, name);
         return DCE_NOT_SUPPORTED;
      case WebServiceNameError::BAD_ARGUMENT_LIST:
         ovlog_debug(7, L"DataCollectionTarget(%ls)->queryWebService(%ls): error parsing argument list", this->name, name);
         return DCE_NOT_SUPPORTED;
      case WebServiceNameError::NONE:
         break;
   }

   std::shared_ptr<WebServiceDefinition> definition = FindWebServiceDefinition(parts.definition);
   if (definition == nullptr)
   {
      ovlog_debug(7, L"DataCollectionTarget(%ls)->queryWebService(%ls): cannot find web service definition", this->name, name);
      return DCE_NOT_SUPPORTED;
   }
   // Acquired only once the name and definition have proved usable, so a bad metric name costs no
   // connection.
   std::shared_ptr<AgentConnection> connection = proxy->acquireWebServiceProxyConnection();
   if (connection == nullptr)
   {
      ovlog_debug(7, L"DataCollectionTarget(%ls)->queryWebService(%ls): cannot acquire proxy connection", this->name, name);
      return DCE_COMM_ERROR;
   }

   // Macros in the URL and headers are expanded for this target, not for the proxy node.
   std::shared_ptr<NetObj> context = self();
   String url = ExpandWebServiceUrl(*definition, context, parts.arguments);
   StringMap headers = ExpandWebServiceHeaders(*definition, context, parts.arguments);

   StringList queries;
   // The one path asked for is also the key under which ReadWebServiceResult looks up the value.
   queries.add(parts.path);
   StringMap values;
   uint32_t flags = definition->flags;
   // The last argument loses its type in the cast to void, so it must agree with the request type:
   // a StringList for LIST, a StringMap otherwise.
   uint32_t agentRcc = connection->queryWebService(
       static_cast<WebServiceRequestType>(requestType), url, definition->httpRequestMethod, definition->requestData, definition->requestTimeout,
       definition->cacheRetentionTime, definition->login, definition->password, definition->authType, headers, queries,
       (flags & WS_VERIFY_CERTIFICATE) != 0, (flags & WS_VERIFY_HOST) != 0, (flags & WS_FOLLOW_LOCATION) != 0,
       (flags & WS_FORCE_PLAIN_TEXT_PARSER) != 0,
       (requestType == static_cast<int>(WebServiceRequestType::LIST)) ? static_cast<void *>(list) : static_cast<void *>(&values));
   DataCollectionError rc = ReadWebServiceResult(agentRcc, requestType, values, parts.path, buffer, size);
   ovlog_debug(7, L"DataCollectionTarget(%ls)->queryWebService(%ls): rc=%d", this->name, name, rc);
   return rc;
}

DataCollectionError DataCollectionTarget::getMetricFromWebService(const wchar_t *name, wchar_t *buffer, size_t size)
{
   return queryWebService(name, static_cast<int>(WebServiceRequestType::PARAMETERS), buffer, size, nullptr);
}

DataCollectionError DataCollectionTarget::getListFromWebService(const wchar_t *name, StringList **list)
{
   // Owned here until the query succeeds; then the caller receives the list and has to delete it.
   // On failure it is deleted and the caller's pointer is set to null.
   auto values = new StringList();
   DataCollectionError rc = queryWebService(name, static_cast<int>(WebServiceRequestType::LIST), nullptr, 0, values);
   if (rc != DCE_SUCCESS)
   {
      delete values;
      values = nullptr;
   }
   *list = values;
   return rc;
}
