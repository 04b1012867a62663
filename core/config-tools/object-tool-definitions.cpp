// Object tool definitions as clients list, read, store, delete, enable and
// disable them in messages.
#include "object-tool-store.h"
#include "ovcore-config-tools-localized-strings.h"
#include "ovcore-config-tools-object-tools.h"
#include "ovcore-objects-input-fields.h"

#include <ovcp-counted-array.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovcp-notify-codes.h>
#include <ovdb.h>
#include <ovlog.h>
#include <ovrcc.h>
#include <ovstrlist.h>
#include <ovuuid.h>

#include <map>
#include <vector>

namespace
{
const uint32_t FIELDS_PER_TOOL = 10000;
const uint32_t INPUT_FIELDS_OFFSET = 20;
const uint32_t FIELDS_PER_INPUT_FIELD = 10;
const uint32_t FIELDS_PER_COLUMN = 4;
const uint16_t MAX_TOOL_TYPE = 10;
const size_t MAX_COLUMN_NAME = 255;
const size_t MAX_LISTED_TEXT = 255;

// The columns of a definition in the order both reads write them.
const wchar_t *const DEFINITION_COLUMNS = L"tool_name,tool_type,tool_data,description,flags,tool_filter,confirmation_text,"
                                          L"command_name,command_short_name,icon,remote_port,remote_host,applicable_classes";

// How each of DEFINITION_COLUMNS goes into a message.
enum class ColumnKind
{
   TEXT, // left out when NULL
   TYPE, // int16
   NUMBER,
   GUID
};
const int DEFINITION_COLUMN_COUNT = 13;
const ColumnKind DEFINITION_KINDS[DEFINITION_COLUMN_COUNT] = {
    ColumnKind::TEXT, ColumnKind::TYPE, ColumnKind::TEXT, ColumnKind::TEXT,   ColumnKind::NUMBER, ColumnKind::TEXT,  ColumnKind::TEXT,
    ColumnKind::TEXT, ColumnKind::TEXT, ColumnKind::GUID, ColumnKind::NUMBER, ColumnKind::TEXT,   ColumnKind::NUMBER};
// The translatable columns (indexes into DEFINITION_COLUMNS) and their tags.
const struct
{
   int column;
   const wchar_t *tag;
} TRANSLATED_COLUMNS[] = {{0, L"name"}, {3, L"description"}, {6, L"confirmation_text"}, {7, L"command_name"}, {8, L"command_short_name"}};

bool IsTableToolType(int32_t type)
{
   return (type == OBJECT_TOOL_SNMP_TABLE) || (type == OBJECT_TOOL_AGENT_LIST) || (type == OBJECT_TOOL_AGENT_TABLE);
}

bool OwnsColumns(int32_t type)
{
   return (type == OBJECT_TOOL_SNMP_TABLE) || (type == OBJECT_TOOL_AGENT_LIST);
}

// The text of a definition column as a list shows it: the tool data and the
// filter whole, other texts cut, the translation when there is one.
String ListedText(db_result_t *result, int row, int column, int definitionColumn, const LocalizedStringSet *translations,
                  const wchar_t *language)
{
   String text = DBGetFieldAsString(result, row, column);
   if ((definitionColumn == 2) || (definitionColumn == 5))
      return text;
   text = text.substring(0, MAX_LISTED_TEXT);
   if (translations == nullptr)
      return text;
   for (const auto &translated : TRANSLATED_COLUMNS)
   {
      if (translated.column == definitionColumn)
         return translations->resolve(translated.tag, language, text);
   }
   return text;
}

// The definition columns of the row, from column first on, into the fields
// named for them in DEFINITION_COLUMNS order.
void DefinitionToMessage(db_result_t *result, int row, int first, OVCPMessage *msg, const uint32_t fieldIds[DEFINITION_COLUMN_COUNT],
                         const LocalizedStringSet *translations = nullptr, const wchar_t *language = nullptr)
{
   for (int i = 0; i < DEFINITION_COLUMN_COUNT; i++)
   {
      int column = first + i;
      switch (DEFINITION_KINDS[i])
      {
         case ColumnKind::TYPE:
            msg->setField(fieldIds[i], static_cast<int16_t>(DBGetFieldInt32(result, row, column)));
            break;
         case ColumnKind::NUMBER:
            msg->setField(fieldIds[i], DBGetFieldUInt32(result, row, column));
            break;
         case ColumnKind::GUID:
            msg->setField(fieldIds[i], DBGetFieldGUID(result, row, column));
            break;
         case ColumnKind::TEXT:
            if (!DBIsNull(result, row, column))
               msg->setField(fieldIds[i], ListedText(result, row, column, i, translations, language));
            break;
      }
   }
}

bool InputFieldsToMessage(db_handle_t *hdb, uint32_t toolId, OVCPMessage *msg, uint32_t countId, uint32_t baseId)
{
   std::vector<InputField> fields;
   if (!LoadToolInputFields(hdb, toolId, &fields))
      return false;
   msg->setField(countId, static_cast<int16_t>(fields.size()));
   for (size_t i = 0; i < fields.size(); i++)
      InputFieldToMessage(fields[i], msg, baseId + FIELDS_PER_INPUT_FIELD * static_cast<uint32_t>(i));
   return true;
}

bool ColumnsToMessage(db_handle_t *hdb, uint32_t toolId, OVCPMessage *msg)
{
   db_result_t *result =
       SelectForTool(hdb, L"SELECT col_name,col_oid,col_format,col_substr FROM object_tools_table_columns WHERE tool_id=? ORDER BY col_number", toolId);
   if (result == nullptr)
      return false;
   int count = DBGetNumRows(result);
   msg->setField(VID_NUM_COLUMNS, static_cast<int16_t>(count));
   for (int row = 0; row < count; row++)
   {
      uint32_t base = VID_LIST_BASE + FIELDS_PER_COLUMN * static_cast<uint32_t>(row);
      msg->setField(base, DBGetFieldAsString(result, row, 0));
      if (!DBIsNull(result, row, 1))
         msg->setField(base + 1, DBGetFieldAsString(result, row, 1));
      msg->setField(base + 2, static_cast<int16_t>(DBGetFieldInt32(result, row, 2)));
      msg->setField(base + 3, static_cast<int16_t>(DBGetFieldInt32(result, row, 3)));
   }
   DBFreeResult(result);
   return true;
}

// The tools whose access list admits the user. The lists are read first and
// tested after the connection is given back.
bool LoadUsableTools(uint32_t userId, std::map<uint32_t, bool> *usable)
{
   std::map<uint32_t, std::vector<uint32_t>> lists;
   {
      PooledConnection hdb;
      if (!LoadAllAccessLists(hdb, &lists))
         return false;
   }
   for (const auto &list : lists)
      (*usable)[list.first] = AccessListAdmits(list.second, userId);
   return true;
}

// A string field of the request bound as the column value, NULL when absent.
void BindText(db_statement_t *stmt, int pos, int sqlType, const OVCPMessage &request, uint32_t fieldId)
{
   DBBind(stmt, pos, sqlType, request.getFieldAsString(fieldId), DB_BIND_DYNAMIC);
}

bool StoreDefinition(db_handle_t *hdb, const OVCPMessage &request, uint32_t toolId, uint16_t type)
{
   db_result_t *existing = SelectForTool(hdb, L"SELECT tool_id FROM object_tools WHERE tool_id=?", toolId);
   if (existing == nullptr)
      return false;
   bool exists = DBGetNumRows(existing) > 0;
   DBFreeResult(existing);

   db_statement_t *stmt = PrepareDefinitionWrite(hdb, !exists);
   if (stmt == nullptr)
      return false;
   BindText(stmt, 1, DB_SQLTYPE_VARCHAR, request, VID_NAME);
   DBBind(stmt, 2, DB_SQLTYPE_INTEGER, static_cast<int32_t>(type));
   BindText(stmt, 3, DB_SQLTYPE_TEXT, request, VID_TOOL_DATA);
   BindText(stmt, 4, DB_SQLTYPE_VARCHAR, request, VID_DESCRIPTION);
   DBBind(stmt, 5, DB_SQLTYPE_INTEGER, request.getFieldAsUInt32(VID_FLAGS));
   BindText(stmt, 6, DB_SQLTYPE_TEXT, request, VID_TOOL_FILTER);
   BindText(stmt, 7, DB_SQLTYPE_VARCHAR, request, VID_CONFIRMATION_TEXT);
   BindText(stmt, 8, DB_SQLTYPE_VARCHAR, request, VID_COMMAND_NAME);
   BindText(stmt, 9, DB_SQLTYPE_VARCHAR, request, VID_COMMAND_SHORT_NAME);
   DBBind(stmt, 10, DB_SQLTYPE_VARCHAR, request.getFieldAsGUID(VID_OBJECT_TOOL_GUID));
   DBBind(stmt, 11, DB_SQLTYPE_INTEGER, request.getFieldAsUInt32(VID_PORT));
   BindText(stmt, 12, DB_SQLTYPE_VARCHAR, request, VID_HOSTNAME);
   DBBind(stmt, 13, DB_SQLTYPE_INTEGER, request.getFieldAsUInt32(VID_APPLICABLE_CLASSES));
   BindDefinitionKey(stmt, toolId, !exists);
   bool success = DBExecute(stmt);
   DBFreeStatement(stmt);
   return success;
}

bool StoreAccessList(db_handle_t *hdb, const OVCPMessage &request, uint32_t toolId)
{
   if (!ExecuteForTool(hdb, L"DELETE FROM object_tools_acl WHERE tool_id=?", toolId))
      return false;
   std::vector<uint32_t> entries = ReadCountedInt32Array(request, VID_ACL_SIZE, VID_COLUMNS);
   if (entries.empty())
      return true;
   db_statement_t *stmt = DBPrepare(hdb, L"INSERT INTO object_tools_acl (tool_id,user_id) VALUES (?,?)", entries.size() > 1);
   if (stmt == nullptr)
      return false;
   bool success = true;
   for (size_t i = 0; (i < entries.size()) && success; i++)
   {
      DBBind(stmt, 1, DB_SQLTYPE_INTEGER, toolId);
      DBBind(stmt, 2, DB_SQLTYPE_INTEGER, entries[i]);
      success = DBExecute(stmt);
   }
   DBFreeStatement(stmt);
   return success;
}

bool StoreColumns(db_handle_t *hdb, const OVCPMessage &request, uint32_t toolId, uint16_t type)
{
   if (!ExecuteForTool(hdb, L"DELETE FROM object_tools_table_columns WHERE tool_id=?", toolId))
      return false;
   int count = OwnsColumns(type) ? ReadListCount(request, VID_NUM_COLUMNS) : 0;
   if (count == 0)
      return true;
   db_statement_t *stmt = DBPrepare(
       hdb, L"INSERT INTO object_tools_table_columns (tool_id,col_number,col_name,col_oid,col_format,col_substr) VALUES (?,?,?,?,?,?)", count > 1);
   if (stmt == nullptr)
      return false;
   bool success = true;
   for (int i = 0; (i < count) && success; i++)
   {
      uint32_t base = VID_LIST_BASE + FIELDS_PER_COLUMN * static_cast<uint32_t>(i);
      wchar_t name[MAX_COLUMN_NAME + 1];
      if (request.getFieldAsString(base, name, MAX_COLUMN_NAME + 1) == nullptr)
         name[0] = 0;
      DBBind(stmt, 1, DB_SQLTYPE_INTEGER, toolId);
      DBBind(stmt, 2, DB_SQLTYPE_INTEGER, static_cast<int32_t>(i));
      DBBind(stmt, 3, DB_SQLTYPE_VARCHAR, name, DB_BIND_STATIC);
      DBBind(stmt, 4, DB_SQLTYPE_VARCHAR, request.getFieldAsString(base + 1), DB_BIND_DYNAMIC);
      DBBind(stmt, 5, DB_SQLTYPE_INTEGER, static_cast<int32_t>(request.getFieldAsInt16(base + 2)));
      DBBind(stmt, 6, DB_SQLTYPE_INTEGER, static_cast<int32_t>(request.getFieldAsInt16(base + 3)));
      success = DBExecute(stmt);
   }
   DBFreeStatement(stmt);
   return success;
}

bool StoreInputFields(db_handle_t *hdb, const OVCPMessage &request, uint32_t toolId)
{
   if (!ExecuteForTool(hdb, L"DELETE FROM input_fields WHERE category='T' AND owner_id=?", toolId))
      return false;
   std::vector<InputField> fields;
   int count = ReadListCount(request, VID_INPUT_FIELD_COUNT);
   for (int i = 0; i < count; i++)
      fields.push_back(InputFieldFromMessage(request, VID_LIST_BASE_7 + FIELDS_PER_INPUT_FIELD * static_cast<uint32_t>(i)));
   return fields.empty() || InsertInputFields(hdb, L'T', toolId, fields);
}

bool StoreTranslations(db_handle_t *hdb, const OVCPMessage &request, uint32_t toolId)
{
   LocalizedStringSet translations;
   translations.loadFromMessage(request, VID_NUM_LOCALIZED_STRINGS, VID_LOCALIZED_STRINGS_BASE);
   return SaveLocalizedStrings(hdb, OBJECT_TOOL_ENTITY_CLASS, toolId, translations);
}

// Tells clients once the outermost transaction has committed.
void NotifyAfterCommit(db_handle_t *hdb, uint32_t code, uint32_t toolId)
{
   DBAfterCommit(hdb, [code, toolId]() { NotifyObjectToolChange(code, toolId); });
}
} // namespace

