// Dispatchers of the schema upgrades of major versions 31 to 46. Their step
// tables hold no steps yet, so a database of these versions stops with the
// message naming the version it is at.
#include "../dbmgr.h"
#include "upgrade-dispatchers.h"

bool UpgradeFromV31()
{
   return RunUpgradeSteps(31, nullptr, 0);
}

bool UpgradeFromV32()
{
   return RunUpgradeSteps(32, nullptr, 0);
}

bool UpgradeFromV33()
{
   return RunUpgradeSteps(33, nullptr, 0);
}

bool UpgradeFromV34()
{
   return RunUpgradeSteps(34, nullptr, 0);
}

bool UpgradeFromV35()
{
   return RunUpgradeSteps(35, nullptr, 0);
}

bool UpgradeFromV36()
{
   return RunUpgradeSteps(36, nullptr, 0);
}

bool UpgradeFromV37()
{
   return RunUpgradeSteps(37, nullptr, 0);
}

bool UpgradeFromV38()
{
   return RunUpgradeSteps(38, nullptr, 0);
}

bool UpgradeFromV39()
{
   return RunUpgradeSteps(39, nullptr, 0);
}

bool UpgradeFromV40()
{
   return RunUpgradeSteps(40, nullptr, 0);
}

bool UpgradeFromV41()
{
   return RunUpgradeSteps(41, nullptr, 0);
}

bool UpgradeFromV42()
{
   return RunUpgradeSteps(42, nullptr, 0);
}

bool UpgradeFromV43()
{
   return RunUpgradeSteps(43, nullptr, 0);
}

bool UpgradeFromV44()
{
   return RunUpgradeSteps(44, nullptr, 0);
}

bool UpgradeFromV45()
{
   return RunUpgradeSteps(45, nullptr, 0);
}

bool UpgradeFromV46()
{
   return RunUpgradeSteps(46, nullptr, 0);
}
