// Running an SQL command file on a database connection, one statement after another.
#include "ovcore-config-tools.h"

#include <ovdb.h>
#include <ovlog.h>
#include <ovunicode.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

static bool ReadUTF8File(const wchar_t *path, std::string *content)
{
   char *narrowPath = UTF8StringFromWideString(path);
   std::ifstream file(narrowPath, std::ios::binary);
   MemFree(narrowPath);
   if (!file)
      return false;
   std::ostringstream buffer;
   buffer << file.rdbuf();
   *content = buffer.str();
   return true;
}

static std::wstring Trimmed(const std::wstring &text)
{
   size_t first = text.find_first_not_of(L" \t\r\n");
   if (first == std::wstring::npos)
      return std::wstring();
   size_t last = text.find_last_not_of(L" \t\r\n");
   return text.substr(first, last - first + 1);
}

// A ";" inside a quoted literal belongs to the literal ('' is an escaped quote
// and toggles twice, so it needs no case of its own).
static std::vector<std::wstring> SplitStatements(const wchar_t *script)
{
   std::vector<std::wstring> statements;
   std::wstring current;
   bool inQuotes = false;
   for (const wchar_t *p = script; *p != 0; p++)
   {
      if (*p == L'\'')
         inQuotes = !inQuotes;
      if (*p == L';' && !inQuotes)
      {
         statements.push_back(Trimmed(current));
         current.clear();
         continue;
      }
      current.push_back(*p);
   }
   statements.push_back(Trimmed(current));
   return statements;
}

bool ExecuteSQLCommandFile(const wchar_t *path, db_handle_t *hdb)
{
   std::string content;
   if (!ReadUTF8File(path, &content))
   {
      ovlog_write_tag(OVLOG_ERROR, L"db", L"Cannot load SQL command file %ls", path);
      return false;
   }
   wchar_t *script = WideStringFromUTF8String(content.c_str());
   for (const std::wstring &statement : SplitStatements(script))
   {
      if (!statement.empty())
         DBQuery(hdb, statement.c_str());
   }
   MemFree(script);
   return true;
}
