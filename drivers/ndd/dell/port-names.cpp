// Front-panel ports of Dell switches told by their names.
#include "dell.h"

#include <ndd-interfaces.h>
#include <ovregex.h>

#include <cstdlib>
#include <vector>

void PlacePortsByName(InterfaceList *interfaces, const WideRegex &pattern, bool fixedChassis)
{
   std::vector<String> groups;
   for (int i = 0; i < interfaces->size(); i++)
   {
      InterfaceInfo *iface = interfaces->get(i);
      if (iface->type != 6)
         continue;
      if ((pattern.captureAll(iface->name, 31, &groups) != RegexMatchResult::MATCH || groups.size() < 3) &&
          (pattern.captureAll(iface->description, 31, &groups) != RegexMatchResult::MATCH || groups.size() < 3))
         continue;
      iface->isPhysicalPort = true;
      iface->location.chassis = fixedChassis ? 1 : DecimalNumber(groups[0]);
      iface->location.module = DecimalNumber(groups[1]);
      iface->location.port = DecimalNumber(groups[2]);
   }
}
