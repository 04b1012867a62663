// Text as it goes between double quotes in an agent metric's argument list: each quote doubled.
#include "ovstring.h"

String EscapeStringForAgent(const wchar_t *text)
{
   StringBuffer escaped;
   for (const wchar_t *p = text; *p != 0; p++)
   {
      if (*p == L'"')
         escaped.append(L'"');
      escaped.append(*p);
   }
   return escaped;
}
