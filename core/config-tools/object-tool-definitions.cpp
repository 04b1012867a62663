// Object tool definitions as clients list, read, store, delete, enable and
// disable them.
#include "../kernel/pooled-connection.h"
#include "ovcore-config-tools-object-tools.h"
#include "ovcore-objects-input-fields.h"
#include "ovcore-security-users.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovdb.h>
#include <ovlog.h>
#include <ovrcc.h>
#include <ovstrlist.h>
#include <ovuuid.h>

#include <map>
#include <set>
#include <vector>

namespace
{
const uint32_t FIELDS_PER_TOOL = 10000;
const uint32_t INPUT_FIELDS_OFFSET = 20;
const uint32_t FIELDS_PER_INPUT_FIELD = 10;
const uint16_t MAX_TOOL_TYPE = 10;

// The columns of a definition in the order both reads write them.
const wchar_t *const DEFINITION_COLUMNS = L"tool_name,tool_type,tool_data,description,flags,tool_filter,confirmation_text,"
                                          L"command_name,command_short_name,icon,remote_port,remote_host,applicable_classes";

// A statement on the tool id alone; null when it cannot be prepared.
db_statement_t *PrepareForTool(db_handle_t *hdb, const wchar_t *query, uint32_t toolId)
{
   db_statement_t *stmt = DBPrepare(hdb, query);
   if (stmt != nullptr)
      DBBind(stmt, 1, DB_SQLTYPE_INTEGER, toolId);
   return stmt;
}

db_result_t *SelectForTool(db_handle_t *hdb, const wchar_t *query, uint32_t toolId)
{
   db_statement_t *stmt = PrepareForTool(hdb, query, toolId);
   if (stmt == nullptr)
      return nullptr;
   db_result_t *result = DBSelectPrepared(stmt);
   DBFreeStatement(stmt);
   return result;
}

bool ExecuteForTool(db_handle_t *hdb, const wchar_t *query, uint32_t toolId)
{
   db_statement_t *stmt = PrepareForTool(hdb, query, toolId);
   if (stmt == nullptr)
      return false;
   bool success = DBExecute(stmt);
   DBFreeStatement(stmt);
   return success;
}

bool CommitOrRollback(db_handle_t *hdb, bool success)
{
   if (success && DBCommit(hdb))
      return true;
   DBRollback(hdb);
   return false;
}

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

// The definition columns of the row, from column first on, into the fields
// named for them in DEFINITION_COLUMNS order.
void DefinitionToMessage(db_result_t *result, int row, int first, OVCPMessage *msg, const uint32_t fieldIds[DEFINITION_COLUMN_COUNT])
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
               msg->setField(fieldIds[i], DBGetFieldAsString(result, row, column));
            break;
      }
   }
}

// The input fields of a tool in name order; a field stored without a
// sequence number is given its position. False when they cannot be read.
bool InputFieldsToMessage(db_handle_t *hdb, uint32_t toolId, OVCPMessage *msg, uint32_t countId, uint32_t baseId)
{
   db_result_t *result = SelectForTool(
       hdb, L"SELECT name,input_type,display_name,flags,sequence_num,default_value FROM input_fields WHERE category='T' AND owner_id=? ORDER BY name",
       toolId);
   if (result == nullptr)
      return false;
   int count = DBGetNumRows(result);
   msg->setField(countId, static_cast<int16_t>(count));
   for (int row = 0; row < count; row++)
   {
      InputField field = InputFieldFromRow(result, row);
      if (field.sequence == -1)
         field.sequence = static_cast<int16_t>(row);
      InputFieldToMessage(field, msg, baseId + FIELDS_PER_INPUT_FIELD * static_cast<uint32_t>(row));
   }
   DBFreeResult(result);
   return true;
}

