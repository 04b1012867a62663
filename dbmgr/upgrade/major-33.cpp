// Dispatcher of the schema upgrades of major version 33. Its step table holds
// no steps yet, so a database of this version stops with the message naming
// the version it is at.
#include "../dbmgr.h"
#include "upgrade-dispatchers.h"

bool UpgradeFromV33()
{
   return RunUpgradeSteps(33, nullptr, 0);
}
