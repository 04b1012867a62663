// SNMP table tools: one walk of the first column, and for every row found
// one GET of the other columns at the row's instance over the walk's own
// transport; cells formatted by the columns' formats.
#include "object-tool-run.h"
#include "ovcore-classes-interface.h"
#include "ovcore-comm-snmp.h"
#include "ovcore-config-tools-object-tools.h"
#include "ovcore-nodes-node.h"

#include <ovdb.h>
#include <ovrcc.h>
#include <ovsnmp.h>
#include <ovtable.h>

#include <cwctype>
#include <vector>

namespace
{
const size_t MAX_OID_ELEMENTS = 128;
const size_t MAX_INSTANCE_TEXT = 512;
const size_t MAX_CELL = 4095;
// A column OID with the row's instance beyond this many characters is left
// out of the request.
const size_t MAX_COLUMN_OID_TEXT = 1024;

struct SnmpColumn
{
   String oid;
   int32_t format;
};

struct WalkContext
{
   const TableToolRun *run;
   std::vector<SnmpColumn> columns;
   Table *table;
   size_t rootLength;
};

// An input value that goes into an OID: digits and dots only.
bool IsOidText(const wchar_t *value)
{
   for (const wchar_t *p = value; *p != 0; p++)
   {
      if (!iswdigit(*p) && (*p != L'.'))
         return false;
   }
   return true;
}

uint32_t LoadColumns(const TableToolRun &run, WalkContext *context)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_statement_t *stmt =
       DBPrepare(hdb, L"SELECT col_name,col_oid,col_format FROM object_tools_table_columns WHERE tool_id=? ORDER BY col_number");
   db_result_t *result = nullptr;
   if (stmt != nullptr)
   {
      DBBind(stmt, 1, DB_SQLTYPE_INTEGER, run.toolId);
      result = DBSelectPrepared(stmt);
      DBFreeStatement(stmt);
   }
   uint32_t rcc = RCC_SUCCESS;
   if (result != nullptr)
   {
      for (int row = 0; (row < DBGetNumRows(result)) && (rcc == RCC_SUCCESS); row++)
      {
         String oidTemplate = DBGetFieldAsString(result, row, 1);
         if (!InputValuesInTemplatePass(oidTemplate, run.inputFields, IsOidText))
         {
            rcc = RCC_INVALID_ARGUMENT;
            break;
         }
         int32_t format = DBGetFieldInt32(result, row, 2);
         context->columns.push_back({run.expand(oidTemplate, false), format});
         context->table->addColumn(DBGetFieldAsString(result, row, 0).substring(0, TABLE_TOOL_MAX_COLUMN_NAME), format);
      }
      DBFreeResult(result);
   }
   DBConnectionPoolReleaseConnection(hdb);
   if (result == nullptr)
      return RCC_DB_FAILURE;
   if (rcc != RCC_SUCCESS)
      return rcc;
   return context->columns.empty() ? RCC_INTERNAL_ERROR : RCC_SUCCESS;
}

String FormatCell(const SNMP_Variable *variable, int32_t format, const Node &node)
{
   if (variable == nullptr)
      return String();
   wchar_t buffer[MAX_CELL + 1];
   switch (format)
   {
      case OBJECT_TOOL_FORMAT_IP_ADDRESS:
         return String(variable->getValueAsIPAddr(buffer));
      case OBJECT_TOOL_FORMAT_MAC:
         return String(variable->getValueAsMACAddr(buffer));
      case OBJECT_TOOL_FORMAT_INTERFACE:
      {
         uint32_t ifIndex = variable->getValueAsUInt();
         std::shared_ptr<Interface> iface = node.findInterfaceByIndex(ifIndex);
         if (iface != nullptr)
            return String(iface->getName());
         if (ifIndex == 0)
            return String(L"INTERNAL");
         swprintf(buffer, MAX_CELL + 1, L"%d", static_cast<int>(ifIndex));
         return String(buffer);
      }
      default:
         return String(FormatSNMPValue(variable, buffer, MAX_CELL + 1));
   }
}

