// Time texts in the C locale.
#include "native-time.h"
#include <clocale>
#include <cwchar>

// Made once and never freed: every VM of the process formats with it.
static locale_t CLocale()
{
   static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
   return locale;
}

// wcsftime answers 0 both for a text that does not fit and for an empty
// one; a mark after the pattern makes every text that fits at least one
// character long.
bool FormatTimeFields(const wchar_t *pattern, const struct tm &fields, String *text)
{
   StringBuffer marked(pattern);
   marked.append(L"|");
   wchar_t buffer[OVSL_TIME_TEXT_SIZE + 1];
   size_t length = wcsftime_l(buffer, OVSL_TIME_TEXT_SIZE + 1, marked.cstr(), &fields, CLocale());
   if (length == 0)
      return false;
   *text = String(buffer, length - 1);
   return true;
}
