// Metrics, tables and lists read from the node's own agent.
#include "ovcore-datacoll-collector.h"
#include "ovcore-nodes-node.h"
#include "node-agent-link-internal.h"

#include <ovlog.h>
#include <ovsrv-agent-connection.h>
#include <ovsrv-agent-errors.h>
#include <ovstrlist.h>
#include <ovtable.h>

#include <cerrno>
#include <cwchar>

#define AGENT_READ_DEBUG_TAG L"dc.agent"

// Requests one read may make: a lost link is renewed at most twice.
static constexpr int AGENT_READ_ATTEMPTS = 3;

// The agent's final answers; any other code is asked again.
static bool IsFinalAgentAnswer(uint32_t agentError, DataCollectionError *result)
{
   switch (agentError)
   {
      case ERR_SUCCESS:
         *result = DCE_SUCCESS;
         return true;
      case ERR_UNKNOWN_METRIC:
      case ERR_UNSUPPORTED_METRIC:
         *result = DCE_NOT_SUPPORTED;
         return true;
      case ERR_INTERNAL_ERROR:
         *result = DCE_COLLECTION_ERROR;
         return true;
      case ERR_NO_SUCH_INSTANCE:
         *result = DCE_NO_SUCH_INSTANCE;
         return true;
      default:
         return false;
   }
}

static bool IsConnectionLost(uint32_t agentError)
{
   return (agentError == ERR_REQUEST_TIMEOUT) || (agentError == ERR_NOT_CONNECTED) || (agentError == ERR_CONNECTION_BROKEN);
}

uint32_t NodeAgentLinkSteps::requestFromAgent(Node &node, const std::function<uint32_t(AgentConnection &)> &request)
{
   uint32_t agentError = ERR_NOT_CONNECTED;
   DataCollectionError ignored;
   std::shared_ptr<AgentConnectionEx> connection = node.getAgentConnection(false);
   for (int attempt = 0; (attempt < AGENT_READ_ATTEMPTS) && (connection != nullptr); attempt++)
   {
      agentError = request(*connection);
      if (IsFinalAgentAnswer(agentError, &ignored))
      {
         node.setLastAgentCommTime(time(nullptr));
         break;
      }
      if (IsConnectionLost(agentError))
         connection = node.getAgentConnection(false);
   }
   return agentError;
}

// A metric's arguments can carry credentials (an SSH command's password):
// the debug log shows only what comes before them.
static String MetricNameForLog(const wchar_t *name)
{
   const wchar_t *arguments = wcschr(name, L'(');
   if (arguments == nullptr)
      return String(name);
   StringBuffer shown;
   shown.append(name, arguments - name);
   shown.append(L"(...)");
   return shown;
}

DataCollectionError NodeAgentLinkSteps::readFromAgent(Node &node, const wchar_t *debugFormat, const wchar_t *name,
                                                      const std::function<uint32_t(AgentConnection &)> &request)
{
   if ((node.getState() & (DCSF_UNREACHABLE | NSF_AGENT_UNREACHABLE)) || (node.getFlags() & NF_DISABLE_AGENT) ||
       !(node.getCapabilities() & NC_IS_NATIVE_AGENT))
      return DCE_COMM_ERROR;
   uint32_t agentError = requestFromAgent(node, request);
   DataCollectionError result;
   if (!IsFinalAgentAnswer(agentError, &result))
      result = DCE_COMM_ERROR;
   ovlog_debug_tag(AGENT_READ_DEBUG_TAG, 7, debugFormat, node.getName(), MetricNameForLog(name).cstr(), agentError,
                   static_cast<int>(result));
   return result;
}

// One metric, table or list of the node's own agent over its primary
// connection (size in characters); COMM_ERROR at once for a node or agent
// marked unreachable, a disabled agent or a node without one. At most
// three requests: a lost link or time-out reconnects, other failures ask
// again. The table and the new list are set only on success.
DataCollectionError Node::getMetricFromAgent(const wchar_t *name, wchar_t *buffer, size_t size)
{
   return NodeAgentLinkSteps::readFromAgent(*this, L"Node(%ls)->getMetricFromAgent(%ls): agentError=%u rc=%d", name,
                                            [name, buffer, size](AgentConnection &connection)
                                            { return connection.getParameter(name, buffer, size); });
}

