// Rewrites a column of stored XML configuration as JSON, row by row, for the
// upgrade steps that move a table's settings to the JSON form the server
// reads now. Rows whose text is not XML are left as they are.
#include "dbmgr-internal.h"
#include <ovsrv-xml-json.h>
#include <ovunicode.h>
#include <jansson.h>
#include <pugixml.hpp>

static String RowUpdateStatement(const wchar_t *table, const wchar_t *idColumn1, const wchar_t *idColumn2, const wchar_t *dataColumn)
{
   return String::format(L"UPDATE %ls SET %ls=? WHERE %ls=? AND %ls=?", table, dataColumn, idColumn1, idColumn2);
}

// The JSON text of the document's first element, or an empty text when the
// data is not XML.
static std::string XmlTextToJson(const char *xml)
{
   pugi::xml_document document;
   if (xml == nullptr || !document.load_string(xml))
      return {};
   json_t *json = XmlNodeToJson(document.first_child());
   char *text = json_dumps(json, JSON_COMPACT | JSON_PRESERVE_ORDER);
   json_decref(json);
   std::string result = (text != nullptr) ? text : "";
   free(text);
   return result;
}

bool ConvertXmlToJson(const wchar_t *table, const wchar_t *idColumn1, const wchar_t *idColumn2, const wchar_t *dataColumn)
{
   db_result_t *rows = SQLSelect(String::format(L"SELECT %ls,%ls,%ls FROM %ls", dataColumn, idColumn1, idColumn2, table));
   if (rows == nullptr)
      return false;

   bool success = true;
   int count = DBGetNumRows(rows);
   db_statement_t *update = SQLPrepare(RowUpdateStatement(table, idColumn1, idColumn2, dataColumn));
   if (update == nullptr)
   {
      DBFreeResult(rows);
      return false;
   }
   for (int row = 0; row < count; row++)
   {
      char *xml = DBGetFieldUTF8(rows, row, 0, nullptr, 0);
      std::string json = XmlTextToJson(xml);
      MemFree(xml);
      if (json.empty())
         continue;
      DBBind(update, 1, DB_SQLTYPE_TEXT, WideStringFromUTF8String(json.c_str()), DB_BIND_DYNAMIC);
      DBBind(update, 2, DB_SQLTYPE_INTEGER, DBGetFieldUInt32(rows, row, 1));
      DBBind(update, 3, DB_SQLTYPE_INTEGER, DBGetFieldUInt32(rows, row, 2));
      if (!SQLExecute(update) && !g_ignoreErrors)
      {
         success = false;
         break;
      }
   }
   DBFreeStatement(update);
   DBFreeResult(rows);
   return success;
}
