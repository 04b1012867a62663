// COPY of rows in PostgreSQL's text copy format. A value is data inside the
// stream, never SQL text, so the escaping below is the whole of its safety:
// the format's own separators and its escape character are escaped, and
// NULL has its own mark.
#include "dbinternal.h"

#include <ovunicode-string.h>

#include <cwchar>

// Runs without special characters are appended whole: most texts have none.
static void AppendEscaped(std::string *row, const char *text, size_t length)
{
   size_t run = 0;
   for (size_t i = 0; i < length; i++)
   {
      const char *escape;
      switch (text[i])
      {
         case '\\':
            escape = "\\\\";
            break;
         case '\t':
            escape = "\\t";
            break;
         case '\n':
            escape = "\\n";
            break;
         case '\r':
            escape = "\\r";
            break;
         default:
            continue;
      }
      row->append(text + run, i - run);
      row->append(escape);
      run = i + 1;
   }
   row->append(text + run, length - run);
}

void DBAppendCopyValue(std::string *row, const wchar_t *value, size_t maxLength)
{
   if (value == nullptr)
   {
      row->append("\\N");
      return;
   }
   size_t length = (maxLength > 0) ? wcsnlen(value, maxLength) : wcslen(value);
   std::string utf8 = WideToUTF8(std::wstring(value, length).c_str());
   AppendEscaped(row, utf8.data(), utf8.size());
}

void DBAppendCopyValueUTF8(std::string *row, const char *value)
{
   if (value == nullptr)
      row->append("\\N");
   else
      AppendEscaped(row, value, strlen(value));
}

bool DBCopyBegin(db_handle_t *hdb, const wchar_t *statement, wchar_t *errorText)
{
   const DBDRV_CALL_TABLE *calls = hdb->driver->calls;
   if (calls->copyBegin == nullptr)
   {
      SetErrorText(errorText, "the database driver has no COPY");
      return false;
   }
   std::string sql = WideToUTF8(statement);
   return RunStatement(hdb, statement, false, errorText, false,
                       [&](char *error) { return calls->copyBegin(hdb->connection, sql.c_str(), error); }) == DBDRV_SUCCESS;
}

bool DBCopyPut(db_handle_t *hdb, const std::string &rows, wchar_t *errorText)
{
   char error[DBDRV_ERROR_TEXT_SIZE] = "";
   LockGuardT<Mutex> lock(hdb->mutex);
   if (hdb->driver->calls->copyPut(hdb->connection, rows.data(), rows.size(), error) == DBDRV_SUCCESS)
      return true;
   SetErrorText(errorText, error);
   return false;
}

bool DBCopyEnd(db_handle_t *hdb, const wchar_t *abortReason, wchar_t *errorText)
{
   std::string reason = (abortReason != nullptr) ? WideToUTF8(abortReason) : std::string();
   return RunStatement(hdb, L"COPY end", false, errorText, false,
                       [&](char *error) {
                          return hdb->driver->calls->copyEnd(hdb->connection, (abortReason != nullptr) ? reason.c_str() : nullptr, error);
                       }) == DBDRV_SUCCESS;
}
