// TP-Link VLAN member ports: a row's value lists ports as "unit/slot/port"
// or ranges "unit/slot/first-last", separated by commas; ifIndex is the
// port number plus 49152.
#include "tplink.h"

#include <ndd-port-range.h>
#include <ovlog.h>
#include <ovsrv-vlan.h>

#include <cwchar>
#include <string>

namespace
{
const uint32_t PORT_IFINDEX_BASE = 49152;

void AddPiece(VlanList *vlans, int vlanId, const std::wstring &piece)
{
   size_t slash = piece.find(L'/');
   // The port follows "/<slot>/", three characters after the first "/".
   if (slash == std::wstring::npos || slash + 3 > piece.size())
      return;
   std::wstring port = piece.substr(slash + 3);
   ovlog_debug_tag(DEBUG_TAG_TPLINK, 7, L"ParseVlanPorts: VLAN: %u; input: \"%ls\"; extracted: \"%ls\"", vlanId, piece.c_str(), port.c_str());
   uint32_t first = PORT_IFINDEX_BASE + static_cast<uint32_t>(wcstoul(port.c_str(), nullptr, 10));
   uint32_t last = first;
   size_t hyphen = port.find(L'-');
   if (hyphen != std::wstring::npos)
   {
      last = PORT_IFINDEX_BASE + static_cast<uint32_t>(wcstoul(port.c_str() + hyphen + 1, nullptr, 10));
      ovlog_debug_tag(DEBUG_TAG_TPLINK, 7, L"ParseVlanPorts: VLAN: %u; port range start: 1/0/%ls (ifIndex: %u); end: 1/0/%ls (ifIndex %u)",
                      vlanId, port.substr(0, hyphen).c_str(), first, port.substr(hyphen + 1).c_str(), last);
   }
   else
   {
      ovlog_debug_tag(DEBUG_TAG_TPLINK, 7, L"ParseVlanPorts: VLAN: %u; matched \"%ls\"; single port: \"%ls\" (ifIndex: %u)", vlanId,
                      piece.c_str(), port.c_str(), first);
   }
   ForEachPortInRange(first, last, DEBUG_TAG_TPLINK, [vlans, vlanId](uint32_t ifIndex) { vlans->addMemberPort(vlanId, ifIndex, false); });
}
} // namespace

void AddVlanPortList(VlanList *vlans, int vlanId, const wchar_t *list)
{
   std::wstring text(list);
   for (size_t start = 0; start <= text.size();)
   {
      size_t comma = text.find(L',', start);
      if (comma == std::wstring::npos)
         comma = text.size();
      AddPiece(vlans, vlanId, text.substr(start, std::min<size_t>(comma - start, 255)));
      start = comma + 1;
   }
}
