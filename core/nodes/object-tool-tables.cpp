// Table tools on a node: the tool checked, the run built with the input
// fields and their masked copy, and the result read in the background for a
// client or on the caller's thread as JSON; agent lists cut into columns by
// the tool's expression and agent tables given the tools' column formats.
#include "object-tool-run.h"
#include "ovcore-comm-agent-connection.h"
#include "ovcore-config-tools-object-tools.h"
#include "ovcore-config-tools-server-commands.h"
#include "ovcore-datacoll-table.h"
#include "ovcore-nodes-node.h"
#include "ovcore-nodes-object-tools.h"
#include "ovcore-objects-macros.h"

#include <ovdb.h>
#include <ovrcc.h>
#include <ovregex.h>
#include <ovsrv-agent-errors.h>
#include <ovstrlist.h>
#include <ovtable.h>
#include <ovthreadpool.h>

#include <vector>

namespace
{
const wchar_t TOOL_DATA_SEPARATOR = L'\x7F';
const size_t MAX_LIST_CELL = 1023;

// The data collection types of an agent's table columns that show as numbers.
int32_t ColumnFormat(int32_t dataType)
{
   switch (dataType)
   {
      case 0: // int32
      case 1: // uint32
      case 2: // int64
      case 3: // uint64
      case 7: // counter32
      case 8: // counter64
         return OBJECT_TOOL_FORMAT_INTEGER;
      case 5: // float
         return OBJECT_TOOL_FORMAT_FLOAT;
      default:
         return OBJECT_TOOL_FORMAT_TEXT;
   }
}

// A metric argument value must not close the argument list or open another.
bool IsPlainArgument(const wchar_t *value)
{
   return wcspbrk(value, L",)") == nullptr;
}

uint32_t ReadMetricTemplate(const TableToolRun &run, const wchar_t *metricTemplate, String *metric)
{
   if (!InputValuesInTemplatePass(metricTemplate, run.inputFields, IsPlainArgument))
      return RCC_INVALID_ARGUMENT;
   *metric = run.expand(metricTemplate, false);
   return RCC_SUCCESS;
}

struct ListColumn
{
   int captureGroup;
};

uint32_t LoadListColumns(uint32_t toolId, Table *table, std::vector<ListColumn> *columns)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_statement_t *stmt =
       DBPrepare(hdb, L"SELECT col_name,col_format,col_substr FROM object_tools_table_columns WHERE tool_id=? ORDER BY col_number");
   db_result_t *result = nullptr;
   if (stmt != nullptr)
   {
      DBBind(stmt, 1, DB_SQLTYPE_INTEGER, toolId);
      result = DBSelectPrepared(stmt);
      DBFreeStatement(stmt);
   }
   if (result != nullptr)
   {
      for (int row = 0; row < DBGetNumRows(result); row++)
      {
         table->addColumn(DBGetFieldAsString(result, row, 0).substring(0, TABLE_TOOL_MAX_COLUMN_NAME), DBGetFieldInt32(result, row, 1));
         columns->push_back({DBGetFieldInt32(result, row, 2)});
      }
      DBFreeResult(result);
   }
   DBConnectionPoolReleaseConnection(hdb);
   if (result == nullptr)
      return RCC_DB_FAILURE;
   return columns->empty() ? RCC_INTERNAL_ERROR : RCC_SUCCESS;
}

uint32_t ReadAgentListLines(const TableToolRun &run, const String &metric, StringList **lines)
{
   std::shared_ptr<AgentConnectionEx> connection = run.node->createAgentConnection(false);
   if (connection == nullptr)
      return RCC_COMM_FAILURE;
   return AgentErrorToRCC(connection->getList(metric, lines));
}

bool RunsInBackground(int32_t type)
{
   return (type == OBJECT_TOOL_SNMP_TABLE) || (type == OBJECT_TOOL_AGENT_LIST) || (type == OBJECT_TOOL_AGENT_TABLE);
}

// The stored tool as a run; the checks a run passes before it starts.
uint32_t PrepareRun(uint32_t toolId, const std::shared_ptr<Node> &node, const StringMap *inputFields, const StringList *passwordFields,
                    TableToolRun *run)
{
   wchar_t *data = nullptr;
   uint32_t rcc = GetObjectToolType(toolId, &run->type, &data, &run->flags);
   if (rcc != RCC_SUCCESS)
      return rcc;
   run->toolData = data;
   MemFree(data);
   if (!RunsInBackground(run->type))
      return RCC_INCOMPATIBLE_OPERATION;
   if (run->flags & OBJECT_TOOL_DISABLED)
      return RCC_TOOL_DISABLED;
   run->toolId = toolId;
   run->node = node;
   if (inputFields != nullptr)
      run->inputFields = *inputFields;
   if (!CreateMaskedInputFields(inputFields, passwordFields, &run->shownInputFields))
      run->shownInputFields = run->inputFields;
   return RCC_SUCCESS;
}

uint32_t ReadTable(const TableToolRun &run, Table **table)
{
   switch (run.type)
   {
      case OBJECT_TOOL_SNMP_TABLE:
         return ReadSnmpTable(run, table);
      case OBJECT_TOOL_AGENT_LIST:
         return ReadAgentList(run, table);
      default:
         return ReadAgentTable(run, table);
   }
}
} // namespace

