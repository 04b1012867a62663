// The consistency checker: "check" runs the stage list inside one
// transaction, the collected-data checks with -d and the modules' checks,
// asks whether to commit, then checks the per-object data tables outside
// the transaction; "check-data-tables" runs only that last part. The first
// failed statement anywhere stops the rest of the run.
#include "checker.h"
#include <ovterminal.h>
#include <ovtime.h>
#include <ctime>
#include <utility>

namespace
{
// The flag goes one way: SetCheckAborted raises it and nothing in this file clears it, so a single
// abort holds until the end of the run.
bool s_aborted = false;
// Taken after the version checks and the lock, so statements that failed during those steps do not
// count against the stages.
uint64_t s_failedQueryBaseline = 0;

uint64_t FailedQueryCount()
{
   LIBOVDB_PERF_COUNTERS counters;
   DBGetPerfCounters(&counters);
   return counters.failedQueries;
}

// Stages run from top to bottom in one transaction, so a stage sees the repairs made by those
// above it. A new stage takes effect only once it is listed here.
void (*const s_stages[])() = {
    CheckObjectClassCoverage,
    CheckOrphanObjectProperties,
    CheckDuplicateObjectIds,
    CheckDuplicateObjectGuids,
    CheckMembershipReferences,
    CheckNodeSubnetBindings,
    CheckInterfaceBindings,
    CheckNetworkServiceBindings,
    CheckClusterMemberNodes,
    CheckObservationPointOwners,
    CheckContainerMembershipCycles,
    CheckDuplicateSubnets,
    CheckTemplateMapping,
    CheckObjectProperties,
    CheckContainerMembership,
    CheckPolicyReferences,
    CheckPolicyRuleReferences,
    CheckEventProcessingPolicy,
    CheckNetworkMapLinks,
    CheckDciConfiguration,
    CheckDciSourceNodes,
    CheckDciTemplateBindings,
    CheckInterfacePeers,
    CheckNodePathCheckResults,
    CheckEventCodeReferences,
    CheckNotificationChannelReferences,
    CheckRawDciValues,
    CheckDciThresholds,
    CheckTableDciThresholds,
    CheckBusinessServiceCheckBindings,
    CheckBusinessServiceTicketServices,
    CheckBusinessServiceTicketChecks,
    CheckBusinessServiceTicketHierarchy,
    CheckBusinessServiceCheckStates,
    CheckBusinessServiceDowntime,
    CheckAssetLinks,
    CheckObjectReferences,
    CheckDataCollectionReferences,
    CheckReportedReferences,
};

// The result is false in every case, so a caller can roll back and report the failure in one
// return statement.
bool RollBackAfterError()
{
   WriteToTerminal(L"Error during check, rolling back changes...\n");
   DBRollback(g_dbHandle);
   return false;
}

// False when the collected-data checks met an abort.
bool RunCollectedDataChecks()
{
   if (!g_options.checkCollectedData)
      return true;
   for (auto [kind, name] : {std::pair{L"idata", L"DCI history records"}, std::pair{L"tdata", L"Table DCI history records"}})
   {
      if (IsCheckAborted())
         return false;
      // A failed statement, unlike an abort, only skips the check and leaves the result true;
      // RunStagesInTransaction tests the guard afterwards and rolls back.
      if (!HasQueryFailedSinceBaseline())
         CheckCollectedData(kind, name);
   }
   if (IsCheckAborted())
      return false;
   if (!HasQueryFailedSinceBaseline())
      CheckSampleAttributes();
   return !IsCheckAborted();
}

// True means the run may go on to the data tables, even after a rollback that the user chose or
// that had no repairs to lose. False comes only from a failed commit.
bool CommitFindings()
{
   if (g_dbCheckErrors == 0)
   {
      if (DBCommit(g_dbHandle))
         return true;
      WriteToTerminal(L"Cannot commit transaction\n");
      return false;
   }
   // Errors were found but none repaired, so there is no change to ask about.
   if (g_dbCheckFixes == 0)
   {
      DBRollback(g_dbHandle);
      return true;
   }
   if (GetYesNo(L"%d errors was found, %d errors was corrected. Commit changes?", g_dbCheckErrors, g_dbCheckFixes))
   {
      WriteToTerminal(L"Committing changes...\n");
      if (!DBCommit(g_dbHandle))
      {
         WriteToTerminal(L"Cannot commit transaction\n");
         return false;
      }
      WriteToTerminal(L"Changes was successfully committed to database\n");
      return true;
   }
   WriteToTerminal(L"Rolling back changes...\n");
   if (DBRollback(g_dbHandle))
      WriteToTerminal(L"All changes made to database was cancelled\n");
   // The repairs are undone, so they must not reach the summary: with 5 errors and 3 fixes, a
   // refusal leaves 5 and 0, and PrintSummary reports remaining errors unless later fixes make the
   // counts equal.
   g_dbCheckFixes = 0;
   return true;
}

bool RunStagesInTransaction()
{
   if (!DBBegin(g_dbHandle))
   {
      WriteToTerminal(L"Cannot start transaction\n");
      return false;
   }
   for (void (*stage)() : s_stages)
   {
      // Leaving the loop early is not a success: the guard stays down, so one of the tests below
      // ends in a rollback.
      if (!CheckGuard())
         break;
      stage();
   }
   if (!RunCollectedDataChecks())
      return RollBackAfterError();
   // A module failure is turned into the abort flag, so the next test handles it together with
   // aborts and failed statements from the stages.
   if (CheckGuard() && !CheckModuleSchemas())
      SetCheckAborted();
   if (!CheckGuard())
      return RollBackAfterError();
   return CommitFindings();
}

// Reconnection stays off for the whole transaction, so that a lost
// connection cannot end it silently and let later repairs run outside it.
bool RunStages()
{
   DBEnableReconnect(g_dbHandle, false);
   bool success = RunStagesInTransaction();
   // The early returns stay inside RunStagesInTransaction, so this line is reached on each of its
   // outcomes.
   DBEnableReconnect(g_dbHandle, true);
   return success;
}

bool PassesVersionChecks()
{
   if (!ValidateTimescaleExtension() && !g_ignoreErrors)
      return false;
   int32_t major, minor;
   if (!DBGetSchemaVersion(g_dbHandle, &major, &minor))
   {
      WriteToTerminal(L"Unable to determine database schema version\n");
      return false;
   }
   // Both numbers must match exactly, so a newer schema is refused as well as an older one.
   if ((major != DB_TARGET_MAJOR) || (minor != DB_TARGET_MINOR))
   {
      PrintSchemaVersionMismatch(major, minor);
      return false;
   }
   if (!CheckModuleSchemaVersions())
   {
      WriteToTerminal(L"Database schema extensions version check failed\n");
      return false;
   }
   return true;
}

bool PrintSummary()
{
   // The outcome of the data table checks is read from the shared abort flag and query counter,
   // not from a return value.
   if (IsCheckAborted() || HasQueryFailedSinceBaseline())
   {
      WriteToTerminal(L"Error during data tables check\n");
      return false;
   }
   if (g_dbCheckErrors == 0)
   {
      WriteToTerminal(L"Database doesn't contain any errors\n");
   }
   else
   {
      WriteToTerminalEx(L"%d errors was found, %d errors was corrected\n", g_dbCheckErrors, g_dbCheckFixes);
      WriteToTerminal((g_dbCheckErrors == g_dbCheckFixes) ? L"All errors in database was fixed\n" : L"Database still contain errors\n");
   }
   return true;
}
} // namespace

