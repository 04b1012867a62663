// Step 70.65 to 70.66 of major version 70: SQLite stores the collected-data
// tables, the single ones and each object's, in the order of their key (item,
// time), so that a range of one item's values is read from one B-tree rather
// than from the key's index and the rowid table beside it.
#include "../dbmgr.h"
#include "major-70-steps.h"
#include "step-helpers.h"
#include <ovdbmgr.h>
#include <ovterminal.h>
#include <cwctype>

namespace
{
// "idata" and "tdata", and "idata_<object id>" and "tdata_<object id>"; not the aggregates or the moved old tables.
bool IsCollectedDataTable(const String &name)
{
   if (!name.startsWith(L"idata") && !name.startsWith(L"tdata"))
      return false;
   const wchar_t *rest = name.cstr() + 5;
   if (*rest == 0)
      return true;
   if ((*rest != L'_') || (rest[1] == 0))
      return false;
   for (const wchar_t *c = rest + 1; *c != 0; c++)
      if (!iswdigit(*c))
         return false;
   return true;
}
} // namespace

bool UpgradeFrom70_65To70_66()
{
   if (g_dbSyntax == DB_SYNTAX_SQLITE)
   {
      StringList tables;
      if (!RunUnderSavepoint([&tables] { return DBGetTableList(g_dbHandle, &tables); }, StatementKind::Checked))
         return false;
      for (int i = 0; i < tables.size(); i++)
      {
         String table = tables.get(i);
         if (!IsCollectedDataTable(table))
            continue;
         WriteToTerminalEx(L"Storing table \x1b[1m%ls\x1b[0m in key order...\n", table.cstr());
         if (!RunUnderSavepoint([&table] { return DBStoreInKeyOrder(g_dbHandle, table); }))
            return false;
      }
   }
   return RecordStepMinor(66);
}
