// Dispatchers of the schema upgrades of major versions 50 to 62. Their step
// tables hold no steps yet, so a database of these versions stops with the
// message naming the version it is at. Major 70 has a file of its own.
#include "../dbmgr.h"
#include "upgrade-dispatchers.h"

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
