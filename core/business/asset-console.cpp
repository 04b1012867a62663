// The console listing of an asset: its component link and its properties.
#include "ovcore-business-asset.h"

#include <ovsrvconsole.h>

void Asset::dumpProperties(ServerConsole *console) const
{
   String component = getLinkedComponentId();
   if (!component.isEmpty())
      console->printf(L"   Linked component: %ls\n", component.cstr());
   StringMap properties = getProperties();
   if (properties.isEmpty())
   {
      console->write(L"   No properties defined\n");
      return;
   }
   console->write(L"   Properties:\n");
   for (auto property : properties)
      console->printf(L"      %-24ls = %ls\n", property.key, property.value);
}
