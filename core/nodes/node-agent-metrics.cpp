// Metrics, tables and lists read from the node's own agent.
#include "ovcore-datacoll-collector.h"
#include "ovcore-nodes-node.h"

#include <ovsrv-agent-connection.h>
#include <ovsrv-agent-errors.h>
#include <ovstrlist.h>
#include <ovtable.h>

static DataCollectionError CollectionErrorFromAgent(uint32_t agentError)
{
   switch (agentError)
   {
      case ERR_SUCCESS:
         return DCE_SUCCESS;
      case ERR_UNKNOWN_METRIC:
      case ERR_UNSUPPORTED_METRIC:
         return DCE_NOT_SUPPORTED;
      case ERR_NO_SUCH_INSTANCE:
         return DCE_NO_SUCH_INSTANCE;
      case ERR_INTERNAL_ERROR:
         return DCE_COLLECTION_ERROR;
      case ERR_ACCESS_DENIED:
         return DCE_ACCESS_DENIED;
      default:
         return DCE_COMM_ERROR;
   }
}

static bool IsConnectionLost(uint32_t agentError)
{
   return (agentError == ERR_REQUEST_TIMEOUT) || (agentError == ERR_NOT_CONNECTED) || (agentError == ERR_CONNECTION_BROKEN);
}

uint32_t Node::requestFromAgent(const std::function<uint32_t(AgentConnection &)> &request)
{
   uint32_t rc = ERR_NOT_CONNECTED;
   for (int attempt = 0; attempt < 2; attempt++)
   {
      std::shared_ptr<AgentConnectionEx> connection = acquireAgentConnection();
      if (connection == nullptr)
         return ERR_NOT_CONNECTED;
      rc = request(*connection);
      if (!IsConnectionLost(rc))
         break;
      dropAgentConnection(connection);
   }
   return rc;
}

DataCollectionError Node::getMetricFromAgent(const wchar_t *name, wchar_t *buffer, size_t size)
{
   return CollectionErrorFromAgent(
       requestFromAgent([name, buffer, size](AgentConnection &connection) { return connection.getParameter(name, buffer, size); }));
}

double Node::getMetricFromAgentAsDouble(const wchar_t *name, double defaultValue)
{
   wchar_t text[DCI_VALUE_BUFFER_SIZE];
   if (getMetricFromAgent(name, text, DCI_VALUE_BUFFER_SIZE) != DCE_SUCCESS)
      return defaultValue;
   wchar_t *end;
   double value = wcstod(text, &end);
   return ((end != text) && (*end == 0)) ? value : defaultValue;
}

int32_t Node::getMetricFromAgentAsInt32(const wchar_t *name, int32_t defaultValue)
{
   wchar_t text[DCI_VALUE_BUFFER_SIZE];
   if (getMetricFromAgent(name, text, DCI_VALUE_BUFFER_SIZE) != DCE_SUCCESS)
      return defaultValue;
   wchar_t *end;
   long value = wcstol(text, &end, 0);
   return ((end != text) && (*end == 0) && (value >= INT32_MIN) && (value <= INT32_MAX)) ? static_cast<int32_t>(value) : defaultValue;
}

DataCollectionError Node::getTableFromAgent(const wchar_t *name, std::shared_ptr<Table> *table)
{
   Table *result = nullptr;
   DataCollectionError rc =
       CollectionErrorFromAgent(requestFromAgent([name, &result](AgentConnection &connection) { return connection.getTable(name, &result); }));
   if (rc == DCE_SUCCESS)
      table->reset(result);
   return rc;
}

DataCollectionError Node::getListFromAgent(const wchar_t *name, StringList **list)
{
   StringList *result = nullptr;
   DataCollectionError rc =
       CollectionErrorFromAgent(requestFromAgent([name, &result](AgentConnection &connection) { return connection.getList(name, &result); }));
   if (rc == DCE_SUCCESS)
      *list = result;
   return rc;
}
