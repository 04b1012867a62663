// Dispatcher of the schema upgrades of major version 39. Its step table holds
// no steps yet, so a database of this version stops with the message naming
// the version it is at.
#include "../dbmgr.h"
#include "upgrade-dispatchers.h"

bool UpgradeFromV39()
{
   return RunUpgradeSteps(39, nullptr, 0);
}
