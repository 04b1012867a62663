// Conversions of step 50.32 -> 50.33 and 50.33 -> 50.34: stored scripts
// rewritten into the current script syntax, and event templates moved off
// the codes 4000 to 4011 with every reference to them. Table and column
// names come from the steps' own code; every stored value is bound.
#include "../dbmgr.h"
#include "major-50-steps.h"
#include "step-helpers.h"
#include <ovdbmgr.h>
#include <ovsl-compiler.h>
#include <ovsrv-xml-string-writer.h>
#include <ovterminal.h>
#include <cstring>

namespace
{
// One row's script converted and written back; false when the update failed.
bool ConvertScriptRow(db_result_t *rows, int row, db_statement_t *update, bool idIsText)
{
   // The query must return the identifier in column 0 and the script in column 1. A null or empty
   // script has nothing to convert, so the row counts as done and no update is sent.
   char *script = DBGetFieldUTF8(rows, row, 1, nullptr, 0);
   if ((script == nullptr) || (*script == 0))
   {
      MemFree(script);
      return true;
   }
   char *converted = OVSLConvertToV5(script);
   MemFree(script);
   // The static bind leaves the driver reading this buffer during execution, so converted may be
   // freed only after ExecuteForStep has returned.
   DBBind(update, 1, DB_SQLTYPE_TEXT, DB_CTYPE_UTF8_STRING, converted, DB_BIND_STATIC);
   // A text identifier comes from a temporary string that dies at the end of the statement, hence
   // the transient bind, which copies it.
   if (idIsText)
      DBBind(update, 2, DB_SQLTYPE_VARCHAR, DBGetFieldAsString(rows, row, 0).cstr(), DB_BIND_TRANSIENT);
   else
      DBBind(update, 2, DB_SQLTYPE_INTEGER, DBGetFieldUInt32(rows, row, 0));
   bool executed = ExecuteForStep(update);
   MemFree(converted);
   return executed;
}

// The element's text at the path converted, the document printed anew with tab indentation.
String ConvertElementScript(pugi::xml_document &document, const char *path)
{
   pugi::xml_node node = document.select_node(path).node();
   char *converted = OVSLConvertToV5(node.text().get());
   // A path that matches nothing gives a null node: its text reads as empty, it has no last child,
   // and the document is printed back without a change to its content.
   if (node.last_child())
      node.last_child().set_value(converted);
   MemFree(converted);
   xml_string_writer writer;
   document.print(writer, "\t", pugi::format_indent, pugi::encoding_auto, 0);
   return writer.wideText();
}

// Expects dashboard id, element id and XML in columns 0, 1 and 2. Rows with null data or XML that
// does not parse are skipped and do not fail the step; a failed update ends the loop unless
// g_ignoreErrors is set.
bool UpdateDashboardElements(db_result_t *rows, db_statement_t *update, const char *path)
{
   int count = DBGetNumRows(rows);
   for (int row = 0; row < count; row++)
   {
      char *data = DBGetFieldUTF8(rows, row, 2, nullptr, 0);
      if (data == nullptr)
         continue;
      pugi::xml_document document;
      bool loaded = document.load_buffer(data, strlen(data), pugi::parse_default, pugi::encoding_auto);
      MemFree(data);
      uint32_t dashboardId = DBGetFieldUInt32(rows, row, 0), elementId = DBGetFieldUInt32(rows, row, 1);
      if (!loaded)
      {
         WriteToTerminalEx(L"Failed to load XML. Ignore dashboard %d element %d\n", dashboardId, elementId);
         continue;
      }
      String text = ConvertElementScript(document, path);
      // text lives until the end of this pass, past the execution below, so a static bind is
      // enough.
      DBBind(update, 1, DB_SQLTYPE_TEXT, text.cstr(), DB_BIND_STATIC);
      DBBind(update, 2, DB_SQLTYPE_INTEGER, dashboardId);
      DBBind(update, 3, DB_SQLTYPE_INTEGER, elementId);
      if (!ExecuteForStep(update) && !g_ignoreErrors)
         return false;
   }
   return true;
}
} // namespace

bool ConvertScriptColumnToV5(const wchar_t *table, const wchar_t *idColumn, const wchar_t *scriptColumn, bool idIsText)
{
   db_result_t *rows = SQLSelect(String::format(L"SELECT %ls,%ls FROM %ls", idColumn, scriptColumn, table).cstr());
   if (rows == nullptr)
      return false;
   int count = DBGetNumRows(rows);
   if (count == 0)
   {
      DBFreeResult(rows);
      return true;
   }
   // Table and column names cannot be bound, so they are formatted into the statement. The last
   // argument asks for a statement tuned for reuse when there is more than one row.
   db_statement_t *update =
       DBPrepare(g_dbHandle, String::format(L"UPDATE %ls SET %ls=? WHERE %ls=?", table, scriptColumn, idColumn).cstr(), count > 1);
   if (update == nullptr)
   {
      DBFreeResult(rows);
      return false;
   }
   bool success = true;
   // A failed row stops the loop only when g_ignoreErrors is off; otherwise success stays true and
   // the next row is tried.
   for (int row = 0; (row < count) && success; row++)
   {
      if (!ConvertScriptRow(rows, row, update, idIsText))
         success = g_ignoreErrors;
   }
   DBFreeStatement(update);
   DBFreeResult(rows);
   return success;
}

bool ConvertDashboardElementScripts(const wchar_t *query, const char *path)
{
   db_result_t *rows = SelectForStep(query);
   if (rows == nullptr)
      return g_ignoreErrors;
   db_statement_t *update =
       PrepareForStep(L"UPDATE dashboard_elements SET element_data=? WHERE dashboard_id=? AND element_id=?", DBGetNumRows(rows) > 1);
   // Without a prepared statement no element is touched, and the result depends on g_ignoreErrors
   // alone.
   bool success = (update != nullptr) ? UpdateDashboardElements(rows, update, path) : g_ignoreErrors;
   if (update != nullptr)
      DBFreeStatement(update);
   DBFreeResult(rows);
   return success;
}

// Call it once for each referring column with the same newCode variable, set to 0 before the first
// call for an oldCode. If no column holds oldCode, newCode stays 0 and the template keeps its
// code.
bool ReassignEventCode(const wchar_t *table, const wchar_t *column, int32_t oldCode, int32_t *newCode)
{
   db_result_t *references = SQLSelect(String::format(L"SELECT %ls FROM %ls WHERE %ls=%d", column, table, column, oldCode).cstr());
   if (references == nullptr)
      return false;
   bool referenced = (DBGetNumRows(references) > 0);
   DBFreeResult(references);
   if (!referenced)
      return true;
   // Only the first referenced column gets here. With 100250 as the highest code, the template
   // moves to 100251, and later calls reuse that number instead of taking another.
   if (*newCode == 0)
   {
      db_result_t *maximum = SQLSelect(L"SELECT max(event_code) FROM event_cfg");
      if (maximum == nullptr)
         return false;
      *newCode = DBGetFieldInt32(maximum, 0, 0) + 1;
      DBFreeResult(maximum);
      if (!SQLQueryFormatted(L"UPDATE event_cfg SET event_code=%d WHERE event_code=%d", *newCode, oldCode))
         return false;
   }
   return SQLQueryFormatted(L"UPDATE %ls SET %ls=%d WHERE %ls=%d", table, column, *newCode, column, oldCode);
}
