// Lookups in code-to-text tables, both ways, the text compared without regard to case.
#include "ovtext.h"

const wchar_t *CodeToText(int32_t code, const CodeLookupElement *table, const wchar_t *defaultText)
{
   for (const CodeLookupElement *e = table; e->text != nullptr; e++)
      if (e->code == code)
         return e->text;
   return defaultText;
}

int32_t CodeFromText(const wchar_t *text, const CodeLookupElement *table, int32_t defaultCode)
{
   if (text == nullptr)
      return defaultCode;
   for (const CodeLookupElement *e = table; e->text != nullptr; e++)
      if (wcscasecmp(e->text, text) == 0)
         return e->code;
   return defaultCode;
}
