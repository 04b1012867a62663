// Schema upgrades of major version 70: its dispatcher and step table. Its
// loop ends at the version this tool is built for, 70.62.
#include "../dbmgr.h"
#include "upgrade-dispatchers.h"
#include <ovdb.h>
#include <ovdbmgr.h>

namespace
{
// Outside a transaction: the aggregate rebuild manages its own, and refreshing a continuous aggregate cannot run inside one.
bool RebuildAggregatesAndReach70_62()
{
   if (g_dbSyntax == DB_SYNTAX_TSDB && !RecreateTimescaleAggregates() && !g_ignoreErrors)
      return false;
   // No savepoint: there is no transaction for one to live in.
   return SetMinorSchemaVersion(62) || g_ignoreErrors;
}

// Newest first; the first row of a minor wins.
const UpgradeStep s_major70Steps[] = {
    {61, 70, 62, RebuildAggregatesAndReach70_62, true},
};
} // namespace

bool UpgradeFromV70()
{
   return RunUpgradeSteps(70, s_major70Steps, sizeof(s_major70Steps) / sizeof(s_major70Steps[0]));
}
