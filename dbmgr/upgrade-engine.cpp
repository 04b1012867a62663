// The "upgrade" command: brings an older schema to the version this tool is
// built for, one minor version at a time, through the dispatcher of each
// major version, then runs the server modules' own upgrades. Each step and
// its new version commit together, so a failed run resumes where it stopped.
#include "dbmgr.h"
#include "upgrade/upgrade-dispatchers.h"
#include <ovdbmgr.h>
#include <ovterminal.h>

namespace
{
// Searched from the top; major 70 runs after the loop, never through it.
const MajorVersionUpgrade s_majorVersions[] = {
    {21, UpgradeFromV21}, {22, UpgradeFromV22}, {30, UpgradeFromV30}, {31, UpgradeFromV31}, {32, UpgradeFromV32}, {33, UpgradeFromV33},
    {34, UpgradeFromV34}, {35, UpgradeFromV35}, {36, UpgradeFromV36}, {37, UpgradeFromV37}, {38, UpgradeFromV38}, {39, UpgradeFromV39},
    {40, UpgradeFromV40}, {41, UpgradeFromV41}, {42, UpgradeFromV42}, {43, UpgradeFromV43}, {44, UpgradeFromV44}, {45, UpgradeFromV45},
    {46, UpgradeFromV46}, {50, UpgradeFromV50}, {51, UpgradeFromV51}, {52, UpgradeFromV52}, {53, UpgradeFromV53}, {60, UpgradeFromV60},
    {61, UpgradeFromV61}, {62, UpgradeFromV62}, {70, UpgradeFromV70},
};

bool FinishWithModules()
{
   bool success = UpgradeModuleSchemas();
   WriteToTerminalEx(L"Database upgrade %ls\n", success ? L"succeeded" : L"failed");
   return success;
}

// A failed read or a missing row lets the upgrade go on.
bool IsLockedByServer()
{
   String status;
   return ReadConfigValue(L"DBLockStatus", &status) && (status != L"UNLOCKED");
}

const MajorVersionUpgrade *FindMajorVersion(const UpgradePlan &plan, int32_t major)
{
   for (size_t i = 0; i < plan.majorCount; i++)
   {
      if (plan.majors[i].major == major)
         return &plan.majors[i];
   }
   return nullptr;
}

// The majors before 70, each dispatcher leaving its own major behind.
void RunOlderMajors(const UpgradePlan &plan, int32_t *major, int32_t *minor)
{
   while (*major < DB_TARGET_MAJOR)
   {
      const MajorVersionUpgrade *row = FindMajorVersion(plan, *major);
      if (row == nullptr)
      {
         WriteToTerminalEx(L"Unable to find upgrade procedure for major version %d\n", *major);
         return;
      }
      if (!row->dispatcher())
         return;
      if (!DBGetSchemaVersion(g_dbHandle, major, minor))
      {
         WriteToTerminal(L"Internal error\n");
         return;
      }
   }
}
} // namespace

const UpgradePlan &DefaultUpgradePlan()
{
   static const UpgradePlan plan = {s_majorVersions, sizeof(s_majorVersions) / sizeof(s_majorVersions[0]), UpgradeFromV70};
   return plan;
}

bool UpgradeDatabase(const UpgradePlan &plan)
{
   WriteToTerminal(L"Upgrading database...\n");
   if (!ValidateTimescaleExtension() && !g_ignoreErrors)
   {
      WriteToTerminal(L"Database upgrade aborted\n");
      return false;
   }

   int32_t major, minor;
   if (!DBGetSchemaVersion(g_dbHandle, &major, &minor))
   {
      WriteToTerminal(L"Unable to determine database schema version\n");
      return false;
   }
   if (major == 0)
   {
      WriteToTerminal(L"Your database has pre-2.1 schema (major version 0), which is no longer supported by this tool.\n"
                      L"Install Orvane 6.1 first, run `ovdbmgr upgrade` there to bring the schema to a supported version,\n"
                      L"then upgrade to the current Orvane version.\n");
      return false;
   }
   if ((major == DB_TARGET_MAJOR) && (minor == DB_TARGET_MINOR))
   {
      WriteToTerminal(L"Core database schema is up to date\n");
      return FinishWithModules();
   }
   if (IsSchemaVersionNewer(major, minor))
   {
      WriteToTerminalEx(L"Your database has core schema version %d.%d, this tool is compiled for version %d.%d.\n"
                        L"You need to upgrade your server before using this database.\n",
                        major, minor, DB_TARGET_MAJOR, DB_TARGET_MINOR);
      return false;
   }
   if (IsLockedByServer())
   {
      WriteToTerminal(L"Database is locked\n");
      return false;
   }

   RunOlderMajors(plan, &major, &minor);
   if ((major == DB_TARGET_MAJOR) && (minor < DB_TARGET_MINOR))
   {
      plan.major70();
      if (!DBGetSchemaVersion(g_dbHandle, &major, &minor))
         WriteToTerminal(L"Internal error\n");
   }
   if ((major == DB_TARGET_MAJOR) && (minor == DB_TARGET_MINOR))
      return FinishWithModules();
   WriteToTerminal(L"Database upgrade failed\n");
   return false;
}

