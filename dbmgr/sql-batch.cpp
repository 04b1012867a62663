// The "batch" command: an SQL file, or standard input for "-", split into statements and run one
// by one, showing the output of selects when asked.
#include "dbmgr.h"
#include <ovdbmgr.h>
#include <ovterminal.h>
#include <ovunicode.h>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace
{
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

   // A script that runs nothing is refused, so a truncated or mistyped file
   // does not pass for one that did its work.
   std::vector<std::string> statements = SplitSQLBatch(script);
   if (statements.empty())
   {
      if (!strcmp(fileName, "-"))
         WriteToTerminal(L"ERROR: SQL command file standard input holds no statement\n");
      else
         WriteToTerminalEx(L"ERROR: SQL command file %s holds no statement\n", fileName);
      return false;
   }

   bool success = true;
   for (const std::string &statement : statements)
   {
      wchar_t *query = WideStringFromMBString(statement.c_str());
      success = SQLQuery(query, showOutput);
      MemFree(query);
      if (!success)
         break;
   }
   return success;
}
