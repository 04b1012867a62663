#include "ovcore-netobj.h"

void NetObj::clearInheritedAccessCache() {}

void NetObj::notifyClientsOnAccessChange() {}
