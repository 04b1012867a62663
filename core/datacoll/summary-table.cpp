// A summary table definition as a query runs it: the stored row with its
// parsed columns and compiled node filter, or an ad hoc one from a client.
#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-summary-table.h"
#include "ovcore-datacoll-target.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-script-env-server.h"
#include "ovcore-script-objects-security.h"
#include "ovcore-script-objects-vm.h"

#include <ovcp.h>
#include <ovcp-fields.h>
#include <ovdb.h>
#include <ovjson.h>
#include <ovlog.h>
#include <ovrcc.h>
#include <ovsrvflags.h>
#include <ovtable.h>
#include <ovtext.h>

// Builds summary table definitions from three sources (a client message, a JSON request or a
// database row) and supplies the steps a query takes with them. Only the database path fills in a
// title and compiles a node filter, while ad hoc definitions get a fresh guid and let every target
// through. A query first asks createEmptyResultTable() for the column layout, then calls filter()
// for each target. Columns are stored as one packed string, which parseColumns() and the
// SummaryTableColumn constructor take apart.
static const wchar_t DEBUG_TAG[] = L"dc.summarytable";

// Only null gives the default; an empty separator is kept as it is.
static const wchar_t *OrDefaultSeparator(const wchar_t *separator)
{
   return (separator != nullptr) ? separator : L";";
}

SummaryTableColumn::SummaryTableColumn(const wchar_t *name, const wchar_t *dciName, uint32_t flags, const wchar_t *separator)
    : m_name(name), m_dciName(dciName), m_flags(flags), m_separator(OrDefaultSeparator(separator))
{
}

// Unpacks one stored column, with later parts optional. "CPU^#^System.Load^#^4^#^," gives the name
// CPU, DCI name System.Load, flags 4 and a comma as separator. "CPU" alone gives CPU for both
// names, flags 0 and ";".
SummaryTableColumn::SummaryTableColumn(const wchar_t *definition) : m_flags(0), m_separator(L";")
{
   StringList parts = String(definition).split(L"^#^");
   m_name = parts.get(0);
   m_dciName = (parts.size() > 1) ? parts.get(1) : parts.get(0);
   if (parts.size() > 2)
      m_flags = static_cast<uint32_t>(wcstoul(parts.get(2), nullptr, 10));
   if (parts.size() > 3)
      m_separator = parts.get(3);
}

// One flag picks what is compared, the item's description or its name. The other picks how:
// m_dciName as a regular expression, or as plain text compared without regard to case.
bool SummaryTableColumn::matches(const DCItem &item) const
{
   SharedString subject = (m_flags & COLUMN_DEFINITION_BY_DESCRIPTION) ? item.getDescription() : item.getName();
   if (m_flags & COLUMN_DEFINITION_REGEXP_MATCH)
      return RegexpMatchW(subject.cstr(), m_dciName.cstr(), false);
   return ov_wcsicmp(subject.cstr(), m_dciName.cstr()) == 0;
}

SummaryTable::SummaryTable(const OVCPMessage &msg) : m_guid(uuid::generate())
{
   m_flags = msg.getFieldAsUInt32(VID_FLAGS);
   m_aggregationFunction = static_cast<AggregationFunction>(msg.getFieldAsInt16(VID_FUNCTION));
   m_periodStart = msg.getFieldAsTime(VID_TIME_FROM);
   m_periodEnd = msg.getFieldAsTime(VID_TIME_TO);
   m_tableDciName = ReadSharedString(msg, VID_DCI_NAME_PATTERN).cstr();
   int count = ReadListCount(msg, VID_NUM_COLUMNS);
   uint32_t fieldId = VID_LIST_BASE;
   // Columns are ten fields apart and use four: the second column's name is at VID_LIST_BASE + 10
   // and its separator at VID_LIST_BASE + 13.
   for (int i = 0; i < count; i++, fieldId += 10)
   {
      // cstrOrNull keeps a missing separator apart from an empty one, so that the column
      // constructor can apply its default.
      m_columns.add(new SummaryTableColumn(ReadSharedString(msg, fieldId).cstr(), ReadSharedString(msg, fieldId + 1).cstr(),
                                           msg.getFieldAsUInt32(fieldId + 2), ReadSharedString(msg, fieldId + 3).cstrOrNull()));
   }
}

// Numeric members that are absent count as 0.
SummaryTable::SummaryTable(json_t *json) : m_guid(uuid::generate())
{
   m_flags = static_cast<uint32_t>(json_object_get_integer_or(json, "flags", 0));
   m_aggregationFunction = static_cast<AggregationFunction>(json_object_get_integer_or(json, "function", 0));
   m_periodStart = static_cast<time_t>(json_object_get_integer_or(json, "periodStart", 0));
   m_periodEnd = static_cast<time_t>(json_object_get_integer_or(json, "periodEnd", 0));
   m_tableDciName = json_object_get_text(json, "dciName");
   json_t *columns = json_object_get(json, "columns");
   size_t index;
   json_t *column;
   // The loop body does not run when "columns" is absent or not an array, which leaves a
   // definition without columns.
   json_array_foreach(columns, index, column)
   {
      json_t *separator = json_object_get(column, "separator");
      // A separator that is missing or not a string is passed as null and becomes ";".
      m_columns.add(new SummaryTableColumn(json_object_get_text(column, "name").cstr(), json_object_get_text(column, "dciName").cstr(),
                                           static_cast<uint32_t>(json_object_get_integer_or(column, "flags", 0)),
                                           json_is_string(separator) ? json_text_or_empty(separator).cstr() : nullptr));
   }
}