bool IsTableTool(uint32_t toolId)
{
   PooledConnection hdb;
   db_result_t *result = SelectForTool(hdb, L"SELECT tool_type FROM object_tools WHERE tool_id=?", toolId);
   if (result == nullptr)
      return false;
   int type = (DBGetNumRows(result) > 0) ? DBGetFieldInt32(result, 0, 0) : 0;
   DBFreeResult(result);
   return IsTableToolType(type);
}

uint32_t GetObjectToolType(uint32_t toolId, int32_t *type, wchar_t **data, uint32_t *flags)
{
   PooledConnection hdb;
   db_result_t *result = SelectForTool(hdb, L"SELECT tool_type,tool_data,flags FROM object_tools WHERE tool_id=?", toolId);
   if (result == nullptr)
      return RCC_DB_FAILURE;
   uint32_t rcc = (DBGetNumRows(result) > 0) ? RCC_SUCCESS : RCC_INVALID_TOOL_ID;
   if (rcc == RCC_SUCCESS)
   {
      *type = DBGetFieldInt32(result, 0, 0);
      *data = DBIsNull(result, 0, 1) ? nullptr : MemCopyStringW(DBGetFieldAsString(result, 0, 1));
      *flags = DBGetFieldUInt32(result, 0, 2);
   }
   DBFreeResult(result);
   return rcc;
}

