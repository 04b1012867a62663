#include "ovcore-nodes.h"

#include <cwchar>

std::vector<uint16_t> GetWellKnownPorts(const wchar_t *tag, int32_t)
{
   static const struct
   {
      const wchar_t *tag;
      uint16_t port;
   } defaults[] = {{L"agent", 4700}, {L"snmp", 161}, {L"ssh", 22}, {L"vnc", 5900}};
   for (const auto &d : defaults)
      if (wcscmp(d.tag, tag) == 0)
         return {d.port};
   return {};
}