String TableToolRun::expand(const wchar_t *text, bool shown) const
{
   return ExpandText(text, node, nullptr, nullptr, nullptr, userName, nullptr, nullptr, shown ? &shownInputFields : &inputFields, nullptr);
}

bool InputValuesInTemplatePass(const wchar_t *textTemplate, const StringMap &inputFields, bool (*passes)(const wchar_t *value))
{
   for (const wchar_t *p = wcsstr(textTemplate, L"%("); p != nullptr; p = wcsstr(p + 2, L"%("))
   {
      const wchar_t *end = wcschr(p, L')');
      if (end == nullptr)
         break;
      String name = String(p + 2, end - p - 2).trimmed();
      if (wcsncmp(name, L"in:", 3) != 0)
         continue;
      const wchar_t *value = inputFields.get(name.cstr() + 3);
      if ((value != nullptr) && !passes(value))
         return false;
   }
   return true;
}

uint32_t ReadAgentList(const TableToolRun &run, Table **table)
{
   const wchar_t *data = run.toolData;
   const wchar_t *first = wcschr(data, TOOL_DATA_SEPARATOR);
   const wchar_t *second = (first != nullptr) ? wcschr(first + 1, TOOL_DATA_SEPARATOR) : nullptr;
   if (second == nullptr)
      return RCC_INVALID_ARGUMENT;
   String metricTemplate(first + 1, second - first - 1);
   String metric;
   uint32_t rcc = ReadMetricTemplate(run, metricTemplate, &metric);
   if (rcc != RCC_SUCCESS)
      return rcc;

   auto result = std::make_unique<Table>();
   result->setTitle(run.expand(String(data, first - data), true));
   std::vector<ListColumn> columns;
   rcc = LoadListColumns(run.toolId, result.get(), &columns);
   if (rcc != RCC_SUCCESS)
      return rcc;
   WideRegex expression(second + 1, true);
   if (!expression.isValid())
      return RCC_BAD_REGEXP;

   StringList *lines = nullptr;
   rcc = ReadAgentListLines(run, metric, &lines);
   if (rcc != RCC_SUCCESS)
      return rcc;
   for (const wchar_t *line : *lines)
   {
      std::vector<String> groups;
      if (expression.captureAll(line, MAX_LIST_CELL, &groups) != RegexMatchResult::MATCH)
         continue; // a line that matches not, or on which the match gave up, adds nothing
      result->addRow();
      for (size_t i = 0; i < columns.size(); i++)
      {
         int group = columns[i].captureGroup;
         result->set(static_cast<int>(i), ((group >= 0) && (group < static_cast<int>(groups.size()))) ? groups[group].cstr() : L"");
      }
   }
   delete lines;
   *table = result.release();
   return RCC_SUCCESS;
}

uint32_t ReadAgentTable(const TableToolRun &run, Table **table)
{
   const wchar_t *data = run.toolData;
   const wchar_t *separator = wcschr(data, TOOL_DATA_SEPARATOR);
   if (separator == nullptr)
      return RCC_INVALID_ARGUMENT;
   String metric;
   uint32_t rcc = ReadMetricTemplate(run, separator + 1, &metric);
   if (rcc != RCC_SUCCESS)
      return rcc;
   std::shared_ptr<AgentConnectionEx> connection = run.node->createAgentConnection(false);
   if (connection == nullptr)
      return RCC_COMM_FAILURE;
   rcc = AgentErrorToRCC(connection->getTable(metric, table));
   if (rcc != RCC_SUCCESS)
      return rcc;
   for (int i = 0; i < (*table)->getNumColumns(); i++)
   {
      TableColumnDefinition *column = (*table)->getColumnDefinition(i);
      column->setDataType(ColumnFormat(column->getDataType()));
   }
   (*table)->setTitle(run.expand(String(data, separator - data), true));
   return RCC_SUCCESS;
}

uint32_t ExecuteTableTool(uint32_t toolId, const std::shared_ptr<Node> &node, std::unique_ptr<TableToolReply> reply,
                          const StringMap *inputFields, const StringList *passwordFields)
{
   auto run = std::make_shared<TableToolRun>();
   uint32_t rcc = PrepareRun(toolId, node, inputFields, passwordFields, run.get());
   if (rcc != RCC_SUCCESS)
      return rcc;
   run->userName = reply->loginName();
   std::shared_ptr<TableToolReply> sink(std::move(reply));
   ThreadPoolExecute(ThreadPoolGetByName(L"MAIN"),
                     [run, sink]()
                     {
                        Table *table = nullptr;
                        uint32_t result = ReadTable(*run, &table);
                        sink->send(result, (result == RCC_SUCCESS) ? table : nullptr);
                        delete table;
                     });
   return RCC_SUCCESS;
}

uint32_t ExecuteTableToolToJSON(uint32_t toolId, const std::shared_ptr<Node> &node, json_t **table, const StringMap *inputFields,
                                const StringList *passwordFields, const wchar_t *userName)
{
   TableToolRun run;
   uint32_t rcc = PrepareRun(toolId, node, inputFields, passwordFields, &run);
   if (rcc != RCC_SUCCESS)
      return rcc;
   run.userName = userName;
   Table *result = nullptr;
   rcc = ReadTable(run, &result);
   if (rcc == RCC_SUCCESS)
      *table = TableToJson(*result);
   delete result;
   return rcc;
}
