// Literal SQL values and the record-existence check.
#include "dbinternal.h"
#include <ovlog.h>

// Quotes are doubled; backslashes need nothing because every driver runs its
// sessions with standard-conforming string literals.
String DBPrepareString(db_handle_t *hdb, const wchar_t *text, size_t maxSize)
{
   // A null pointer becomes the bare keyword NULL, without quotes, so the result goes into a
   // statement the same way as a quoted literal.
   if (text == nullptr)
      return String(L"NULL");
   size_t length = wcslen(text);
   // The limit counts characters of the source text before quotes are doubled, and 0 means no
   // limit. For example, it's with a limit of 3 keeps it' and comes out as 'it''', longer than the
   // limit.
   if (maxSize > 0 && length > maxSize)
      length = maxSize;
   StringBuffer out;
   out.append(L'\'');
   for (size_t i = 0; i < length; i++)
   {
      if (text[i] == L'\'')
         out.append(L'\'');
      out.append(text[i]);
   }
   out.append(L'\'');
   return out;
}

// The limit applies to wide characters after conversion, not to the bytes passed in.
String DBPrepareStringUTF8(db_handle_t *hdb, const char *text, size_t maxSize)
{
   if (text == nullptr)
      return String(L"NULL");
   String wide(text);
   return DBPrepareString(hdb, wide.cstr(), maxSize);
}

template <typename B> static bool RecordExists(db_handle_t *hdb, const wchar_t *table, const wchar_t *column, B bind)
{
   // Names cannot be bound as parameters and go into the SQL text, so they are checked first.
   if (!IsValidIdentifier(table) || !IsValidIdentifier(column))
   {
      ovlog_debug_tag(L"db", 3, L"IsDatabaseRecordExist: invalid table or column name");
      return false;
   }
   String query = String::format(L"SELECT %ls FROM %ls WHERE %ls=?", column, table, column);
   db_statement_t *stmt = DBPrepare(hdb, query);
   // A failed prepare or select also gives false, so callers cannot tell an error from a missing
   // record.
   if (stmt == nullptr)
      return false;
   bind(stmt);
   bool exists = false;
   db_result_t *result = DBSelectPrepared(stmt);
   if (result != nullptr)
   {
      exists = DBGetNumRows(result) > 0;
      DBFreeResult(result);
   }
   DBFreeStatement(stmt);
   return exists;
}

bool IsDatabaseRecordExist(db_handle_t *hdb, const wchar_t *table, const wchar_t *column, uint32_t value)
{
   return RecordExists(hdb, table, column, [value](db_statement_t *stmt) { DBBind(stmt, 1, DB_SQLTYPE_INTEGER, value); });
}

bool IsDatabaseRecordExist(db_handle_t *hdb, const wchar_t *table, const wchar_t *column, uint64_t value)
{
   return RecordExists(hdb, table, column, [value](db_statement_t *stmt) { DBBind(stmt, 1, DB_SQLTYPE_BIGINT, value); });
}

// The string must stay valid only during this call, because the statement is freed before
// RecordExists returns.
bool IsDatabaseRecordExist(db_handle_t *hdb, const wchar_t *table, const wchar_t *column, const wchar_t *value)
{
   return RecordExists(hdb, table, column, [value](db_statement_t *stmt) { DBBind(stmt, 1, DB_SQLTYPE_VARCHAR, value, DB_BIND_STATIC); });
}