DataCollectionError Node::getTableFromAgent(const wchar_t *name, std::shared_ptr<Table> *table)
{
   Table *result = nullptr;
   DataCollectionError rc = NodeAgentLinkSteps::readFromAgent(*this, L"Node(%ls)->getTableFromAgent(%ls): error=%u result=%d", name,
                                                              [name, &result](AgentConnection &connection)
                                                              {
                                                                 delete result;
                                                                 result = nullptr;
                                                                 return connection.getTable(name, &result);
                                                              });
   if (rc == DCE_SUCCESS)
      table->reset(result);
   else
      delete result;
   return rc;
}

DataCollectionError Node::getListFromAgent(const wchar_t *name, StringList **list)
{
   *list = nullptr;
   StringList *result = nullptr;
   DataCollectionError rc = NodeAgentLinkSteps::readFromAgent(*this, L"Node(%ls)->getListFromAgent(%ls): agentError=%u rc=%d", name,
                                                              [name, &result](AgentConnection &connection)
                                                              {
                                                                 delete result;
                                                                 result = nullptr;
                                                                 return connection.getList(name, &result);
                                                              });
   if (rc == DCE_SUCCESS)
      *list = result;
   else
      delete result;
   return rc;
}

// The metric's text read whole by the converter (which sets the end and
// errno); false when the read failed or characters are left over.
template <typename T, typename Convert> static T ConvertAgentMetric(Node *node, const wchar_t *name, T defaultValue, Convert convert)
{
   wchar_t text[DCI_VALUE_BUFFER_SIZE];
   if (node->getMetricFromAgent(name, text, DCI_VALUE_BUFFER_SIZE) != DCE_SUCCESS)
      return defaultValue;
   wchar_t *end;
   errno = 0;
   T value;
   if (!convert(text, &end, &value) || (end == text) || (*end != 0) || (errno == ERANGE))
      return defaultValue;
   return value;
}

// The metric as a number, the whole text read (integers in base 10,
// "0x" hexadecimal or leading "0" octal); defaultValue when the request
// fails or the text is not a number of the type.
double Node::getMetricFromAgentAsDouble(const wchar_t *name, double defaultValue)
{
   return ConvertAgentMetric<double>(this, name, defaultValue, [](const wchar_t *text, wchar_t **end, double *value) {
      *value = wcstod(text, end);
      return true;
   });
}

int32_t Node::getMetricFromAgentAsInt32(const wchar_t *name, int32_t defaultValue)
{
   return ConvertAgentMetric<int32_t>(this, name, defaultValue, [](const wchar_t *text, wchar_t **end, int32_t *value) {
      long long n = wcstoll(text, end, 0);
      *value = static_cast<int32_t>(n);
      return (n >= INT32_MIN) && (n <= INT32_MAX);
   });
}

// An unsigned conversion also takes "-1"; a sign is no unsigned number.
static bool IsSigned(const wchar_t *text)
{
   while (iswspace(*text))
      text++;
   return *text == L'-';
}

uint32_t Node::getMetricFromAgentAsUInt32(const wchar_t *name, uint32_t defaultValue)
{
   return ConvertAgentMetric<uint32_t>(this, name, defaultValue, [](const wchar_t *text, wchar_t **end, uint32_t *value) {
      unsigned long long n = wcstoull(text, end, 0);
      *value = static_cast<uint32_t>(n);
      return !IsSigned(text) && (n <= UINT32_MAX);
   });
}

int64_t Node::getMetricFromAgentAsInt64(const wchar_t *name, int64_t defaultValue)
{
   return ConvertAgentMetric<int64_t>(this, name, defaultValue, [](const wchar_t *text, wchar_t **end, int64_t *value) {
      *value = wcstoll(text, end, 0);
      return true;
   });
}

uint64_t Node::getMetricFromAgentAsUInt64(const wchar_t *name, uint64_t defaultValue)
{
   return ConvertAgentMetric<uint64_t>(this, name, defaultValue, [](const wchar_t *text, wchar_t **end, uint64_t *value) {
      *value = wcstoull(text, end, 0);
      return !IsSigned(text);
   });
}