bool UpgradeDatabase()
{
   return UpgradeDatabase(DefaultUpgradePlan());
}

namespace
{
int32_t s_stopMajor = INT32_MAX;
int32_t s_stopMinor = INT32_MAX;

bool IsAtOrPastStopVersion(int32_t major, int32_t minor)
{
   return (major > s_stopMajor) || ((major == s_stopMajor) && (minor >= s_stopMinor));
}

const UpgradeStep *FindStep(const UpgradeStep *steps, size_t count, int32_t minor)
{
   for (size_t i = 0; i < count; i++)
   {
      if (steps[i].minor == minor)
         return &steps[i];
   }
   return nullptr;
}

// A step in a transaction of its own; false after saying why when its work
// did not commit.
bool RunInTransaction(const UpgradeStep &step, int32_t major, int32_t minor)
{
   if (!DBBegin(g_dbHandle))
   {
      WriteToTerminalEx(L"Cannot start a transaction for the upgrade from version %d.%d\n", major, minor);
      return false;
   }
   if (!step.run())
   {
      WriteToTerminal(L"Rolling back last stage due to upgrade errors...\n");
      DBRollback(g_dbHandle);
      return false;
   }
   if (!DBCommit(g_dbHandle))
   {
      WriteToTerminalEx(L"Cannot commit the upgrade from version %d.%d\n", major, minor);
      return false;
   }
   return true;
}
} // namespace

void SetUpgradeStopVersion(int32_t major, int32_t minor)
{
   s_stopMajor = major;
   s_stopMinor = minor;
}

void ClearUpgradeStopVersion()
{
   SetUpgradeStopVersion(INT32_MAX, INT32_MAX);
}

// The contract every dispatcher keeps: one step per minor version, each in
// its own transaction unless it asks to run outside one. A step that
// reports success but leaves the version where it was (its version record
// failed under -X, or the commit became a rollback) would run for ever, so
// it stops the upgrade.
bool RunUpgradeSteps(int32_t stepMajor, const UpgradeStep *steps, size_t count)
{
   int32_t major, minor;
   if (!DBGetSchemaVersion(g_dbHandle, &major, &minor))
      return false;
   while ((major == stepMajor) && ((stepMajor != DB_TARGET_MAJOR) || (minor < DB_TARGET_MINOR)))
   {
      if (IsAtOrPastStopVersion(major, minor))
      {
         WriteToTerminalEx(L"Upgrade stopped at version %d.%d\n", major, minor);
         return false;
      }
      const UpgradeStep *step = FindStep(steps, count, minor);
      if (step == nullptr)
      {
         WriteToTerminalEx(L"Unable to find upgrade procedure for version %d.%d\n", major, minor);
         return false;
      }
      WriteToTerminalEx(L"Upgrading from version %d.%d to %d.%d\n", major, minor, step->nextMajor, step->nextMinor);
      // A step outside a transaction that fails keeps its work and says nothing more.
      bool completed = step->noTransaction ? step->run() : RunInTransaction(*step, major, minor);
      if (!completed)
         return false;
      int32_t previousMajor = major, previousMinor = minor;
      if (!DBGetSchemaVersion(g_dbHandle, &major, &minor))
         return false;
      if ((major == previousMajor) && (minor == previousMinor))
      {
         WriteToTerminalEx(L"The upgrade step from version %d.%d left the schema version unchanged\n", major, minor);
         return false;
      }
   }
   return true;
}
