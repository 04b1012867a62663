// NETCONF metrics of a node: "query:xpath", answered by the NETCONF proxy
// agent from the document the query definition retrieves.
#include "ovcore-config-tools-netconf-queries.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-lookup.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovlog.h>
#include <ovsrv-agent-connection.h>
#include <ovsrv-agent-errors.h>

#include <cwchar>
#include <memory>

#define NETCONF_DC_DEBUG_TAG L"dc.netconf"

static OVCPMessage *SendNetconfDocumentQuery(AgentConnectionEx *connection, const NetconfTarget &target,
                                             const NetconfQueryDefinition &query, const wchar_t *xpath)
{
   OVCPMessage request(CMD_NETCONF_GET, 0, connection->getProtocolVersion());
   SetSSHTargetFields(&request, target.address, target.port, target.login, target.password, target.keyId);
   request.setField(VID_TIMEOUT, query.getRequestTimeout());
   request.setField(VID_RETENTION_TIME, query.getCacheRetentionTime());
   request.setField(VID_NETCONF_DATASTORE, query.getDatastore());
   request.setField(VID_NETCONF_FILTER_TYPE, query.getFilterType());
   if (!query.getFilter().isEmpty())
      request.setField(VID_FILTER, query.getFilter());
   request.setField(VID_NUM_PARAMETERS, static_cast<uint32_t>(1));
   request.setField(VID_LIST_BASE, xpath);
   return connection->customRequestWithWork(&request, query.getRequestTimeout());
}

// "query:xpath": the first value the XPath matches in the document of the
// query definition, read by the NETCONF proxy agent. NOT_SUPPORTED for a
// malformed name or an unknown query, COMM_ERROR when the agent cannot be
// asked or fails, NO_SUCH_INSTANCE when nothing matches.
DataCollectionError Node::getMetricFromNetconf(const wchar_t *metric, wchar_t *buffer, size_t size)
{
   const wchar_t *separator = wcschr(metric, L':');
   if ((separator == nullptr) || (separator == metric) || (separator[1] == 0))
   {
      ovlog_debug_tag(NETCONF_DC_DEBUG_TAG, 6, L"Node::getMetricFromNetconf(%ls [%u]): invalid metric name \"%ls\"", name, id, metric);
      return DCE_NOT_SUPPORTED;
   }
   String queryName(metric, separator - metric);
   std::shared_ptr<NetconfQueryDefinition> query = FindNetconfQueryDefinition(queryName);
   if (query == nullptr)
   {
      ovlog_debug_tag(NETCONF_DC_DEBUG_TAG, 6, L"Node::getMetricFromNetconf(%ls [%u]): unknown query definition \"%ls\"", name, id,
                      queryName.cstr());
      return DCE_NOT_SUPPORTED;
   }
   NetconfTarget target = getNetconfTarget();
   if (isPortBlocked(target.port, true))
   {
      ovlog_debug_tag(NETCONF_DC_DEBUG_TAG, 5, L"Node::getMetricFromNetconf(%ls [%u]): NETCONF port %u blocked by port stop list", name, id,
                      static_cast<uint32_t>(target.port));
      return DCE_COMM_ERROR;
   }
   auto proxy = std::static_pointer_cast<Node>(FindObjectById(getEffectiveProxy(ProxyKind::NETCONF), OBJECT_NODE));
   if (proxy == nullptr)
   {
      ovlog_debug_tag(NETCONF_DC_DEBUG_TAG, 6, L"Node::getMetricFromNetconf(%ls [%u]): invalid NETCONF proxy node", name, id);
      return DCE_COMM_ERROR;
   }
   std::shared_ptr<AgentConnectionEx> connection = proxy->acquireProxyConnection(NETCONF_PROXY);
   if (connection == nullptr)
   {
      ovlog_debug_tag(NETCONF_DC_DEBUG_TAG, 6, L"Node::getMetricFromNetconf(%ls [%u]): cannot acquire connection to proxy agent", name, id);
      return DCE_COMM_ERROR;
   }
   if (!connection->canCarryPassword(target.password, L"NETCONF query"))
      return DCE_COMM_ERROR;

   std::unique_ptr<OVCPMessage> reply(SendNetconfDocumentQuery(connection.get(), target, *query, separator + 1));
   if (reply == nullptr)
   {
      ovlog_debug_tag(NETCONF_DC_DEBUG_TAG, 6, L"Node::getMetricFromNetconf(%ls [%u]): timeout waiting for proxy agent response", name, id);
      return DCE_COMM_ERROR;
   }
   uint32_t rcc = reply->getFieldAsUInt32(VID_RCC);
   if (rcc != ERR_SUCCESS)
   {
      ovlog_debug_tag(NETCONF_DC_DEBUG_TAG, 6, L"Node::getMetricFromNetconf(%ls [%u]): agent error %u", name, id, rcc);
      return DCE_COMM_ERROR;
   }
   if (reply->getFieldAsInt32(VID_NUM_PARAMETERS) < 1)
      return DCE_NO_SUCH_INSTANCE;
   reply->getFieldAsString(VID_LIST_BASE + 1, buffer, size);
   return DCE_SUCCESS;
}
