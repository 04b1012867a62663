// Allied Telesis VLAN member ports, written as a port list text: items
// separated by commas, each a port or a range "a-b", "a.b" or "a..b".
#include "allied-telesis.h"

#include <ndd-port-range.h>
#include <ovsrv-vlan.h>

#include <cwchar>
#include <string>

namespace
{
void AddItem(const std::wstring &item, VlanInfo *vlan)
{
   size_t separator = item.find_first_of(L"-.");
   uint32_t first = static_cast<uint32_t>(wcstoul(item.c_str(), nullptr, 10));
   uint32_t last = first;
   if (separator != std::wstring::npos)
   {
      size_t next = separator + 1;
      if (item[separator] == L'.' && next < item.size() && item[next] == L'.')
         next++;
      last = static_cast<uint32_t>(wcstoul(item.c_str() + next, nullptr, 10));
   }
   ForEachPortInRange(first, last, DEBUG_TAG_AT,
                      [vlan](uint32_t port)
                      {
                         InterfacePhysicalLocation location;
                         location.module = 1;
                         location.port = port;
                         vlan->add(location, false);
                      });
}
} // namespace

void AddPortListToVlan(const wchar_t *list, VlanInfo *vlan)
{
   std::wstring text(list);
   for (size_t start = 0; start <= text.size();)
   {
      size_t comma = text.find(L',', start);
      if (comma == std::wstring::npos)
         comma = text.size();
      if (comma > start)
         AddItem(text.substr(start, comma - start), vlan);
      start = comma + 1;
   }
}