uint32_t GetObjectToolPasswordFields(uint32_t toolId, StringList *names)
{
   PooledConnection hdb;
   db_result_t *result = SelectForTool(hdb, L"SELECT name,input_type FROM input_fields WHERE category='T' AND owner_id=?", toolId);
   if (result == nullptr)
   {
      ovlog_write_tag(OVLOG_WARNING, L"objtools", L"Cannot load password input fields of object tool [%u]", toolId);
      return RCC_DB_FAILURE;
   }
   for (int row = 0; row < DBGetNumRows(result); row++)
   {
      if (DBGetFieldInt32(result, row, 1) == INPUT_FIELD_TYPE_PASSWORD)
         names->add(DBGetFieldAsString(result, row, 0));
   }
   DBFreeResult(result);
   return RCC_SUCCESS;
}

uint32_t GetObjectToolsIntoMessage(OVCPMessage *reply, uint32_t userId, bool fullAccess, const wchar_t *language)
{
   std::map<uint32_t, bool> usable;
   if (!fullAccess && !LoadUsableTools(userId, &usable))
      return RCC_DB_FAILURE;
   std::map<uint32_t, LocalizedStringSet> translations;
   bool translate = (language != nullptr) && (*language != 0);
   if (translate && !LoadLocalizedStringsForClass(OBJECT_TOOL_ENTITY_CLASS, &translations))
      return RCC_DB_FAILURE;

   PooledConnection hdb;
   db_result_t *result = DBSelect(hdb, (String(L"SELECT tool_id,") + DEFINITION_COLUMNS + L" FROM object_tools").cstr());
   if (result == nullptr)
      return RCC_DB_FAILURE;

   uint32_t written = 0;
   bool success = true;
   for (int row = 0; (row < DBGetNumRows(result)) && success; row++)
   {
      uint32_t toolId = DBGetFieldUInt32(result, row, 0);
      if (!fullAccess && !usable[toolId])
         continue;
      uint32_t base = VID_LIST_BASE + FIELDS_PER_TOOL * written;
      reply->setField(base, toolId);
      const uint32_t fieldIds[DEFINITION_COLUMN_COUNT] = {base + 1, base + 2, base + 3,  base + 5,  base + 4,  base + 6, base + 7,
                                                          base + 8, base + 9, base + 10, base + 11, base + 12, base + 13};
      auto set = translations.find(toolId);
      DefinitionToMessage(result, row, 1, reply, fieldIds, (set != translations.end()) ? &set->second : nullptr, language);
      success = InputFieldsToMessage(hdb, toolId, reply, base + INPUT_FIELDS_OFFSET - 1, base + INPUT_FIELDS_OFFSET);
      written++;
   }
   DBFreeResult(result);
   if (!success)
      return RCC_DB_FAILURE;
   reply->setField(VID_NUM_TOOLS, written);
   return RCC_SUCCESS;
}

