// The zone of a node, interface or subnet, with a warning when its zone UIN names no zone.
#include "object-zone-member.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-objects-netobj.h"

#include <ovlog.h>

std::shared_ptr<Zone> ZoneOfMember(const NetObj &member, const wchar_t *kind)
{
   std::shared_ptr<Zone> zone = FindZoneByUIN(member.getZoneUIN());
   if (zone == nullptr)
      ovlog_write_tag(OVLOG_WARNING, L"obj.lifecycle", L"Cannot find zone object with UIN %u for %ls object %ls [%u]",
                      static_cast<uint32_t>(member.getZoneUIN()), kind, member.getName(), member.getId());
   return zone;
}
