// Which texts may name a library script. Scripts import each other by name,
// so a name is a module path: identifiers joined by "::", as in
// "Hook::DiscoveryFilter".
#include "ovtext.h"

#include <cwctype>

namespace
{
bool IsIdentifierStart(wchar_t c)
{
   return iswalpha(c) || (c == L'_');
}

bool IsIdentifierPart(wchar_t c)
{
   return iswalnum(c) || (c == L'_');
}
} // namespace

bool IsValidScriptName(const wchar_t *name)
{
   if ((name == nullptr) || (wcslen(name) > MAX_SCRIPT_NAME_LENGTH))
      return false;
   const wchar_t *c = name;
   while (true)
   {
      if (!IsIdentifierStart(*c))
         return false;
      while (IsIdentifierPart(*c))
         c++;
      if (*c == 0)
         return true;
      if ((c[0] != L':') || (c[1] != L':'))
         return false;
      c += 2;
   }
}