// The tools whose access list admits the user. The lists are read first and
// tested after the connection is given back, since membership reads the user
// database, which is not read while a pooled connection is held.
bool LoadUsableTools(uint32_t userId, std::set<uint32_t> *tools)
{
   std::map<uint32_t, std::vector<uint32_t>> lists;
   {
      PooledConnection connection;
      db_handle_t *hdb = connection.get();
      db_result_t *result = DBSelect(hdb, L"SELECT tool_id,user_id FROM object_tools_acl");
      if (result == nullptr)
         return false;
      for (int row = 0; row < DBGetNumRows(result); row++)
         lists[DBGetFieldUInt32(result, row, 0)].push_back(DBGetFieldUInt32(result, row, 1));
      DBFreeResult(result);
   }
   for (const auto &list : lists)
   {
      for (uint32_t entry : list.second)
      {
         if (AccessListEntryAdmits(entry, userId))
         {
            tools->insert(list.first);
            break;
         }
      }
   }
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

   db_statement_t *stmt = DBPrepare(
       hdb, exists ? L"UPDATE object_tools SET tool_name=?,tool_type=?,tool_data=?,description=?,flags=?,tool_filter=?,confirmation_text=?,"
                     L"command_name=?,command_short_name=?,icon=?,remote_port=?,remote_host=?,applicable_classes=? WHERE tool_id=?"
                   : L"INSERT INTO object_tools (tool_name,tool_type,tool_data,description,flags,tool_filter,confirmation_text,command_name,"
                     L"command_short_name,icon,remote_port,remote_host,applicable_classes,tool_id,guid) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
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
   DBBind(stmt, 14, DB_SQLTYPE_INTEGER, toolId);
   if (!exists)
      DBBind(stmt, 15, DB_SQLTYPE_VARCHAR, uuid::generate());
   bool success = DBExecute(stmt);
   DBFreeStatement(stmt);
   return success;
}

bool StoreAccessList(db_handle_t *hdb, const OVCPMessage &request, uint32_t toolId)
{
   if (!ExecuteForTool(hdb, L"DELETE FROM object_tools_acl WHERE tool_id=?", toolId))
      return false;
   uint32_t size = request.getFieldAsUInt32(VID_ACL_SIZE);
   if (size == 0)
      return true;
   std::vector<uint32_t> entries(size);
   entries.resize(request.getFieldAsInt32Array(VID_COLUMNS, size, entries.data()));
   db_statement_t *stmt = DBPrepare(hdb, L"INSERT INTO object_tools_acl (tool_id,user_id) VALUES (?,?)");
   if (stmt == nullptr)
      return false;
   bool success = true;
   for (uint32_t entry : entries)
   {
      DBBind(stmt, 1, DB_SQLTYPE_INTEGER, toolId);
      DBBind(stmt, 2, DB_SQLTYPE_INTEGER, entry);
      if (!DBExecute(stmt))
      {
         success = false;
         break;
      }
   }
   DBFreeStatement(stmt);
   return success;
}

bool StoreInputFields(db_handle_t *hdb, const OVCPMessage &request, uint32_t toolId)
{
   if (!ExecuteForTool(hdb, L"DELETE FROM input_fields WHERE category='T' AND owner_id=?", toolId))
      return false;
   std::vector<InputField> fields;
   int count = request.getFieldAsInt16(VID_INPUT_FIELD_COUNT);
   for (int i = 0; i < count; i++)
      fields.push_back(InputFieldFromMessage(request, VID_LIST_BASE_7 + FIELDS_PER_INPUT_FIELD * static_cast<uint32_t>(i)));
   return fields.empty() || InsertInputFields(hdb, L'T', toolId, fields);
}
} // namespace

bool IsTableTool(uint32_t toolId)
{
   PooledConnection connection;
   db_handle_t *hdb = connection.get();
   db_result_t *result = SelectForTool(hdb, L"SELECT tool_type FROM object_tools WHERE tool_id=?", toolId);
   if (result == nullptr)
      return false;
   int type = (DBGetNumRows(result) > 0) ? DBGetFieldInt32(result, 0, 0) : 0;
   DBFreeResult(result);
   return (type == OBJECT_TOOL_SNMP_TABLE) || (type == OBJECT_TOOL_AGENT_LIST) || (type == OBJECT_TOOL_AGENT_TABLE);
}

