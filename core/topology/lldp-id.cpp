#include "ovcore-topology-lldp.h"

static bool IsTextualSubtype(int subtype)
{
   return (subtype == 1) || (subtype == 2) || (subtype == 6) || (subtype == 7);
}

String BuildLLDPId(int subtype, const uint8_t *id, size_t length)
{
   StringBuffer text;
   text.appendFormattedString(L"%d@", subtype);
   if (IsTextualSubtype(subtype))
   {
      for (size_t i = 0; i < length; i++)
         text.append(static_cast<wchar_t>(id[i]));
   }
   else
   {
      text.append(String::toString(id, length));
   }
   return text;
}
