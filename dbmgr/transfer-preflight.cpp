// What an import or a migration checks before the destination is touched:
// the destination's schema version, and every table the transfer would copy
// known to the destination with every column the source gives it. A table
// the destination lacks would be passed over and its rows lost; a column it
// lacks would stop the copy half-way, after the destination was emptied.
#include "transfer.h"
#include <ovterminal.h>

namespace
{
const wchar_t *SourceKind()
{
   return g_transfer.importMode ? L"import file" : L"source database";
}

// False after naming each source column the destination table lacks.
bool DestinationHoldsColumns(db_handle_t *source, const wchar_t *table)
{
   StringList sourceColumns, destinationColumns;
   if (!ReadTableColumns(source, table, &sourceColumns) || !ReadTableColumns(g_dbHandle, table, &destinationColumns))
   {
      WriteToTerminalEx(L"ERROR: cannot read columns of table %ls\n", table);
      return false;
   }
   bool holds = true;
   for (int i = 0; i < sourceColumns.size(); i++)
   {
      if (FindDestinationColumn(destinationColumns, table, sourceColumns.get(i)) < 0)
         holds = false;
   }
   return holds;
}

bool DestinationHoldsTable(db_handle_t *source, const wchar_t *table)
{
   int exists = DBIsTableExist(g_dbHandle, table);
   if (exists != 1)
   {
      WriteToTerminalEx((exists == 0) ? L"ERROR: table %ls of the %ls does not exist in the destination database\n"
                                      : L"ERROR: cannot check table %ls of the %ls in the destination database\n",
                        table, SourceKind());
      return false;
   }
   return DestinationHoldsColumns(source, table);
}

// A core table the source lacks holds nothing to move.
bool CoreTablesFit(db_handle_t *source)
{
   bool skipData = g_options.skipCollectedData || g_options.keepDataTables;
   bool fit = true;
   for (size_t i = 0; i < g_coreTableCount; i++)
   {
      const wchar_t *table = g_coreTables[i];
      if (IsCollectedDataTable(table) || IsTableLeftOut(table, skipData))
         continue;
      int exists = DBIsTableExist(source, table);
      if (exists == -1)
      {
         WriteToTerminalEx(L"ERROR: cannot check table %ls of the %ls\n", table, SourceKind());
         fit = false;
      }
      else if ((exists == 1) && !DestinationHoldsTable(source, table))
      {
         fit = false;
      }
   }
   return fit;
}

struct ModuleCheck
{
   db_handle_t *source;
   bool fit;
};

// Module tables are always copied: the source must have them too.
bool ModuleTableFits(const wchar_t *table, void *context)
{
   ModuleCheck *check = static_cast<ModuleCheck *>(context);
   if (IsTableLeftOut(table, false))
      return true;
   if (DBIsTableExist(check->source, table) != 1)
   {
      WriteToTerminalEx(L"ERROR: table %ls does not exist in the %ls\n", table, SourceKind());
      check->fit = false;
   }
   else if (!DestinationHoldsTable(check->source, table))
   {
      check->fit = false;
   }
   return true;
}
} // namespace

bool IsTransferPossible(db_handle_t *source)
{
   if (!ValidateDatabase(true))
      return false;
   if (g_options.migrateCollectedDataOnly)
      return true;
   ModuleCheck modules = {source, true};
   bool coreFits = CoreTablesFit(source);
   EnumerateModuleTables(ModuleTableFits, &modules);
   return coreFits && modules.fit;
}
