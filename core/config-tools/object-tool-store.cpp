// Database steps shared by the object tool message and JSON forms, and the
// observer that tells clients of changes.
#include "object-tool-store.h"
#include "ovcore-config-tools-localized-strings.h"
#include "ovcore-config-tools-object-tools.h"
#include "ovcore-objects-input-fields.h"
#include "ovcore-security-users.h"

#include <ovjson.h>
#include <ovuuid.h>

#include <utility>

namespace
{
// Set by another library file's static initialiser, which may run before
// this file's: the observer lives in a function so that it exists by then.
std::function<void(uint32_t, uint32_t)> &ChangeObserver()
{
   static std::function<void(uint32_t, uint32_t)> observer;
   return observer;
}
} // namespace

// Binds the id as parameter 1, so the query must have its tool id placeholder first. The caller
// frees the statement.
db_statement_t *PrepareForTool(db_handle_t *hdb, const wchar_t *query, uint32_t toolId)
{
   db_statement_t *stmt = DBPrepare(hdb, query);
   if (stmt != nullptr)
      DBBind(stmt, 1, DB_SQLTYPE_INTEGER, toolId);
   return stmt;
}

// Null covers both a failed prepare and a failed select; a tool without rows gives an empty result
// instead. The statement is freed here, the result by the caller.
db_result_t *SelectForTool(db_handle_t *hdb, const wchar_t *query, uint32_t toolId)
{
   db_statement_t *stmt = PrepareForTool(hdb, query, toolId);
   if (stmt == nullptr)
      return nullptr;
   db_result_t *result = DBSelectPrepared(stmt);
   DBFreeStatement(stmt);
   return result;
}

// Drops the row count: a delete that matches nothing is still a success, which the replace steps
// rely on for tools without old rows.
bool ExecuteForTool(db_handle_t *hdb, const wchar_t *query, uint32_t toolId)
{
   int64_t affectedRows;
   return ExecuteCountedForTool(hdb, query, toolId, &affectedRows);
}

// When the statement cannot be prepared, *affectedRows is not written, so it has a meaning only
// after true.
bool ExecuteCountedForTool(db_handle_t *hdb, const wchar_t *query, uint32_t toolId, int64_t *affectedRows)
{
   db_statement_t *stmt = PrepareForTool(hdb, query, toolId);
   if (stmt == nullptr)
      return false;
   bool success = DBExecuteCounted(stmt, affectedRows);
   DBFreeStatement(stmt);
   return success;
}

// The result tells whether the data is stored, so false is returned after a successful rollback as
// well. Either way the caller has no transaction left to end.
bool CommitOrRollback(db_handle_t *hdb, bool success)
{
   if (success && DBCommit(hdb))
      return true;
   if (success)
      return false; // a failed commit has ended the transaction
   DBRollback(hdb);
   return false;
}

// The insert lists tool_id and guid last so that its first 14 placeholders line up with those of
// the update, where the 14th is the WHERE clause. One set of bind calls then serves both, and a
// new column has to be added to both texts at the same position.
db_statement_t *PrepareDefinitionWrite(db_handle_t *hdb, bool create)
{
   return DBPrepare(hdb, create ? L"INSERT INTO object_tools (tool_name,tool_type,tool_data,description,flags,tool_filter,confirmation_text,"
                                  L"command_name,command_short_name,icon,remote_port,remote_host,applicable_classes,tool_id,guid) "
                                  L"VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"
                                : L"UPDATE object_tools SET tool_name=?,tool_type=?,tool_data=?,description=?,flags=?,tool_filter=?,"
                                  L"confirmation_text=?,command_name=?,command_short_name=?,icon=?,remote_port=?,remote_host=?,"
                                  L"applicable_classes=? WHERE tool_id=?");
}