uint32_t GetObjectToolDetailsIntoMessage(uint32_t toolId, OVCPMessage *reply)
{
   PooledConnection hdb;
   db_result_t *result = SelectForTool(hdb, (String(L"SELECT ") + DEFINITION_COLUMNS + L" FROM object_tools WHERE tool_id=?").cstr(), toolId);
   if (result == nullptr)
      return RCC_DB_FAILURE;
   if (DBGetNumRows(result) == 0)
   {
      DBFreeResult(result);
      return RCC_INVALID_TOOL_ID;
   }
   reply->setField(VID_TOOL_ID, toolId);
   const uint32_t fieldIds[DEFINITION_COLUMN_COUNT] = {VID_NAME,        VID_TOOL_TYPE,         VID_TOOL_DATA,    VID_DESCRIPTION,
                                                       VID_FLAGS,       VID_TOOL_FILTER,       VID_CONFIRMATION_TEXT,
                                                       VID_COMMAND_NAME, VID_COMMAND_SHORT_NAME, VID_OBJECT_TOOL_GUID,
                                                       VID_PORT,        VID_HOSTNAME,          VID_APPLICABLE_CLASSES};
   for (int i = 0; i < DEFINITION_COLUMN_COUNT; i++)
   {
      // Details show the stored texts whole.
      if ((DEFINITION_KINDS[i] == ColumnKind::TEXT) && !DBIsNull(result, 0, i))
         reply->setField(fieldIds[i], DBGetFieldAsString(result, 0, i));
   }
   int32_t type = DBGetFieldInt32(result, 0, 1);
   reply->setField(VID_TOOL_TYPE, static_cast<int16_t>(type));
   reply->setField(VID_FLAGS, DBGetFieldUInt32(result, 0, 4));
   reply->setField(VID_OBJECT_TOOL_GUID, DBGetFieldGUID(result, 0, 9));
   reply->setField(VID_PORT, DBGetFieldUInt32(result, 0, 10));
   reply->setField(VID_APPLICABLE_CLASSES, DBGetFieldUInt32(result, 0, 12));
   DBFreeResult(result);

   std::vector<uint32_t> entries;
   bool success = LoadAccessList(hdb, toolId, &entries);
   if (success)
   {
      reply->setField(VID_ACL_SIZE, static_cast<uint32_t>(entries.size()));
      if (!entries.empty())
         reply->setFieldFromInt32Array(VID_COLUMNS, entries.size(), entries.data());
      success = (!OwnsColumns(type) || ColumnsToMessage(hdb, toolId, reply)) &&
                InputFieldsToMessage(hdb, toolId, reply, VID_INPUT_FIELD_COUNT, VID_LIST_BASE_7);
   }
   LocalizedStringSet translations;
   success = success && LoadLocalizedStrings(hdb, OBJECT_TOOL_ENTITY_CLASS, toolId, &translations);
   if (!success)
   {
      reply->deleteAllFields();
      return RCC_DB_FAILURE;
   }
   translations.fillMessage(reply, VID_NUM_LOCALIZED_STRINGS, VID_LOCALIZED_STRINGS_BASE);
   return RCC_SUCCESS;
}

