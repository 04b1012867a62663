// Asset properties are not built yet: an asset has none to list.
#include "ovcore-business-asset.h"

#include <ovsrvconsole.h>

void Asset::dumpProperties(ServerConsole *console) const
{
   String component = getLinkedComponentId();
   if (!component.isEmpty())
      console->printf(L"   Linked component: %ls\n", component.cstr());
   console->write(L"   No properties defined\n");
}