uint32_t GetObjectToolPasswordFields(uint32_t toolId, StringList *names)
{
   PooledConnection connection;
   db_handle_t *hdb = connection.get();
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

uint32_t GetObjectToolsIntoMessage(OVCPMessage *reply, uint32_t userId, bool fullAccess, const wchar_t *)
{
   std::set<uint32_t> usable;
   if (!fullAccess && !LoadUsableTools(userId, &usable))
      return RCC_DB_FAILURE;
   PooledConnection connection;
   db_handle_t *hdb = connection.get();
   db_result_t *result = DBSelect(hdb, (String(L"SELECT tool_id,") + DEFINITION_COLUMNS + L" FROM object_tools").cstr());
   if (result == nullptr)
      return RCC_DB_FAILURE;

   uint32_t written = 0;
   bool success = true;
   for (int row = 0; (row < DBGetNumRows(result)) && success; row++)
   {
      uint32_t toolId = DBGetFieldUInt32(result, row, 0);
      if (!fullAccess && (usable.count(toolId) == 0))
         continue;
      uint32_t base = VID_LIST_BASE + FIELDS_PER_TOOL * written;
      reply->setField(base, toolId);
      const uint32_t fieldIds[DEFINITION_COLUMN_COUNT] = {base + 1, base + 2, base + 3, base + 5, base + 4, base + 6, base + 7,
                                     base + 8, base + 9, base + 10, base + 11, base + 12, base + 13};
      DefinitionToMessage(result, row, 1, reply, fieldIds);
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
   PooledConnection connection;
   db_handle_t *hdb = connection.get();
   db_result_t *result = SelectForTool(hdb, (String(L"SELECT ") + DEFINITION_COLUMNS + L" FROM object_tools WHERE tool_id=?").cstr(), toolId);
   if (result == nullptr)
      return RCC_DB_FAILURE;
   if (DBGetNumRows(result) == 0)
   {
      DBFreeResult(result);
      return RCC_INVALID_TOOL_ID;
   }
   reply->setField(VID_TOOL_ID, toolId);
   const uint32_t fieldIds[DEFINITION_COLUMN_COUNT] = {VID_NAME,           VID_TOOL_TYPE,          VID_TOOL_DATA,        VID_DESCRIPTION, VID_FLAGS,
                                  VID_TOOL_FILTER,    VID_CONFIRMATION_TEXT,  VID_COMMAND_NAME,     VID_COMMAND_SHORT_NAME,
                                  VID_OBJECT_TOOL_GUID, VID_PORT,             VID_HOSTNAME,         VID_APPLICABLE_CLASSES};
   DefinitionToMessage(result, 0, 0, reply, fieldIds);
   DBFreeResult(result);

   db_result_t *acl = SelectForTool(hdb, L"SELECT user_id FROM object_tools_acl WHERE tool_id=?", toolId);
   bool success = (acl != nullptr);
   if (success)
   {
      std::vector<uint32_t> entries;
      for (int row = 0; row < DBGetNumRows(acl); row++)
         entries.push_back(DBGetFieldUInt32(acl, row, 0));
      DBFreeResult(acl);
      reply->setField(VID_ACL_SIZE, static_cast<uint32_t>(entries.size()));
      if (!entries.empty())
         reply->setFieldFromInt32Array(VID_COLUMNS, entries.size(), entries.data());
      success = InputFieldsToMessage(hdb, toolId, reply, VID_INPUT_FIELD_COUNT, VID_LIST_BASE_7);
   }
   if (!success)
   {
      reply->deleteAllFields();
      return RCC_DB_FAILURE;
   }
   return RCC_SUCCESS;
}

uint32_t UpdateObjectToolFromMessage(const OVCPMessage &request)
{
   uint16_t type = request.getFieldAsUInt16(VID_TOOL_TYPE);
   if ((type == 0) || (type > MAX_TOOL_TYPE))
      return RCC_INVALID_ARGUMENT;
   uint32_t toolId = request.getFieldAsUInt32(VID_TOOL_ID);
   PooledConnection connection;
   db_handle_t *hdb = connection.get();
   if (!DBBegin(hdb))
      return RCC_DB_FAILURE;
   bool success = StoreDefinition(hdb, request, toolId, type) && StoreAccessList(hdb, request, toolId) && StoreInputFields(hdb, request, toolId);
   return CommitOrRollback(hdb, success) ? RCC_SUCCESS : RCC_DB_FAILURE;
}

uint32_t DeleteObjectToolFromDB(uint32_t toolId)
{
   PooledConnection connection;
   db_handle_t *hdb = connection.get();
   if (!DBBegin(hdb))
      return RCC_DB_FAILURE;
   bool success = ExecuteForTool(hdb, L"DELETE FROM object_tools WHERE tool_id=?", toolId) &&
                  ExecuteForTool(hdb, L"DELETE FROM object_tools_acl WHERE tool_id=?", toolId) &&
                  ExecuteForTool(hdb, L"DELETE FROM input_fields WHERE category='T' AND owner_id=?", toolId);
   return CommitOrRollback(hdb, success) ? RCC_SUCCESS : RCC_DB_FAILURE;
}

uint32_t ChangeObjectToolStatus(uint32_t toolId, bool enable)
{
   PooledConnection connection;
   db_handle_t *hdb = connection.get();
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
   return success ? RCC_SUCCESS : RCC_DB_FAILURE;
}
