// Configuration values as numbers: integers in decimal or hex, byte sizes with a K, M, G or T
// suffix, and booleans in words or digits.
#include "config-value.h"

#include <cerrno>
#include <climits>
#include <cwctype>

static const wchar_t *SkipBlanks(const wchar_t *p)
{
   while (iswspace(*p))
      p++;
   return p;
}

// Parses the digits of an unsigned number and reports where they stopped.
static bool ParseMagnitude(const wchar_t *text, uint64_t *value, const wchar_t **end)
{
   const wchar_t *p = text;
   int base = 10;
   if (p[0] == L'0' && (p[1] == L'x' || p[1] == L'X'))
   {
      base = 16;
      p += 2;
   }
   if (!iswxdigit(*p) || (base == 10 && !iswdigit(*p)))
      return false;
   errno = 0;
   wchar_t *stop;
   unsigned long long n = wcstoull(p, &stop, base);
   if (errno == ERANGE)
      return false;
   *value = n;
   *end = stop;
   return true;
}

bool ParseConfigUInt64(const wchar_t *text, uint64_t *value)
{
   if (text == nullptr)
      return false;
   const wchar_t *end;
   if (!ParseMagnitude(SkipBlanks(text), value, &end))
      return false;
   return *SkipBlanks(end) == 0;
}

bool ParseConfigInt64(const wchar_t *text, int64_t *value)
{
   if (text == nullptr)
      return false;
   const wchar_t *p = SkipBlanks(text);
   bool negative = (*p == L'-');
   if (*p == L'-' || *p == L'+')
      p++;
   uint64_t magnitude;
   const wchar_t *end;
   if (!ParseMagnitude(p, &magnitude, &end) || *SkipBlanks(end) != 0)
      return false;
   if (negative)
   {
      if (magnitude > static_cast<uint64_t>(INT64_MAX) + 1)
         return false;
      *value = static_cast<int64_t>(0 - magnitude);
   }
   else
   {
      if (magnitude > static_cast<uint64_t>(INT64_MAX))
         return false;
      *value = static_cast<int64_t>(magnitude);
   }
   return true;
}

bool ParseConfigSize(const wchar_t *text, uint64_t *value)
{
   if (text == nullptr)
      return false;
   const wchar_t *end;
   uint64_t n;
   if (!ParseMagnitude(SkipBlanks(text), &n, &end))
      return false;
   int shift = 0;
   switch (towupper(*end))
   {
      case L'K': shift = 10; break;
      case L'M': shift = 20; break;
      case L'G': shift = 30; break;
      case L'T': shift = 40; break;
   }
   if (shift != 0)
      end++;
   if (*SkipBlanks(end) != 0 || (shift != 0 && n > (UINT64_MAX >> shift)))
      return false;
   *value = n << shift;
   return true;
}

bool ParseConfigBoolean(const wchar_t *text, bool *value)
{
   if (text == nullptr)
      return false;
   static const wchar_t *trueWords[] = {L"yes", L"true", L"on"};
   static const wchar_t *falseWords[] = {L"no", L"false", L"off"};
   const wchar_t *p = SkipBlanks(text);
   size_t len = wcslen(p);
   while (len > 0 && iswspace(p[len - 1]))
      len--;
   for (const wchar_t *w : trueWords)
      if (wcslen(w) == len && wcsncasecmp(p, w, len) == 0)
      {
         *value = true;
         return true;
      }
   for (const wchar_t *w : falseWords)
      if (wcslen(w) == len && wcsncasecmp(p, w, len) == 0)
      {
         *value = false;
         return true;
      }
   int64_t n;
   if (!ParseConfigInt64(text, &n))
      return false;
   *value = (n != 0);
   return true;
}
