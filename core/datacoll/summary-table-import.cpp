// Summary table definitions from an exported configuration, matched to the
// stored ones by GUID: an existing one is kept unless overwriting is asked.
#include "ovcore-datacoll-summary-table.h"
#include "ovcore-events-import.h"
#include "ovcore-ids.h"
#include "ovcore-sessions.h"

#include <ovdb.h>
#include <ovjson.h>
#include <ovstring.h>

static const wchar_t LOG_LABEL[] = L"ImportSummaryTable()";

// The stored column text of the exported columns.
static String ColumnText(json_t *columns)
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

static bool WriteImported(db_handle_t *hdb, uint32_t id, bool exists, const uuid &guid, json_t *data)
{
   db_statement_t *stmt = exists ? DBPrepare(hdb, L"UPDATE dci_summary_tables SET menu_path=?,title=?,node_filter=?,flags=?,columns=?,guid=? WHERE id=?")
                                 : DBPrepare(hdb, L"INSERT INTO dci_summary_tables (menu_path,title,node_filter,flags,columns,guid,id) "
                                                  L"VALUES (?,?,?,?,?,?,?)");
   if (stmt == nullptr)
      return false;
   String menuPath = json_object_get_text(data, "path"), title = json_object_get_text(data, "title"),
          filter = json_object_get_text(data, "filter"), columns = ColumnText(json_object_get(data, "columns"));
   DBBind(stmt, 1, DB_SQLTYPE_VARCHAR, menuPath.cstr(), DB_BIND_STATIC, 255);
   DBBind(stmt, 2, DB_SQLTYPE_VARCHAR, title.cstr(), DB_BIND_STATIC, 255);
   DBBind(stmt, 3, DB_SQLTYPE_TEXT, filter.cstr(), DB_BIND_STATIC);
   DBBind(stmt, 4, DB_SQLTYPE_INTEGER, static_cast<uint32_t>(json_object_get_integer_or(data, "flags", 0)));
   DBBind(stmt, 5, DB_SQLTYPE_TEXT, columns.cstr(), DB_BIND_STATIC);
   DBBind(stmt, 6, DB_SQLTYPE_VARCHAR, guid);
   DBBind(stmt, 7, DB_SQLTYPE_INTEGER, id);
   bool success = DBExecute(stmt);
   DBFreeStatement(stmt);
   return success;
}

// False after logging the failure.
static bool StoreImported(db_handle_t *hdb, const uuid &guid, json_t *data, bool overwrite, ImportContext *context)
{
   uint32_t id;
   if (!FindByGuid(hdb, guid, &id))
   {
      context->log(IMPORT_LOG_ERROR, LOG_LABEL, L"Database failure");
      return false;
   }
   if ((id != 0) && !overwrite)
   {
      context->log(IMPORT_LOG_INFO, LOG_LABEL, L"Summary table with GUID %ls already exists (skipping)", guid.toString().cstr());
      return true;
   }
   bool exists = (id != 0);
   if (!exists)
      id = CreateUniqueId(IDG_DCI_SUMMARY_TABLE);
   if (!WriteImported(hdb, id, exists, guid, data) || (!exists && !SetDefaultSummaryTableACL(hdb, id)))
   {
      context->log(IMPORT_LOG_ERROR, LOG_LABEL, L"Database failure");
      return false;
   }
   NotifyClientSessions(NX_NOTIFY_DCISUMTBL_CHANGED, id);
   context->log(IMPORT_LOG_INFO, LOG_LABEL, L"Summary table \"%ls\" imported", json_object_get_text(data, "title").cstr());
   return true;
}

bool ImportSummaryTable(json_t *data, bool overwrite, ImportContext *context)
{
   String guidText = json_object_get_text(data, "guid");
   uuid guid = uuid::parse(guidText.cstr());
   if (guid.isNull())
   {
      context->log(IMPORT_LOG_ERROR, LOG_LABEL, L"Missing summary table GUID");
      return false;
   }
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   bool success = StoreImported(hdb, guid, data, overwrite, context);
   DBConnectionPoolReleaseConnection(hdb);
   return success;
}