// The row's instance: the walked variable's OID past the root, or with
// indexing by value "." and the value.
String RowInstance(const SNMP_Variable &variable, const WalkContext &context)
{
   wchar_t buffer[MAX_INSTANCE_TEXT + 1];
   if (context.run->flags & OBJECT_TOOL_SNMP_INDEXED_BY_VALUE)
   {
      swprintf(buffer, MAX_INSTANCE_TEXT + 1, L".%u", variable.getValueAsUInt());
      return String(buffer);
   }
   const SNMP_ObjectId &name = variable.getName();
   if (name.length() <= context.rootLength)
      return String();
   SnmpConvertOIDToTextW(name.length() - context.rootLength, name.value() + context.rootLength, buffer, MAX_INSTANCE_TEXT + 1);
   return String(buffer);
}

uint32_t OnWalkedVariable(SNMP_Variable *variable, SNMP_Transport *transport, void *arg)
{
   auto context = static_cast<WalkContext *>(arg);
   const Node &node = *context->run->node;
   size_t columnCount = context->columns.size();
   if (columnCount == 1)
   {
      context->table->addRow();
      context->table->set(0, FormatCell(variable, OBJECT_TOOL_FORMAT_TEXT, node).cstr());
      return SNMP_ERR_SUCCESS;
   }

   String instance = RowInstance(*variable, *context);
   SNMP_PDU request(SNMP_GET_REQUEST, SnmpNewRequestId(), transport->getSnmpVersion());
   std::vector<SNMP_ObjectId> requested(columnCount);
   for (size_t i = 1; i < columnCount; i++)
   {
      String text = context->columns[i].oid + instance;
      uint32_t elements[MAX_OID_ELEMENTS];
      size_t length = (text.length() <= MAX_COLUMN_OID_TEXT) ? SnmpParseOIDW(text, elements, MAX_OID_ELEMENTS) : 0;
      if (length == 0)
         continue; // the column's cell stays empty
      requested[i] = SNMP_ObjectId(elements, length);
      request.bindVariable(new SNMP_Variable(requested[i]));
   }
   SNMP_PDU *response = nullptr;
   uint32_t rcc = transport->doRequest(&request, &response);
   if (rcc != SNMP_ERR_SUCCESS)
      return rcc;
   if ((response->getNumVariables() > 0) && (response->getErrorCode() == 0))
   {
      context->table->addRow();
      context->table->set(0, FormatCell(variable, context->columns[0].format, node).cstr());
      for (size_t i = 1; i < columnCount; i++)
      {
         const SNMP_Variable *answer = nullptr;
         for (size_t v = 0; (v < response->getNumVariables()) && (answer == nullptr) && (requested[i].length() > 0); v++)
         {
            if (response->getVariable(v)->getName().compare(requested[i]) == SNMP_OID_EQUAL)
               answer = response->getVariable(v);
         }
         context->table->set(static_cast<int>(i), FormatCell(answer, context->columns[i].format, node).cstr());
      }
   }
   delete response;
   return SNMP_ERR_SUCCESS;
}
} // namespace

uint32_t ReadSnmpTable(const TableToolRun &run, Table **table)
{
   auto result = std::make_unique<Table>();
   WalkContext context{&run, {}, result.get(), 0};
   uint32_t rcc = LoadColumns(run, &context);
   if (rcc != RCC_SUCCESS)
      return rcc;
   uint32_t root[MAX_OID_ELEMENTS];
   context.rootLength = SnmpParseOIDW(context.columns[0].oid, root, MAX_OID_ELEMENTS);
   if (run.node->callSnmpEnumerate(context.columns[0].oid, OnWalkedVariable, &context, nullptr, false) != SNMP_ERR_SUCCESS)
      return RCC_SNMP_ERROR;
   result->setTitle(run.expand(run.toolData, true));
   *table = result.release();
   return RCC_SUCCESS;
}
