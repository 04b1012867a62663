// The object-tool element of the configuration document: one tool with its
// columns, input fields, translations and icon bytes, as another server
// imports it.
#include "object-tool-store.h"
#include "ovcore-config-tools-export.h"
#include "ovcore-config-tools-localized-strings.h"

#include <ovdb.h>
#include <ovjson.h>
#include <ovtext.h>

#include <vector>

namespace
{
const size_t MAX_EXPORTED_TEXT = 255;

json_t *ExportedText(db_result_t *result, int row, int column)
{
   return json_string_w(DBGetFieldAsString(result, row, column).substring(0, MAX_EXPORTED_TEXT));
}

void AddExportedIcon(db_handle_t *hdb, const uuid &icon, json_t *record)
{
   json_object_set_new(record, "iconId", json_string_w(icon.toString()));
   db_statement_t *stmt = DBPrepare(hdb, L"SELECT mimetype,image_data FROM images WHERE guid=?");
   if (stmt == nullptr)
      return;
   DBBind(stmt, 1, DB_SQLTYPE_VARCHAR, icon);
   db_result_t *result = DBSelectPrepared(stmt);
   DBFreeStatement(stmt);
   if (result == nullptr)
      return;
   ssize_t size = (DBGetNumRows(result) > 0) ? DBGetFieldBinary(result, 0, 1, nullptr, 0) : -1;
   if (size > 0)
   {
      std::vector<uint8_t> data(size);
      DBGetFieldBinary(result, 0, 1, data.data(), data.size());
      std::vector<char> hex(data.size() * 2 + 1);
      json_object_set_new(record, "image", json_string(BinToStrA(data.data(), data.size(), hex.data())));
      json_object_set_new(record, "iconMimetype", json_string_w(DBGetFieldAsString(result, 0, 0)));
   }
   DBFreeResult(result);
}

json_t *ExportedColumns(db_handle_t *hdb, uint32_t toolId)
{
   json_t *columns = json_array();
   db_result_t *result =
       SelectForTool(hdb, L"SELECT col_number,col_name,col_oid,col_format,col_substr FROM object_tools_table_columns WHERE tool_id=?", toolId);
   for (int row = 0; (result != nullptr) && (row < DBGetNumRows(result)); row++)
   {
      json_t *column = json_object();
      json_object_set_new(column, "id", json_integer(DBGetFieldInt32(result, row, 0) + 1));
      json_object_set_new(column, "name", json_string_w(DBGetFieldAsString(result, row, 1)));
      json_object_set_new(column, "oid", json_string_w(DBGetFieldAsString(result, row, 2)));
      json_object_set_new(column, "format", json_integer(DBGetFieldInt32(result, row, 3)));
      json_object_set_new(column, "captureGroup", json_integer(DBGetFieldInt32(result, row, 4)));
      json_array_append_new(columns, column);
   }
   if (result != nullptr)
      DBFreeResult(result);
   return columns;
}

json_t *ExportedInputFields(db_handle_t *hdb, uint32_t toolId)
{
   json_t *fields = json_array();
   db_result_t *result =
       SelectForTool(hdb, L"SELECT name,input_type,display_name,flags,default_value FROM input_fields WHERE category='T' AND owner_id=?", toolId);
   for (int row = 0; (result != nullptr) && (row < DBGetNumRows(result)); row++)
   {
      json_t *field = json_object();
      json_object_set_new(field, "name", json_string_w(DBGetFieldAsString(result, row, 0)));
      json_object_set_new(field, "type", json_integer(DBGetFieldInt32(result, row, 1)));
      json_object_set_new(field, "displayName", json_string_w(DBGetFieldAsString(result, row, 2)));
      json_object_set_new(field, "flags", json_integer(DBGetFieldUInt32(result, row, 3)));
      json_object_set_new(field, "defaultValue", json_string_w(DBGetFieldAsString(result, row, 4)));
      json_array_append_new(fields, field);
   }
   if (result != nullptr)
      DBFreeResult(result);
   return fields;
}

void AddExportedTranslations(db_handle_t *hdb, uint32_t toolId, json_t *record)
{
   LocalizedStringSet translations;
   if (!LoadLocalizedStrings(hdb, OBJECT_TOOL_ENTITY_CLASS, toolId, &translations) || translations.isEmpty())
      return;
   json_object_set_new(record, "translations", TranslationsToJson(translations));
}
} // namespace

json_t *CreateObjectToolExportRecord(uint32_t toolId)
{
   PooledConnection hdb;
   db_result_t *result = SelectForTool(hdb,
                                       L"SELECT tool_name,guid,tool_type,tool_data,description,flags,tool_filter,confirmation_text,command_name,"
                                       L"command_short_name,icon,remote_port,remote_host,applicable_classes FROM object_tools WHERE tool_id=?",
                                       toolId);
   if (result == nullptr)
      return nullptr;
   if (DBGetNumRows(result) == 0)
   {
      DBFreeResult(result);
      return nullptr;
   }
   json_t *record = json_object();
   json_object_set_new(record, "id", json_integer(toolId));
   json_object_set_new(record, "name", ExportedText(result, 0, 0));
   json_object_set_new(record, "guid", json_string_w(DBGetFieldGUID(result, 0, 1).toString()));
   json_object_set_new(record, "type", json_integer(DBGetFieldInt32(result, 0, 2)));
   json_object_set_new(record, "data", DBIsNull(result, 0, 3) ? json_null() : json_string_w(DBGetFieldAsString(result, 0, 3)));
   json_object_set_new(record, "description", ExportedText(result, 0, 4));
   json_object_set_new(record, "flags", json_integer(DBGetFieldUInt32(result, 0, 5)));
   json_object_set_new(record, "filter", json_string_w(DBGetFieldAsString(result, 0, 6)));
   json_object_set_new(record, "confirmation", ExportedText(result, 0, 7));
   json_object_set_new(record, "commandName", ExportedText(result, 0, 8));
   json_object_set_new(record, "commandShortName", ExportedText(result, 0, 9));
   uuid icon = DBGetFieldGUID(result, 0, 10);
   if (!icon.isNull())
      AddExportedIcon(hdb, icon, record);
   json_object_set_new(record, "remotePort", json_integer(DBGetFieldUInt32(result, 0, 11)));
   json_object_set_new(record, "remoteHost", ExportedText(result, 0, 12));
   json_object_set_new(record, "applicableClasses", json_integer(DBGetFieldUInt32(result, 0, 13)));
   DBFreeResult(result);
   json_object_set_new(record, "columns", ExportedColumns(hdb, toolId));
   json_object_set_new(record, "inputFields", ExportedInputFields(hdb, toolId));
   AddExportedTranslations(hdb, toolId, record);
   return record;
}
