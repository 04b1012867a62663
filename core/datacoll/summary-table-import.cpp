// Summary table definitions from an exported configuration, matched to the
// stored ones by GUID: an existing one is kept unless overwriting is asked.
#include "ovcore-datacoll-summary-table.h"

#include "ovcore-events-imported-script.h"
#include "ovcore-events-import.h"
#include "ovcore-kernel-client-notifications.h"
#include "ovcore-kernel-ids.h"

#include <ovconfig.h>
#include <ovcp-notify-codes.h>
#include <ovdb.h>
#include <ovjson.h>
#include <ovstring.h>

static const wchar_t LOG_LABEL[] = L"ImportSummaryTable()";

namespace
{
struct ImportedDefinition
{
   String menuPath;
   String title;
   String filter;
   uint32_t flags;
   String columns;
};
} // namespace

// The stored column text of the exported columns.
static String JsonColumnText(json_t *columns)
{
   StringBuffer text;
   size_t index;
   json_t *column;
   json_array_foreach(columns, index, column)
   {
      if (index > 0)
         text.append(L"^~^");
      json_t *separator = json_object_get(column, "separator");
      text.appendFormattedString(L"%ls^#^%ls^#^%d^#^%ls", json_object_get_text(column, "name").cstr(), json_object_get_text(column, "dci").cstr(),
                           static_cast<int>(json_object_get_integer_or(column, "flags", 0)),
                           json_is_string(separator) ? json_text_or_empty(separator).cstr() : L";");
   }
   return String(text.cstr());
}

// The ID of the stored table with the GUID: 0 when there is none, false
// when the query fails.
static bool FindByGuid(db_handle_t *hdb, const uuid &guid, uint32_t *id)
{
   db_statement_t *stmt = DBPrepare(hdb, L"SELECT id FROM dci_summary_tables WHERE guid=?");
   if (stmt == nullptr)
      return false;
   DBBind(stmt, 1, DB_SQLTYPE_VARCHAR, guid);
   db_result_t *result = DBSelectPrepared(stmt);
   if (result != nullptr)
   {
      *id = (DBGetNumRows(result) > 0) ? DBGetFieldUInt32(result, 0, 0) : 0;
      DBFreeResult(result);
   }
   DBFreeStatement(stmt);
   return result != nullptr;
}

static bool WriteImported(db_handle_t *hdb, uint32_t id, bool exists, const uuid &guid, const ImportedDefinition &definition)
{
   db_statement_t *stmt = exists ? DBPrepare(hdb, L"UPDATE dci_summary_tables SET menu_path=?,title=?,node_filter=?,flags=?,columns=?,guid=? WHERE id=?")
                                 : DBPrepare(hdb, L"INSERT INTO dci_summary_tables (menu_path,title,node_filter,flags,columns,guid,id) "
                                                  L"VALUES (?,?,?,?,?,?,?)");
   if (stmt == nullptr)
      return false;
   DBBind(stmt, 1, DB_SQLTYPE_VARCHAR, definition.menuPath.cstr(), DB_BIND_STATIC, 255);
   DBBind(stmt, 2, DB_SQLTYPE_VARCHAR, definition.title.cstr(), DB_BIND_STATIC, 255);
   DBBind(stmt, 3, DB_SQLTYPE_TEXT, definition.filter.cstr(), DB_BIND_STATIC);
   DBBind(stmt, 4, DB_SQLTYPE_INTEGER, definition.flags);
   DBBind(stmt, 5, DB_SQLTYPE_TEXT, definition.columns.cstr(), DB_BIND_STATIC);
   DBBind(stmt, 6, DB_SQLTYPE_VARCHAR, guid);
   DBBind(stmt, 7, DB_SQLTYPE_INTEGER, id);
   bool success = DBExecute(stmt);
   DBFreeStatement(stmt);
   return success;
}

