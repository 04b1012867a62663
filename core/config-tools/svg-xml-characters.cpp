// The characters an XML 1.0 document may hold. The parser accepts character
// references and raw bytes that the standard forbids (control characters,
// U+FFFE and U+FFFF, surrogates, broken UTF-8) and the writer puts them out
// again, so a strict reader would refuse the sanitized image unless they go.
#include "svg-vocabulary.h"

#include <ovunicode.h>

#include <cstdint>

namespace
{
// Surrogates and broken sequences reach here as U+FFFD, which XML allows:
// the UTF-8 decoder replaces them.
bool IsXmlCharacter(wchar_t character)
{
   auto code = static_cast<uint32_t>(character);
   if (code < 0x20)
      return (code == 0x09) || (code == 0x0A) || (code == 0x0D);
   return (code != 0xFFFE) && (code != 0xFFFF);
}
} // namespace

bool RemoveForbiddenXmlCharacters(std::string *text)
{
   wchar_t *wide = WideStringFromUTF8String(text->c_str());
   wchar_t *kept = wide;
   for (const wchar_t *p = wide; *p != 0; p++)
   {
      if (IsXmlCharacter(*p))
         *kept++ = *p;
   }
   *kept = 0;
   char *utf8 = UTF8StringFromWideString(wide);
   bool changed = (*text != utf8);
   if (changed)
      *text = utf8;
   MemFree(utf8);
   MemFree(wide);
   return changed;
}
