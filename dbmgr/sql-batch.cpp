#include "dbmgr.h"
#include <ovdbmgr.h>
#include <ovterminal.h>
#include <ovunicode.h>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace
{
bool ContinuesWith(std::string_view text, size_t pos, const char *word)
{
   size_t length = strlen(word);
   return text.size() - pos >= length && strncasecmp(text.data() + pos, word, length) == 0;
}

bool StartsRoutineBody(std::string_view text, size_t pos)
{
   return ContinuesWith(text, pos, "CREATE FUNCTION") || ContinuesWith(text, pos, "CREATE OR REPLACE FUNCTION") ||
          ContinuesWith(text, pos, "CREATE PROCEDURE") || ContinuesWith(text, pos, "CREATE OR REPLACE PROCEDURE");
}

bool IsBlank(const std::string &statement)
{
   return statement.find_first_not_of(" \t\r\n") == std::string::npos;
}

// Scans one statement from pos. Inside a routine body a ";" belongs to the
// body: the body ends at "$$ LANGUAGE", or at the letters END, after which
// only a "/" ends the statement. Returns the position of the terminator, or
// the end of the text when the statement runs to it.
size_t ScanStatement(std::string_view text, size_t pos, std::string *statement)
{
   bool inQuote = false, inBody = false, endSeen = false;
   for (; pos < text.size(); pos++)
   {
      char ch = text[pos];
      if (inQuote)
      {
         inQuote = (ch != '\'');
         statement->push_back(ch);
         continue;
      }
      if (ch == '\'')
      {
         inQuote = true;
         statement->push_back(ch);
         continue;
      }
      if ((ch == ';' && !inBody && !endSeen) || (ch == '/' && endSeen))
         return pos;
      if ((ch == 'c' || ch == 'C') && StartsRoutineBody(text, pos))
         inBody = true;
      if (inBody && ContinuesWith(text, pos, "$$ LANGUAGE"))
      {
         inBody = false;
      }
      else if (inBody && ContinuesWith(text, pos, "END"))
      {
         inBody = false;
         endSeen = true;
      }
      statement->push_back((ch == '\n' || ch == '\r') ? ' ' : ch);
   }
   return pos;
}

bool ReadAll(FILE *file, std::string *script)
{
   char buffer[65536];
   size_t bytes;
   while ((bytes = fread(buffer, 1, sizeof(buffer), file)) > 0)
      script->append(buffer, bytes);
   return !ferror(file);
}

bool LoadScript(const char *fileName, std::string *script)
{
   if (!strcmp(fileName, "-"))
      return ReadAll(stdin, script);
   FILE *file = fopen(fileName, "rb");
   if (file == nullptr)
      return false;
   bool success = ReadAll(file, script);
   fclose(file);
   return success;
}
} // namespace

// The next statement starts right after its terminator, so neither a
// script ending in ";" nor statements without line ends between them ("a;b;")
// lose or overrun anything.
std::vector<std::string> SplitSQLBatch(std::string_view script)
{
   std::vector<std::string> statements;
   size_t pos = 0;
   while (pos < script.size())
   {
      std::string statement;
      pos = ScanStatement(script, pos, &statement) + 1;
      if (!IsBlank(statement))
         statements.push_back(std::move(statement));
   }
   return statements;
}

bool ExecSQLBatch(const char *fileName, bool showOutput)
{
   std::string script;
   if (!LoadScript(fileName, &script))
   {
      if (!strcmp(fileName, "-"))
         WriteToTerminal(L"ERROR: Cannot load SQL command file standard input\n");
      else
         WriteToTerminalEx(L"ERROR: Cannot load SQL command file %s\n", fileName);
      return false;
   }

   bool success = false;
   for (const std::string &statement : SplitSQLBatch(script))
   {
      wchar_t *query = WideStringFromMBString(statement.c_str());
      success = SQLQuery(query, showOutput);
      MemFree(query);
      if (!success)
         break;
   }
   return success;
}
