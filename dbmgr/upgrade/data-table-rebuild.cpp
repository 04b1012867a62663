// The per-object data tables rebuilt from the metadata templates: a table
// holding collected rows is moved aside under a "_v5_" name for the server
// to migrate, an empty one is dropped, and the new table takes its name.
#include "major-60-routines.h"
#include "../dbmgr.h"
#include "step-helpers.h"
#include <ovdbmgr.h>

String FillDataTableTemplate(const wchar_t *text, uint32_t id)
{
   StringBuffer filled;
   String number = String::toString(id);
   for (const wchar_t *p = text; *p != 0; p++)
   {
      if ((p[0] == L'%') && ((p[1] == L'd') || (p[1] == L'u')))
      {
         filled.append(number);
         p++;
      }
      else if ((p[0] == L'%') && (p[1] == L'%'))
      {
         filled.append(p, 1);
         p++;
      }
      else
      {
         filled.append(p, 1);
      }
   }
   return filled;
}

namespace
{
String RowProbe(const String &table)
{
   switch (g_dbSyntax)
   {
   case DB_SYNTAX_MSSQL:
      return L"SELECT TOP 1 1 FROM " + table;
   case DB_SYNTAX_ORACLE:
      return L"SELECT 1 FROM " + table + L" WHERE ROWNUM<=1";
   case DB_SYNTAX_DB2:
      return L"SELECT 1 FROM " + table + L" FETCH FIRST 1 ROWS ONLY";
   default:
      return L"SELECT 1 FROM " + table + L" LIMIT 1";
   }
}

// Frees the name prefix_<id>: moved to prefix_v5_<id> when it holds rows or
// cannot be probed, dropped when empty. False when the step must stop.
bool ClearDataTableName(const wchar_t *prefix, uint32_t id)
{
   String table = String::format(L"%ls_%u", prefix, id);
   db_result_t *probe = SelectForStep(RowProbe(table).cstr());
   bool holdsRows = (probe == nullptr) || (DBGetNumRows(probe) > 0);
   if (probe != nullptr)
      DBFreeResult(probe);
   if (!holdsRows)
      return RunUnderSavepoint(String::format(L"DROP TABLE %ls", table.cstr()).cstr());
   String saved = String::format(L"%ls_v5_%u", prefix, id);
   RunUnderSavepoint([&table, &saved] { return DBRenameTable(g_dbHandle, table.cstr(), saved.cstr()); }, StatementKind::Unguarded);
   return true;
}

// Runs the named templates in order, each that is set; false at the first that fails.
bool RunTemplates(const wchar_t *nameFormat, int count, uint32_t id)
{
   for (int k = 0; k < count; k++)
   {
      wchar_t text[256];
      DBMgrMetaDataReadStr(String::format(nameFormat, k).cstr(), text, 256, L"");
      if (text[0] == 0)
         continue;
      String statement = FillDataTableTemplate(text, id);
      bool ran = false;
      RunUnderSavepoint([&ran, &statement] { return ran = SQLQuery(statement.cstr()); }, StatementKind::Unguarded);
      if (!ran)
         return false;
   }
   return true;
}

// A kind of per-object data table and the metadata templates it is made from.
struct DataTableKind
{
   const wchar_t *prefix;
   const wchar_t *tableTemplates; // a name format with the number 0 to count - 1
   int tableTemplateCount;
   const wchar_t *indexTemplates; // numbers 0 to 9
};
const DataTableKind s_dataTableKinds[] = {
    {L"idata", L"IDataTableCreationCommand", 1, L"IDataIndexCreationCommand_%d"},
    {L"tdata", L"TDataTableCreationCommand_%d", 10, L"TDataIndexCreationCommand_%d"},
};

// False when the step must stop; under -X a failed statement only passes over the rest of this table.
bool RecreateDataTable(const DataTableKind &kind, uint32_t id)
{
   if (!IsDataTableExist((String(kind.prefix) + L"_%u").cstr(), id))
      return true;
   if (!ClearDataTableName(kind.prefix, id))
      return false;
   bool created = RunTemplates(kind.tableTemplates, kind.tableTemplateCount, id) && RunTemplates(kind.indexTemplates, 10, id);
   return created || g_ignoreErrors;
}
} // namespace

bool RecreateDataTables(const wchar_t *query)
{
   db_result_t *objects = SQLSelect(query);
   if (objects == nullptr)
      return false;
   bool success = true;
   int count = DBGetNumRows(objects);
   for (int row = 0; (row < count) && success; row++)
   {
      uint32_t id = DBGetFieldUInt32(objects, row, 0);
      for (const DataTableKind &kind : s_dataTableKinds)
         success = success && RecreateDataTable(kind, id);
   }
   DBFreeResult(objects);
   return success;
}

bool RecreateDataTablesOfClass(const wchar_t *table)
{
   return RecreateDataTables(String::format(L"SELECT id FROM %ls", table).cstr());
}
