// Whether a script source holds nothing but white space: such a source
// stands for no script at all, wherever an item keeps one.
#pragma once

#include <cwctype>

inline bool IsBlankScript(const wchar_t *text)
{
   if (text == nullptr)
      return true;
   for (const wchar_t *p = text; *p != 0; p++)
   {
      if (!iswspace(*p))
         return false;
   }
   return true;
}
