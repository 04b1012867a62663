// Metadata rows (var_name, var_value) of the server database. Names and
// values travel as bound parameters, never as SQL text.
#include "dbmgr-internal.h"
#include <ovtext.h>

// Longest name a metadata or configuration variable may have.
static const size_t MAX_VARIABLE_NAME = 127;

// Reads var_value of the row named name with a prepared "... WHERE var_name=?" select.
static bool ReadVariable(db_handle_t *handle, const wchar_t *query, const wchar_t *name, wchar_t *buffer, size_t size,
                         const wchar_t *defaultValue)
{
   // The default goes in before anything can fail, so every return below leaves a usable string in
   // the buffer. A null default becomes an empty string.
   wcslcpy(buffer, (defaultValue != nullptr) ? defaultValue : L"", size);
   // A name of 127 characters is still looked up; one of 128 is treated like a missing variable,
   // without a query.
   if (name == nullptr || wcslen(name) > MAX_VARIABLE_NAME)
      return false;

   db_statement_t *statement = SQLPrepare(query, handle);
   if (statement == nullptr)
      return false;
   DBBind(statement, 1, DB_SQLTYPE_VARCHAR, name, DB_BIND_STATIC);
   db_result_t *result = SQLSelectPrepared(statement);
   bool found = false;
   if (result != nullptr)
   {
      // Found means that the row exists. A row with an empty value still gives true and replaces
      // the default.
      found = DBGetNumRows(result) > 0;
      if (found)
         DBGetField(result, 0, 0, buffer, size);
      DBFreeResult(result);
   }
   // The statement is released after the result it produced, on the success and the failure path
   // alike.
   DBFreeStatement(statement);
   return found;
}

bool ReadConfigVariable(const wchar_t *name, wchar_t *buffer, size_t size, const wchar_t *defaultValue)
{
   return ReadVariable(g_dbHandle, L"SELECT var_value FROM config WHERE var_name=?", name, buffer, size, defaultValue);
}

bool DBMgrMetaDataReadStrEx(db_handle_t *handle, const wchar_t *name, wchar_t *buffer, size_t size, const wchar_t *defaultValue)
{
   return ReadVariable(handle, L"SELECT var_value FROM metadata WHERE var_name=?", name, buffer, size, defaultValue);
}

bool DBMgrMetaDataReadStr(const wchar_t *name, wchar_t *buffer, size_t size, const wchar_t *defaultValue)
{
   return DBMgrMetaDataReadStrEx(g_dbHandle, name, buffer, size, defaultValue);
}

// The text default is empty because the text is used only when the row was found; otherwise the
// numeric default is returned directly.
int32_t DBMgrMetaDataReadInt32Ex(db_handle_t *handle, const wchar_t *name, int32_t defaultValue)
{
   wchar_t text[64];
   if (!DBMgrMetaDataReadStrEx(handle, name, text, countof(text), L""))
      return defaultValue;
   // Base 0 lets the prefix choose: "31" and "0x1F" both give 31, while "010" is octal and gives
   // 8. A stored value that does not start with a number gives 0, not the default.
   return static_cast<int32_t>(wcstol(text, nullptr, 0));
}

int32_t DBMgrMetaDataReadInt32(const wchar_t *name, int32_t defaultValue)
{
   return DBMgrMetaDataReadInt32Ex(g_dbHandle, name, defaultValue);
}

// Calls the database library directly instead of SQLPrepare and SQLSelectPrepared, so this check
// adds no trace or failure output of its own. A failed check looks like a missing row and sends
// the writer to its insert.
static bool MetaDataRowExists(const wchar_t *name)
{
   db_statement_t *statement = DBPrepare(g_dbHandle, L"SELECT var_value FROM metadata WHERE var_name=?");
   if (statement == nullptr)
      return false;
   DBBind(statement, 1, DB_SQLTYPE_VARCHAR, name, DB_BIND_STATIC);
   db_result_t *result = DBSelectPrepared(statement);
   bool exists = (result != nullptr) && (DBGetNumRows(result) > 0);
   DBFreeResult(result);
   DBFreeStatement(statement);
   return exists;
}

// Looking first and then choosing UPDATE or INSERT avoids the upsert syntax that differs between
// databases. The two steps are separate statements, which relies on nobody else adding the same
// name in between.
bool DBMgrMetaDataWriteStr(const wchar_t *name, const wchar_t *value)
{
   bool update = MetaDataRowExists(name);
   db_statement_t *statement = SQLPrepare(update ? L"UPDATE metadata SET var_value=? WHERE var_name=?"
                                                            : L"INSERT INTO metadata (var_name,var_value) VALUES (?,?)");
   if (statement == nullptr)
      return false;
   // The two statements name their columns in opposite order: UPDATE takes the value as 1 and the
   // name as 2, INSERT the name as 1 and the value as 2. A change to either text must be matched
   // here.
   DBBind(statement, update ? 1 : 2, DB_SQLTYPE_VARCHAR, value, DB_BIND_STATIC);
   DBBind(statement, update ? 2 : 1, DB_SQLTYPE_VARCHAR, name, DB_BIND_STATIC);
   bool success = SQLExecute(statement);
   DBFreeStatement(statement);
   return success;
}

bool DBMgrMetaDataWriteInt32(const wchar_t *name, int32_t value)
{
   // The longest value, -2147483648, needs 11 characters and the terminator, so 32 is ample.
   wchar_t text[32];
   swprintf(text, countof(text), L"%d", value);
   return DBMgrMetaDataWriteStr(name, text);
}
