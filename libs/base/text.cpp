// Small text helpers on C strings: trimming, comparison and search without case, bounded copies,
// words of a line, wildcard matching and numbers in a given base.
#include "ovtext.h"

#include <cctype>
#include <cwctype>

// Works on C strings in memory the caller supplies, and nothing here allocates. The trimming
// functions and the trailing zero removal edit text in place, while the copy and word functions
// take a size in characters and cut what does not fit. Search, word extraction and matching walk
// their input to its terminating zero.
wchar_t *TrimW(wchar_t *text)
{
   if (text == nullptr)
      return nullptr;
   wchar_t *start = text;
   while (iswspace(*start))
      start++;
   size_t length = wcslen(start);
   while (length > 0 && iswspace(start[length - 1]))
      length--;
   memmove(text, start, length * sizeof(wchar_t));
   text[length] = 0;
   return text;
}

char *TrimA(char *text)
{
   if (text == nullptr)
      return nullptr;
   char *start = text;
   // The cast matters: isspace is undefined for negative values other than EOF, which bytes above
   // 127 become where char is signed.
   while (isspace(static_cast<unsigned char>(*start)))
      start++;
   size_t length = strlen(start);
   while (length > 0 && isspace(static_cast<unsigned char>(start[length - 1])))
      length--;
   memmove(text, start, length);
   text[length] = 0;
   return text;
}

int ov_wcsicmp(const wchar_t *a, const wchar_t *b)
{
   return wcscasecmp(a, b);
}

const wchar_t *ov_wcsistr(const wchar_t *text, const wchar_t *what)
{
   if (*what == 0)
      return text;
   size_t length = wcslen(what);
   for (const wchar_t *curr = text; *curr != 0; curr++)
      if (wcsncasecmp(curr, what, length) == 0)
         return curr;
   return nullptr;
}

#if !__GLIBC_PREREQ(2, 38)
// Returns the full source length, so a result of size or more means truncation: "hello" into size
// 4 stores "hel" and returns 5.
size_t wcslcpy(wchar_t *dst, const wchar_t *src, size_t size)
{
   size_t length = wcslen(src);
   if (size > 0)
   {
      size_t count = (length < size) ? length : size - 1;
      wmemcpy(dst, src, count);
      dst[count] = 0;
   }
   return length;
}

size_t wcslcat(wchar_t *dst, const wchar_t *src, size_t size)
{
   size_t used = wcsnlen(dst, size);
   // No terminator within size: dst stays untouched and the result reports truncation.
   if (used == size)
      return size + wcslen(src);
   return used + wcslcpy(dst + used, src, size - used);
}
#endif

static bool IsBlank(wchar_t ch)
{
   return ch == L' ' || ch == L'\t';
}

const wchar_t *ExtractWordW(const wchar_t *line, wchar_t *buffer, size_t bufferSize)
{
   const wchar_t *curr = line;
   while (IsBlank(*curr))
      curr++;
   size_t length = 0;
   for (; *curr != 0 && !IsBlank(*curr); curr++)
   {
      // An overlong word is cut but still scanned to its end, so the returned position suits a
      // call for the next word. Writing length + 1 keeps a bufferSize of 0 from wrapping.
      if (length + 1 < bufferSize)
         buffer[length++] = *curr;
   }
   if (bufferSize > 0)
      buffer[length] = 0;
   return curr;
}

static bool SameCharacter(wchar_t a, wchar_t b, bool matchCase)
{
   return matchCase ? (a == b) : (towupper(a) == towupper(b));
}

// Greedy scan that, on a mismatch, lets the last "*" swallow one more
// character; linear in practice and never exponential.
bool MatchStringW(const wchar_t *pattern, const wchar_t *text, bool matchCase)
{
   const wchar_t *p = (pattern != nullptr) ? pattern : L"";
   const wchar_t *t = (text != nullptr) ? text : L"";
   const wchar_t *starPattern = nullptr;
   const wchar_t *starText = nullptr;
   while (*t != 0)
   {
      if (*p == L'*')
      {
         starPattern = ++p;
         starText = t;
      }
      else if (*p != 0 && (*p == L'?' || SameCharacter(*p, *t, matchCase)))
      {
         p++;
         t++;
      }
      else if (starPattern != nullptr)
      {
         // Retries just after the star with one more character given to it: "*ab" on "aab" fails
         // at the second "a", restarts at text position 1 and matches.
         p = starPattern;
         t = ++starText;
      }
      else
      {
         return false;
      }
   }
   while (*p == L'*')
      p++;
   return *p == 0;
}

wchar_t *MagnitudeToString(uint64_t magnitude, bool negative, wchar_t *buffer, int base)
{
   if (base < 2 || base > 36)
   {
      buffer[0] = 0;
      return buffer;
   }
   // Base 2 needs up to 64 digits; the caller's buffer must also hold a sign and the terminator,
   // 66 characters at worst.
   wchar_t digits[65];
   size_t count = 0;
   do
   {
      digits[count++] = L"0123456789abcdefghijklmnopqrstuvwxyz"[magnitude % base];
      magnitude /= base;
   } while (magnitude > 0);

   wchar_t *out = buffer;
   if (negative)
      *out++ = L'-';
   while (count > 0)
      *out++ = digits[--count];
   *out = 0;
   return buffer;
}

wchar_t *RemoveTrailingZeroesW(wchar_t *text, int minDigits)
{
   wchar_t *point = wcschr(text, L'.');
   // Zeros in an exponent carry value, so "1.5e10" stays as it is.
   if (point == nullptr || wcspbrk(text, L"eE") != nullptr)
      return text;
   size_t fraction = wcslen(point + 1);
   size_t keep = (minDigits > 0) ? static_cast<size_t>(minDigits) : 0;
   // "1.500" becomes "1.5", or "1.50" with minDigits 2.
   while (fraction > keep && point[fraction] == L'0')
      fraction--;
   // Nothing left after the point: the point goes too.
   point[(fraction > 0) ? fraction + 1 : 0] = 0;
   return text;
}