uint32_t UpdateObjectToolFromMessage(const OVCPMessage &request)
{
   uint16_t type = request.getFieldAsUInt16(VID_TOOL_TYPE);
   if ((type == 0) || (type > MAX_TOOL_TYPE))
      return RCC_INVALID_ARGUMENT;
   uint32_t toolId = request.getFieldAsUInt32(VID_TOOL_ID);
   PooledConnection hdb;
   if (!DBBegin(hdb))
      return RCC_DB_FAILURE;
   bool success = StoreDefinition(hdb, request, toolId, type) && StoreAccessList(hdb, request, toolId) &&
                  StoreColumns(hdb, request, toolId, type) && StoreInputFields(hdb, request, toolId) && StoreTranslations(hdb, request, toolId);
   if (success)
      NotifyAfterCommit(hdb, NOTIFY_OBJECT_TOOLS_CHANGED, toolId);
   return CommitOrRollback(hdb, success) ? RCC_SUCCESS : RCC_DB_FAILURE;
}

// A tool that is not there is not deleted, so no client hears of a deletion.
uint32_t DeleteObjectToolFromDB(uint32_t toolId)
{
   PooledConnection hdb;
   if (!DBBegin(hdb))
      return RCC_DB_FAILURE;
   int64_t tools = 0;
   bool deleted = ExecuteCountedForTool(hdb, L"DELETE FROM object_tools WHERE tool_id=?", toolId, &tools);
   if (!deleted || (tools == 0))
   {
      DBRollback(hdb);
      return deleted ? RCC_INVALID_TOOL_ID : RCC_DB_FAILURE;
   }
   bool success = ExecuteForTool(hdb, L"DELETE FROM object_tools_acl WHERE tool_id=?", toolId) &&
                  ExecuteForTool(hdb, L"DELETE FROM object_tools_table_columns WHERE tool_id=?", toolId) &&
                  ExecuteForTool(hdb, L"DELETE FROM input_fields WHERE category='T' AND owner_id=?", toolId) &&
                  DeleteLocalizedStrings(hdb, OBJECT_TOOL_ENTITY_CLASS, toolId);
   if (success)
      NotifyAfterCommit(hdb, NOTIFY_OBJECT_TOOL_DELETED, toolId);
   return CommitOrRollback(hdb, success) ? RCC_SUCCESS : RCC_DB_FAILURE;
}

uint32_t ChangeObjectToolStatus(uint32_t toolId, bool enable)
{
   PooledConnection hdb;
   db_result_t *result = SelectForTool(hdb, L"SELECT flags FROM object_tools WHERE tool_id=?", toolId);
   if (result == nullptr)
      return RCC_DB_FAILURE;
   uint32_t flags = (DBGetNumRows(result) > 0) ? DBGetFieldUInt32(result, 0, 0) : 0;
   DBFreeResult(result);
   flags = enable ? (flags & ~OBJECT_TOOL_DISABLED) : (flags | OBJECT_TOOL_DISABLED);

   db_statement_t *stmt = DBPrepare(hdb, L"UPDATE object_tools SET flags=? WHERE tool_id=?");
   if (stmt == nullptr)
      return RCC_DB_FAILURE;
   DBBind(stmt, 1, DB_SQLTYPE_INTEGER, flags);
   DBBind(stmt, 2, DB_SQLTYPE_INTEGER, toolId);
   bool success = DBExecute(stmt);
   DBFreeStatement(stmt);
   if (!success)
      return RCC_DB_FAILURE;
   NotifyObjectToolChange(NOTIFY_OBJECT_TOOLS_CHANGED, toolId);
   return RCC_SUCCESS;
}
