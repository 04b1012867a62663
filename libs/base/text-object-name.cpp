// Which texts may name an object: no blanks at the ends, no control characters, and none of the
// reserved characters unless extended names are allowed.
#include "ovtext.h"

#include <cwctype>

bool IsValidObjectName(const wchar_t *name, bool extended)
{
   if (name == nullptr || *name == 0)
      return false;
   size_t length = wcslen(name);
   if (length >= MAX_OBJECT_NAME || iswspace(name[0]) || iswspace(name[length - 1]))
      return false;
   for (const wchar_t *p = name; *p != 0; p++)
   {
      if (iswcntrl(*p))
         return false;
      if (!extended && wcschr(L"|\"'*%#\\`;?<>=", *p) != nullptr)
         return false;
   }
   return true;
}
