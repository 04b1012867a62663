// The export record of a library script, read from its row: what an import
// needs to make it again on another server.
#include "ovcore-script-objects.h"
#include "script-library-rows.h"

#include <ovdb.h>
#include <ovjson.h>
#include <ovlog.h>

#include <jansson.h>

json_t *CreateScriptExportRecord(uint32_t id)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   LibraryScriptRow row;
   bool found = ReadLibraryScriptRow(hdb, id, &row);
   DBConnectionPoolReleaseConnection(hdb);
   if (!found)
   {
      ovlog_debug_tag(L"scripts", 3, L"CreateScriptExportRecord: failed to load script with ID %u from database", id);
      return nullptr;
   }
   json_t *record = json_object();
   json_object_set_new(record, "id", json_integer(row.id));
   json_object_set_new(record, "guid", json_string_w(row.guid.toString().cstr()));
   json_object_set_new(record, "name", json_string_w(row.name));
   json_object_set_new(record, "code", (row.source != nullptr) ? json_string_w(row.source) : json_null());
   MemFree(row.source);
   return record;
}
