// Table tools run for a client: the tool checked, then its agent table read
// in the background and handed to the requester with the title expanded.
// SNMP tables and agent lists need their stored columns, which are not kept
// yet, and are refused.
#include "ovcore-config-tools-object-tools.h"
#include "ovcore-objects-macros.h"

#include <ovdb.h>
#include <ovrcc.h>
#include <ovstrlist.h>
#include <ovstrmap.h>
#include <ovtable.h>

#include <memory>

namespace
{
// Column formats of table tools, which clients read as the column's type.
const int32_t FORMAT_TEXT = 0;
const int32_t FORMAT_INTEGER = 1;
const int32_t FORMAT_FLOAT = 2;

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
         return FORMAT_INTEGER;
      case 5: // float
         return FORMAT_FLOAT;
      default:
         return FORMAT_TEXT;
   }
}

struct StoredTool
{
   int32_t type = 0;
   uint32_t flags = 0;
   String data;
};

uint32_t ReadTool(uint32_t toolId, StoredTool *tool)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   uint32_t rcc = RCC_DB_FAILURE;
   db_statement_t *stmt = DBPrepare(hdb, L"SELECT tool_type,tool_data,flags FROM object_tools WHERE tool_id=?");
   if (stmt != nullptr)
   {
      DBBind(stmt, 1, DB_SQLTYPE_INTEGER, toolId);
      db_result_t *result = DBSelectPrepared(stmt);
      if (result != nullptr)
      {
         rcc = (DBGetNumRows(result) > 0) ? RCC_SUCCESS : RCC_INVALID_TOOL_ID;
         if (rcc == RCC_SUCCESS)
         {
            tool->type = DBGetFieldInt32(result, 0, 0);
            tool->data = DBGetFieldAsString(result, 0, 1);
            tool->flags = DBGetFieldUInt32(result, 0, 2);
         }
         DBFreeResult(result);
      }
      DBFreeStatement(stmt);
   }
   DBConnectionPoolReleaseConnection(hdb);
   return rcc;
}

// One run: the tool data "title<DEL>metric", the input fields as entered
// and as audit shows them (password values masked).
struct AgentTableRun
{
   std::unique_ptr<TableToolTarget> target;
   String toolData;
   StringMap inputFields;
   StringMap shownInputFields;

   void run()
   {
      Table *table = nullptr;
      uint32_t rcc = read(&table);
      target->sendResult(rcc, table);
      delete table;
   }

   uint32_t read(Table **table)
   {
      ssize_t separator = toolData.find(L'\x7F');
      if (separator < 0)
         return RCC_INVALID_ARGUMENT;
      String title = toolData.substring(0, separator);
      String metric = toolData.substring(separator + 1);
      std::shared_ptr<NetObj> object = target->object();
      String name = ExpandText(metric, object, nullptr, nullptr, nullptr, target->loginName(), nullptr, nullptr, &inputFields, nullptr);
      uint32_t rcc = target->readAgentTable(name, table);
      if (rcc != RCC_SUCCESS)
         return rcc;
      for (int i = 0; i < (*table)->getNumColumns(); i++)
      {
         TableColumnDefinition *column = (*table)->getColumnDefinition(i);
         column->setDataType(ColumnFormat(column->getDataType()));
      }
      (*table)->setTitle(ExpandText(title, object, nullptr, nullptr, nullptr, target->loginName(), nullptr, nullptr, &shownInputFields, nullptr));
      return RCC_SUCCESS;
   }
};
} // namespace

uint32_t ExecuteTableTool(uint32_t toolId, std::unique_ptr<TableToolTarget> target, const StringMap *inputFields,
                          const StringList *passwordFields)
{
   StoredTool tool;
   uint32_t rcc = ReadTool(toolId, &tool);
   if (rcc != RCC_SUCCESS)
      return rcc;
   if ((tool.type != OBJECT_TOOL_SNMP_TABLE) && (tool.type != OBJECT_TOOL_AGENT_LIST) && (tool.type != OBJECT_TOOL_AGENT_TABLE))
      return RCC_INCOMPATIBLE_OPERATION;
   if ((tool.flags & OBJECT_TOOL_DISABLED) != 0)
      return RCC_TOOL_DISABLED;
   if (tool.type != OBJECT_TOOL_AGENT_TABLE)
      return RCC_NOT_IMPLEMENTED;

   auto run = std::make_shared<AgentTableRun>();
   run->toolData = tool.data;
   if (inputFields != nullptr)
      run->inputFields = *inputFields;
   run->shownInputFields = run->inputFields;
   if (passwordFields != nullptr)
   {
      for (const wchar_t *name : *passwordFields)
      {
         if (run->shownInputFields.contains(name))
            run->shownInputFields.set(name, L"******");
      }
   }
   TableToolTarget *starter = target.get();
   run->target = std::move(target);
   starter->startInBackground([run]() { run->run(); });
   return RCC_SUCCESS;
}
