// Dispatchers of the schema upgrades of major versions 21 to 30. Their step
// tables hold no steps yet, so a database of these versions stops with the
// message naming the version it is at.
#include "../dbmgr.h"
#include "upgrade-dispatchers.h"

bool UpgradeFromV21()
{
   return RunUpgradeSteps(21, nullptr, 0);
}

bool UpgradeFromV22()
{
   return RunUpgradeSteps(22, nullptr, 0);
}

bool UpgradeFromV30()
{
   return RunUpgradeSteps(30, nullptr, 0);
}
