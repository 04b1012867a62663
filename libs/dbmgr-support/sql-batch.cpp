// SQL batches: one statement per line, ended by "<END>". Column drops go
// through the database library, which knows how each dialect does them.
#include "dbmgr-internal.h"
#include <ovterminal.h>
#include <cwctype>

enum class LineResult
{
   Success,
   Failure,
   EndOfBatch
};

static bool IsBlank(const String &line)
{
   for (size_t i = 0; i < line.length(); i++)
      if (!iswspace(line.charAt(i)))
         return false;
   return true;
}

static bool ParseDropColumn(const String &line, wchar_t *table, wchar_t *column)
{
   return swscanf(line.cstr(), L"ALTER TABLE %127ls DROP COLUMN %127ls", table, column) == 2;
}

static LineResult RunBatchLine(const String &line)
{
   if (line.equals(L"<END>"))
      return LineResult::EndOfBatch;
   // A blank line (also the one a final line feed leaves) is no statement.
   if (IsBlank(line))
      return LineResult::Success;

   wchar_t table[128], column[128];
   if (ParseDropColumn(line, table, column))
   {
      if (DBDropColumn(g_dbHandle, table, column))
         return LineResult::Success;
      WriteToTerminalEx(L"Cannot drop column \033[37;1m%ls.%ls\033[0m\n", table, column);
      return LineResult::Failure;
   }

   if (IsQueryTraceEnabled())
      ShowQuery(line);
   wchar_t errorText[DBDRV_MAX_ERROR_TEXT] = L"";
   if (DBQueryEx(g_dbHandle, line, errorText))
      return LineResult::Success;
   ShowQueryFailure(errorText, line);
   return LineResult::Failure;
}

bool SQLBatch(const wchar_t *batch)
{
   StringBuffer text(batch);
   ReplaceTypeMacros(text, false);

   // A last line without its line feed still runs: dropping it would lose a statement.
   size_t start = 0;
   while (start < text.length())
   {
      ssize_t end = text.find(L'\n', start);
      size_t lineEnd = (end == String::npos) ? text.length() : static_cast<size_t>(end);
      LineResult result = RunBatchLine(text.substring(start, static_cast<ssize_t>(lineEnd - start)));
      if (result == LineResult::EndOfBatch)
         return true;
      if (result == LineResult::Failure && !g_ignoreErrors)
         return false;
      start = lineEnd + 1;
   }
   return true;
}