// Reads row 0 by position, so the numbers must follow the column order of the SELECT in
// loadFromDB. The caller checks that a row exists.
SummaryTable::SummaryTable(uint32_t id, db_result_t *result) : m_id(id)
{
   m_title = DBGetFieldAsString(result, 0, 0);
   m_flags = DBGetFieldUInt32(result, 0, 1);
   m_guid = DBGetFieldGUID(result, 0, 2);
   m_menuPath = DBGetFieldAsString(result, 0, 3);
   // Trimming makes a filter of blanks alone count as empty, so it is not compiled. The source
   // must be set before compileNodeFilter() reads it.
   m_nodeFilterSource = DBGetFieldAsString(result, 0, 4).trimmed();
   compileNodeFilter();
   parseColumns(DBGetFieldAsString(result, 0, 5).cstr());
   m_tableDciName = DBGetFieldAsString(result, 0, 6);
}

SummaryTable::~SummaryTable()
{
   delete m_nodeFilter;
}

// Leaves m_nodeFilter null for an empty source and for one that does not compile; filter() then
// lets every target through. A compile error shows only in the debug log, and the table still
// loads.
void SummaryTable::compileNodeFilter()
{
   if (m_nodeFilterSource.isEmpty())
      return;
   OVSL_CompilationDiagnostic diagnostic;
   m_nodeFilter = OVSLCompileAndCreateVM(m_nodeFilterSource.cstr(), new OVSL_ServerEnv(), &diagnostic);
   if (m_nodeFilter == nullptr)
      ovlog_debug_tag(DEBUG_TAG, 4, L"Error compiling filter script for DCI summary table (%ls)", diagnostic.errorText.cstr());
   else if (g_flags & AF_RESTRICT_SCRIPT_WRITES)
      m_nodeFilter->setSecurityContext(new OVSL_ReadOnlySecurityContext());
}

void SummaryTable::parseColumns(const wchar_t *text)
{
   // An empty definition adds no columns.
   if ((text == nullptr) || (*text == 0))
      return;
   // "A^#^x^~^B^#^y" splits into "A^#^x" and "B^#^y", one column each, in display order.
   StringList definitions = String(text).split(L"^~^");
   for (int i = 0; i < definitions.size(); i++)
      m_columns.add(new SummaryTableColumn(definitions.get(i)));
}

// The caller owns the returned table. rcc starts as a database failure, so a failed prepare or
// select needs no code of its own, and only a query that ran can change it to success or to an
// unknown id.
SummaryTable *SummaryTable::loadFromDB(uint32_t id, uint32_t *rcc)
{
   ovlog_debug_tag(DEBUG_TAG, 4, L"Loading configuration for DCI summary table [%u]", id);
   SummaryTable *table = nullptr;
   *rcc = RCC_DB_FAILURE;
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_statement_t *stmt =
       DBPrepare(hdb, L"SELECT title,flags,guid,menu_path,node_filter,columns,table_dci_name FROM dci_summary_tables WHERE id=?");
   if (stmt != nullptr)
   {
      DBBind(stmt, 1, DB_SQLTYPE_INTEGER, id);
      db_result_t *result = DBSelectPrepared(stmt);
      if (result != nullptr)
      {
         if (DBGetNumRows(result) > 0)
         {
            table = new SummaryTable(id, result);
            *rcc = RCC_SUCCESS;
         }
         else
         {
            *rcc = RCC_INVALID_SUMMARY_TABLE_ID;
         }
         DBFreeResult(result);
      }
      DBFreeStatement(stmt);
   }
   DBConnectionPoolReleaseConnection(hdb);
   ovlog_debug_tag(DEBUG_TAG, 4, L"SummaryTable::loadFromDB([%u]): object=%p, rcc=%u", id, table, *rcc);
   return table;
}

// Runs the one compiled VM again for each target, so it is set up anew with that target before
// every run.
bool SummaryTable::filter(const std::shared_ptr<DataCollectionTarget> &target)
{
   if (m_nodeFilter == nullptr)
      return true;
   SetupServerScriptVM(m_nodeFilter, target, std::shared_ptr<DCObjectInfo>());
   if (!m_nodeFilter->run())
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"Error executing filter script for DCI summary table [%u]: %ls", m_id, m_nodeFilter->getErrorText());
      // A script that fails at run time does not exclude the target; only a completed run with a
      // false result does.
      return true;
   }
   return m_nodeFilter->getResult()->isTrue();
}

// The caller owns the table. Column order is Node, then Instance for multi-instance tables, then
// the defined columns, which are left out when the source is a table DCI.
Table *SummaryTable::createEmptyResultTable() const
{
   auto table = new Table();
   table->setExtendedFormat(true);
   table->setTitle(m_title.cstr());
   table->addColumn(L"Node", DCI_DATA_TYPE_STRING);
   if (m_flags & SUMMARY_TABLE_MULTI_INSTANCE)
      table->addColumn(L"Instance", DCI_DATA_TYPE_STRING);
   if (!(m_flags & SUMMARY_TABLE_TABLE_DCI_SOURCE))
   {
      for (int i = 0; i < m_columns.size(); i++)
         table->addColumn(m_columns.get(i)->getName().cstr(), DCI_DATA_TYPE_STRING);
   }
   return table;
}
