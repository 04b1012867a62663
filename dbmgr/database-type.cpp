// The operator's choice of the database type when the driver serves more than one (ODBC, and
// PostgreSQL with TimescaleDB): a numbered menu, asked again until a valid number or 0.
#include "dbmgr.h"
#include <ovterminal.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace
{
struct DatabaseTypeChoice
{
   const wchar_t *description;
   const char *type;
};

const DatabaseTypeChoice s_odbcTypes[] = {{L"DB/2", "db2"},      {L"Microsoft SQL", "mssql"}, {L"MySQL / MariaDB", "mysql"},
                                          {L"Oracle", "oracle"}, {L"PostgreSQL", "pgsql"},    {L"TimeScaleDB", "tsdb"}};
const DatabaseTypeChoice s_pgsqlTypes[] = {{L"PostgreSQL", "pgsql"}, {L"TimeScaleDB", "tsdb"}};

// Number the operator entered: 0 aborts, 1..count chooses, -1 asks again.
long ParseChoice(char *line, size_t count)
{
   line[strcspn(line, "\r\n")] = 0;
   char *text = line + strspn(line, " \t");
   char *end;
   unsigned long choice = strtoul(text, &end, 10);
   end += strspn(end, " \t");
   if (*end != 0 || choice > count)
      return -1;
   return static_cast<long>(choice);
}
} // namespace

const char *SelectDatabaseType(const char *driverName)
{
   const DatabaseTypeChoice *choices = !strcasecmp(driverName, "odbc") ? s_odbcTypes : s_pgsqlTypes;
   size_t count = !strcasecmp(driverName, "odbc") ? std::size(s_odbcTypes) : std::size(s_pgsqlTypes);

   WriteToTerminal(L"Selected database driver supports multiple database types.\nPlease select actual database type:\n");
   for (size_t i = 0; i < count; i++)
      WriteToTerminalEx(L"   %d. %ls (%s)\n", static_cast<int>(i + 1), choices[i].description, choices[i].type);

   while (true)
   {
      WriteToTerminalEx(L"Enter database type [1..%d] or 0 to abort: ", static_cast<int>(count));
      char line[256];
      if (fgets(line, sizeof(line), stdin) == nullptr)
         return nullptr;
      long choice = ParseChoice(line, count);
      if (choice == 0)
         return nullptr;
      if (choice > 0)
         return choices[choice - 1].type;
   }
}
