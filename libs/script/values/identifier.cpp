// Identifiers from UTF-8 and wide text.
#include "ovsl-identifier.h"
#include <ovunicode.h>

// Backs off from a cut that would split a UTF-8 sequence: continuation bytes
// are 10xxxxxx.
static size_t CharacterBoundary(const char *text, size_t size, size_t limit)
{
   if (size <= limit)
      return size;
   size_t cut = limit;
   while (cut > 0 && (static_cast<uint8_t>(text[cut]) & 0xC0) == 0x80)
      cut--;
   return cut;
}

void OVSL_Identifier::set(const char *name, size_t size)
{
   memset(this, 0, sizeof(OVSL_Identifier));
   if (name == nullptr)
      return;
   length = static_cast<uint8_t>(CharacterBoundary(name, size, OVSL_MAX_IDENTIFIER_LENGTH));
   memcpy(value, name, length);
}

OVSL_Identifier::OVSL_Identifier(const wchar_t *name)
{
   memset(this, 0, sizeof(OVSL_Identifier));
   if (name == nullptr)
      return;
   char buffer[OVSL_MAX_IDENTIFIER_LENGTH * 4 + 4];
   size_t count = wcslen(name);
   // At most this many characters can fit; more are cut anyway.
   if (count > OVSL_MAX_IDENTIFIER_LENGTH)
      count = OVSL_MAX_IDENTIFIER_LENGTH;
   size_t bytes = wchar_to_utf8(name, count, buffer, sizeof(buffer));
   set(buffer, bytes);
}

wchar_t *OVSL_Identifier::toWideString() const
{
   wchar_t *text = MemAllocArray<wchar_t>(length + 1);
   size_t count = utf8_to_wchar(value, length, text, length + 1);
   text[count] = 0;
   return text;
}