void SetCheckAborted()
{
   s_aborted = true;
}

bool IsCheckAborted()
{
   return s_aborted;
}

void RecordFailedQueryBaseline()
{
   s_failedQueryBaseline = FailedQueryCount();
}

bool HasQueryFailedSinceBaseline()
{
   return FailedQueryCount() != s_failedQueryBaseline;
}

bool CheckGuard()
{
   return !s_aborted && !HasQueryFailedSinceBaseline();
}

int64_t CheckTimeSeconds()
{
   return static_cast<int64_t>(time(nullptr));
}

int64_t CheckTimeMs()
{
   return GetCurrentTimeMs();
}

bool CheckDatabase()
{
   if (g_options.checkDataTablesOnly)
      WriteToTerminal(L"Checking database (data tables only):\n");
   else
      WriteToTerminalEx(L"Checking database (%ls collected data):\n", g_options.checkCollectedData ? L"including" : L"excluding");

   // The lock is tried only after the versions pass, and a failure of either returns before
   // ReleaseCheckLock, which belongs to a lock that was taken.
   if (!PassesVersionChecks() || !TakeCheckLock())
   {
      WriteToTerminal(L"Database check aborted\n");
      return false;
   }
   RecordFailedQueryBaseline();
   // With data tables only, the stages and their transaction are skipped; otherwise a failed
   // RunStages also keeps the data tables from being checked.
   bool completed = g_options.checkDataTablesOnly || RunStages();
   if (completed)
   {
      CheckDataTables();
      completed = PrintSummary();
   }
   ReleaseCheckLock();
   FreeDciCaches();
   WriteToTerminalEx(L"Database check %ls\n", completed ? L"completed" : L"aborted");
   return completed;
}