void BindDefinitionKey(db_statement_t *stmt, uint32_t toolId, bool create)
{
   DBBind(stmt, 14, DB_SQLTYPE_INTEGER, toolId);
   // Only the insert has a 15th placeholder. An update does not touch guid, so a tool keeps the
   // one it was created with.
   if (create)
      DBBind(stmt, 15, DB_SQLTYPE_VARCHAR, uuid::generate());
}

// Appends to entries without clearing it, so the caller passes an empty vector to get this tool's
// list alone.
bool LoadAccessList(db_handle_t *hdb, uint32_t toolId, std::vector<uint32_t> *entries)
{
   db_result_t *result = SelectForTool(hdb, L"SELECT user_id FROM object_tools_acl WHERE tool_id=?", toolId);
   if (result == nullptr)
      return false;
   for (int row = 0; row < DBGetNumRows(result); row++)
      entries->push_back(DBGetFieldUInt32(result, row, 0));
   DBFreeResult(result);
   return true;
}

bool LoadAccessList(uint32_t toolId, std::vector<uint32_t> *entries)
{
   PooledConnection hdb;
   return LoadAccessList(hdb, toolId, entries);
}

// One query for all tools instead of one for each. A tool without entries gets no key in the map,
// which callers must read as an empty list.
bool LoadAllAccessLists(db_handle_t *hdb, std::map<uint32_t, std::vector<uint32_t>> *lists)
{
   db_result_t *result = DBSelect(hdb, L"SELECT tool_id,user_id FROM object_tools_acl");
   if (result == nullptr)
      return false;
   for (int row = 0; row < DBGetNumRows(result); row++)
      (*lists)[DBGetFieldUInt32(result, row, 0)].push_back(DBGetFieldUInt32(result, row, 1));
   DBFreeResult(result);
   return true;
}

// One matching entry is enough, and an empty list admits nobody.
bool AccessListAdmits(const std::vector<uint32_t> &entries, uint32_t userId)
{
   for (uint32_t entry : entries)
   {
      if (AccessListEntryAdmits(entry, userId))
         return true;
   }
   return false;
}

// Appends the fields to the vector. Sorting by name in the query makes the fallback numbering
// below repeatable.
bool LoadToolInputFields(db_handle_t *hdb, uint32_t toolId, std::vector<InputField> *fields)
{
   db_result_t *result = SelectForTool(
       hdb, L"SELECT name,input_type,display_name,flags,sequence_num,default_value FROM input_fields WHERE category='T' AND owner_id=? ORDER BY name",
       toolId);
   if (result == nullptr)
      return false;
   for (int row = 0; row < DBGetNumRows(result); row++)
   {
      InputField field = InputFieldFromRow(result, row);
      // Positions count from 0: the third field by name, stored with -1, gets 2. Numbers that were
      // stored are left alone.
      if (field.sequence == -1)
         field.sequence = static_cast<int16_t>(row);
      fields->push_back(field);
   }
   DBFreeResult(result);
   return true;
}

void NotifyObjectToolChange(uint32_t code, uint32_t toolId)
{
   // Calling an empty std::function throws, so changes made before an observer is set go
   // unreported.
   const auto &observer = ChangeObserver();
   if (observer)
      observer(code, toolId);
}

// Replaces the previous observer, so there is one at a time. No lock is taken here or in
// NotifyObjectToolChange.
void SetObjectToolChangeObserver(std::function<void(uint32_t code, uint32_t toolId)> observer)
{
   ChangeObserver() = std::move(observer);
}

// Returns a new array that the caller owns; an empty set gives an empty one. The member names
// match those StoreJsonTranslations reads, so the output can be sent back in an update.
json_t *TranslationsToJson(const LocalizedStringSet &translations)
{
   json_t *array = json_array();
   translations.forEach(
       [array](const wchar_t *tag, const wchar_t *language, const wchar_t *text)
       {
          json_t *element = json_object();
          json_object_set_new(element, "field", json_string_w(tag));
          json_object_set_new(element, "language", json_string_w(language));
          json_object_set_new(element, "value", json_string_w(text));
          json_array_append_new(array, element);
       });
   return array;
}
