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

String FormatTimeFields(const wchar_t *pattern, const struct tm &fields)
{
   wchar_t buffer[OVSL_TIME_TEXT_SIZE];
   size_t length = wcsftime_l(buffer, OVSL_TIME_TEXT_SIZE, pattern, &fields, CLocale());
   return String(buffer, length);
}