// False after logging the failure; only the JSON form tells its progress.
static bool StoreImported(const uuid &guid, const ImportedDefinition &definition, bool overwrite, ImportContext *context, bool tellProgress)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   uint32_t id;
   bool success = FindByGuid(hdb, guid, &id);
   if (success && ((id == 0) || overwrite))
   {
      bool exists = (id != 0);
      if (!exists)
         id = CreateUniqueId(IDG_DCI_SUMMARY_TABLE);
      success = (id != 0) && WriteImported(hdb, id, exists, guid, definition) && (exists || SetDefaultSummaryTableACL(hdb, id));
      if (success)
         NotifyClientSessions(NOTIFY_DCISUMTBL_CHANGED, id);
      if (success && tellProgress)
         context->log(IMPORT_LOG_INFO, LOG_LABEL, L"Summary table \"%ls\" imported", definition.title.cstr());
   }
   else if (success && tellProgress)
   {
      context->log(IMPORT_LOG_INFO, LOG_LABEL, L"Summary table with GUID %ls already exists (skipping)", guid.toString().cstr());
   }
   DBConnectionPoolReleaseConnection(hdb);
   if (!success)
      context->log(IMPORT_LOG_ERROR, LOG_LABEL, L"Database failure");
   return success;
}

bool ImportSummaryTable(json_t *data, bool overwrite, ImportContext *context)
{
   uuid guid = uuid::parse(json_object_get_text(data, "guid").cstr());
   if (guid.isNull())
   {
      context->log(IMPORT_LOG_ERROR, LOG_LABEL, L"Missing summary table GUID");
      return false;
   }
   ImportedDefinition definition = {json_object_get_text(data, "path"), json_object_get_text(data, "title"),
                                    json_object_get_text(data, "filter"),
                                    static_cast<uint32_t>(json_object_get_integer_or(data, "flags", 0)),
                                    JsonColumnText(json_object_get(data, "columns"))};
   return StoreImported(guid, definition, overwrite, context, true);
}

// The configuration form leaves an absent separator empty.
static String ConfigColumnText(const ConfigEntry &data)
{
   StringBuffer text;
   ConfigEntry *list = data.findEntry(L"columns");
   if (list == nullptr)
      return String();
   std::unique_ptr<ObjectArray<ConfigEntry>> columns = list->getSubEntries(L"column#*");
   for (int i = 0; i < columns->size(); i++)
   {
      const ConfigEntry *column = columns->get(i);
      if (i > 0)
         text.append(L"^~^");
      text.appendFormattedString(L"%ls^#^%ls^#^%u^#^%ls", column->getSubEntryValue(L"name", 0, L""), column->getSubEntryValue(L"dci", 0, L""),
                                 column->getSubEntryValueAsUInt(L"flags", 0, 0), column->getSubEntryValue(L"separator", 0, L""));
   }
   return String(text.cstr());
}

bool ImportSummaryTable(ConfigEntry *data, bool overwrite, ImportContext *context, bool scriptsInNewSyntax)
{
   const wchar_t *guidText = data->getSubEntryValue(L"guid", 0, nullptr);
   if (guidText == nullptr)
   {
      context->log(IMPORT_LOG_ERROR, LOG_LABEL, L"Missing summary table GUID");
      return false;
   }
   uuid guid = uuid::parse(guidText);
   if (guid.isNull())
   {
      context->log(IMPORT_LOG_ERROR, LOG_LABEL, L"Summary table GUID %ls is invalid", guidText);
      return false;
   }
   ImportedDefinition definition = {data->getSubEntryValue(L"path", 0, L""), data->getSubEntryValue(L"title", 0, L""),
                                    ImportedScript(data->getSubEntryValue(L"filter", 0, L""), scriptsInNewSyntax),
                                    data->getSubEntryValueAsUInt(L"flags", 0, 0), ConfigColumnText(*data)};
   return StoreImported(guid, definition, overwrite, context, false);
}
