// Empties the destination before an import or a migration: the per-object
// data tables are dropped and every core and module table emptied, all in
// one transaction, so a failure leaves the destination as it was.
#include "transfer.h"
#include <ovterminal.h>

namespace
{
// The doubled percent sign survives the first formatting: prefix "idata_" gives the pattern
// "idata_%u", which with id 105 names idata_105. A table that does not exist counts as success,
// since a target need not have all four kinds.
bool DropDataTable(const wchar_t *prefix, uint32_t id)
{
   String format = String::format(L"%ls%%u", prefix);
   if (!IsDataTableExist(format, id))
      return true;
   return RunUnderSavepoint(String::format(L"DROP TABLE %ls%u", prefix, id));
}

// Stops at the first failed drop; the caller's rollback then covers the drops already made.
bool DropDataTables()
{
   std::vector<uint32_t> targets;
   GetDataCollectionTargets(&targets);
   for (uint32_t id : targets)
   {
      for (const wchar_t *prefix : {L"idata_", L"idata_1h_", L"idata_1d_", L"tdata_"})
      {
         if (!DropDataTable(prefix, id))
            return false;
      }
   }
   return true;
}

// Collected data stays with -S, as the question promises.
bool HoldsCollectedData(const wchar_t *table)
{
   return IsCollectedDataTable(table) || !wcscmp(table, L"raw_dci_values") || !wcscmp(table, L"dci_sample_attributes");
}

bool EmptyCoreTables()
{
   for (size_t i = 0; i < g_coreTableCount; i++)
   {
      const wchar_t *table = g_coreTables[i];
      // Skips the names that belong to the other storage layout: on TSDB the plain idata and
      // tdata, elsewhere those starting with "idata_sc_" or "tdata_sc_", whose prefixes are 9
      // characters long.
      if ((g_dbSyntax == DB_SYNTAX_TSDB) ? (!wcscasecmp(table, L"idata") || !wcscasecmp(table, L"tdata"))
                                         : (!wcsncasecmp(table, L"idata_sc_", 9) || !wcsncasecmp(table, L"tdata_sc_", 9)))
         continue;
      if (g_options.keepDataTables && HoldsCollectedData(table))
         continue;
      if (DBIsTableExist(g_dbHandle, table) != 1)
         continue; // a table of a subsystem this build does not have holds nothing to clear
      if (!RunUnderSavepoint(ClearTableStatement(table)))
         return false;
   }
   // The hourly and daily tables of each storage class are emptied here by name, apart from the
   // core table list, and stay untouched when collected data is kept.
   if (g_dbSyntax == DB_SYNTAX_TSDB && !g_options.keepDataTables)
   {
      for (size_t i = 0; i < g_storageClassCount; i++)
      {
         if (!RunUnderSavepoint(String::format(L"TRUNCATE TABLE idata_1h_sc_%ls", g_storageClasses[i])) ||
             !RunUnderSavepoint(String::format(L"TRUNCATE TABLE idata_1d_sc_%ls", g_storageClasses[i])))
            return false;
      }
   }
   return true;
}

// Adapts ClearTable to the callback form that EnumerateModuleTables takes; the second argument is
// unused, so the caller passes null.
bool EmptyModuleTable(const wchar_t *table, void *)
{
   return ClearTable(table);
}

const wchar_t *WarningFor(bool migration)
{
   if (!migration)
      return L"This operation will clear all configuration and collected data from database.\nAre you sure?";
   return g_options.keepDataTables ? L"This operation will clear all configuration from destination database before migration (collected "
                                     L"data will be kept).\nAre you sure?"
                                   : L"This operation will clear all configuration and collected data from destination database before "
                                     L"migration.\nAre you sure?";
}
} // namespace

bool ClearDatabase(bool migration)
{
   if (!ValidateDatabase(false))
      return false;
   WriteToTerminal(L"\n\n\033[1mWARNING!!!\033[0m\n");
   // The warning is passed as an argument to "%ls", so its text is not itself read as a format. A
   // refusal returns false before the transaction starts, and the caller sees the same result as
   // for a failure.
   if (!GetYesNo(L"%ls", WarningFor(migration)))
      return false;
   if (!DBBegin(g_dbHandle))
   {
      WriteToTerminal(L"ERROR: cannot start transaction\n");
      return false;
   }
   // The steps run from left to right and the first failure skips the rest. The list of targets is
   // therefore read before any core table is emptied, and with collected data kept the per-object
   // tables are not dropped at all.
   if ((!g_options.keepDataTables && !DropDataTables()) || !EmptyCoreTables() || !EnumerateModuleTables(EmptyModuleTable, nullptr))
   {
      DBRollback(g_dbHandle);
      return false;
   }
   if (!DBCommit(g_dbHandle))
   {
      WriteToTerminal(L"ERROR: cannot commit transaction\n");
      return false;
   }
   WriteToTerminal(L"Database successfully cleared\n");
   return true;
}
