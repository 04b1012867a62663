// Dispatchers of the schema upgrades of major versions 50 to 70. Their step
// tables hold only the last step of major 70 yet, so a database of another
// of these versions stops with the message naming the version it is at.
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
   return SetMinorSchemaVersion(62) || g_ignoreErrors;
}

const UpgradeStep s_major70Steps[] = {
    {61, 70, 62, RebuildAggregatesAndReach70_62, true},
};
} // namespace

bool UpgradeFromV50()
{
   return RunUpgradeSteps(50, nullptr, 0);
}

bool UpgradeFromV51()
{
   return RunUpgradeSteps(51, nullptr, 0);
}

bool UpgradeFromV52()
{
   return RunUpgradeSteps(52, nullptr, 0);
}

bool UpgradeFromV53()
{
   return RunUpgradeSteps(53, nullptr, 0);
}

bool UpgradeFromV60()
{
   return RunUpgradeSteps(60, nullptr, 0);
}

bool UpgradeFromV61()
{
   return RunUpgradeSteps(61, nullptr, 0);
}

bool UpgradeFromV62()
{
   return RunUpgradeSteps(62, nullptr, 0);
}

bool UpgradeFromV70()
{
   return RunUpgradeSteps(70, s_major70Steps, sizeof(s_major70Steps) / sizeof(s_major70Steps[0]));
}
