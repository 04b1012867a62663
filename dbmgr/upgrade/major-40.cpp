// Dispatcher of the schema upgrades of major version 40. Its step table holds
// no steps yet, so a database of this version stops with the message naming
// the version it is at.
#include "../dbmgr.h"
#include "upgrade-dispatchers.h"

bool UpgradeFromV40()
{
   return RunUpgradeSteps(40, nullptr, 0);
}
