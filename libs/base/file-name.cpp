// The last part of a file name that a peer supplies, reduced so that it
// stays inside the folder it is joined to.
#include "ovfilename.h"

#include <cwchar>

String GetCleanFileName(const wchar_t *name)
{
   if (name == nullptr)
      return String();
   const wchar_t *start = name;
   for (const wchar_t *p = name; *p != 0; p++)
   {
      if ((*p == L'/') || (*p == L'\\'))
         start = p + 1;
   }
   if ((wcscmp(start, L".") == 0) || (wcscmp(start, L"..") == 0))
      return String();
   return String(start);
}
