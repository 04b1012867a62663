// Dispatcher of the schema upgrades of major version 37. Its step table holds
// no steps yet, so a database of this version stops with the message naming
// the version it is at.
#include "../dbmgr.h"
#include "upgrade-dispatchers.h"

bool UpgradeFromV37()
{
   return RunUpgradeSteps(37, nullptr, 0);
}
