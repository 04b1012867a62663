// Code-to-name table for log lines, in the command list's ascending code
// order, searched by bisection.
#include "ovcp-codes.h"

#include <algorithm>
#include <cwchar>

namespace
{
struct CodeName
{
   uint16_t code;
   const wchar_t *name;
};

#define CODE_NAME_ENTRY(name, code) { code, L## #name },
constexpr CodeName s_codeNames[] = { OVCP_COMMAND_CODES(CODE_NAME_ENTRY) };
#undef CODE_NAME_ENTRY

constexpr bool IsInAscendingOrder()
{
   for (size_t i = 1; i < countof(s_codeNames); i++)
      if (s_codeNames[i - 1].code >= s_codeNames[i].code)
         return false;
   return true;
}
static_assert(IsInAscendingOrder(), "OVCP_COMMAND_CODES must list each code once, in ascending order");
}

wchar_t *OVCPMessageCodeName(uint16_t code, wchar_t *buffer)
{
   auto end = s_codeNames + countof(s_codeNames);
   auto it = std::lower_bound(s_codeNames, end, code, [](const CodeName &e, uint16_t c) { return e.code < c; });
   if (it != end && it->code == code)
      wcscpy(buffer, it->name);
   else
      swprintf(buffer, 64, L"CMD_0x%04X", static_cast<unsigned int>(code));
   return buffer;
}
