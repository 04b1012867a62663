// Number recognition in texts and the printed form of reals.
#include "ovsl-value.h"
#include "value-numbers.h"
#include <charconv>
#include <cwchar>
#include <ovtext.h>

size_t FormatReal(double value, wchar_t *buffer)
{
   // to_chars is locale-independent and rounds exactly as printf's %f does.
   char text[OVSL_REAL_TEXT_SIZE];
   std::to_chars_result r = std::to_chars(text, text + sizeof(text) - 1, value, std::chars_format::fixed, 6);
   *r.ptr = 0;
   size_t length = static_cast<size_t>(r.ptr - text);
   for (size_t i = 0; i <= length; i++)
      buffer[i] = static_cast<wchar_t>(text[i]);
   // Trailing zeros go, but one decimal stays: 5.000000 prints as 5.0.
   RemoveTrailingZeroesW(buffer, 1);
   return wcslen(buffer);
}

size_t FormatUnsigned(uint64_t value, wchar_t *buffer)
{
   wchar_t digits[OVSL_INTEGER_TEXT_SIZE];
   size_t count = 0;
   do
   {
      digits[count++] = static_cast<wchar_t>(L'0' + value % 10);
      value /= 10;
   } while (value != 0);
   for (size_t i = 0; i < count; i++)
      buffer[i] = digits[count - 1 - i];
   buffer[count] = 0;
   return count;
}

size_t FormatSigned(int64_t value, wchar_t *buffer)
{
   if (value >= 0)
      return FormatUnsigned(static_cast<uint64_t>(value), buffer);
   // Negating in unsigned arithmetic keeps INT64_MIN defined.
   buffer[0] = L'-';
   return FormatUnsigned(0 - static_cast<uint64_t>(value), buffer + 1) + 1;
}

static inline bool IsHexPrefix(const wchar_t *text)
{
   if (*text == L'-')
      text++;
   return text[0] == L'0' && text[1] == L'x';
}

// Printable ASCII that no number text can start with: anything but a sign,
// a digit or a point. Blanks and other characters are left to the parser,
// which has its own rules for leading spaces.
static inline bool CannotStartNumber(wchar_t c)
{
   return c > L' ' && c < 0x7F && c != L'+' && c != L'-' && c != L'.' && !(c >= L'0' && c <= L'9');
}

// Printable ASCII that no number text can end with: anything but a digit,
// a hexadecimal letter or a point.
static inline bool CannotEndNumber(wchar_t c)
{
   return c > L' ' && c < 0x7F && c != L'.' && !(c >= L'0' && c <= L'9') && !(c >= L'a' && c <= L'f') &&
          !(c >= L'A' && c <= L'F');
}

// A first character ParseShortDecimal would stop at anyway.
static inline bool CanStartShortDecimal(wchar_t c)
{
   return (c >= L'0' && c <= L'9') || c == L'-';
}

// Most number texts are short decimal integers, which need no parser:
// nine digits at most always fit in an int32.
static inline bool ParseShortDecimal(const wchar_t *text, uint32_t length, int32_t *value)
{
   bool negative = (text[0] == L'-');
   uint32_t start = negative ? 1 : 0;
   if (length <= start || length - start > 9)
      return false;
   int32_t number = 0;
   for (uint32_t i = start; i < length; i++)
   {
      if (text[i] < L'0' || text[i] > L'9')
         return false;
      number = number * 10 + static_cast<int32_t>(text[i] - L'0');
   }
   *value = negative ? -number : number;
   return true;
}

// The parse of a text the quick tests leave open, apart so that those need
// no stack frame: the type and the number change only where the whole text
// is a number.
[[gnu::noinline]] static void ParseNumberText(const wchar_t *text, uint32_t length, uint8_t *type, int32_t *int32, int64_t *int64,
                                              double *real)
{
   const wchar_t *textEnd = text + length;
   wchar_t *end;
   int64_t integer = wcstoll(text, &end, IsHexPrefix(text) ? 16 : 10);
   if (*end == L'.')
   {
      double number = wcstod(text, &end);
      if (end == textEnd)
      {
         *type = OVSL_VALUE_REAL;
         *real = number;
      }
   }
   else if (end == textEnd)
   {
      if (integer >= INT32_MIN && integer <= INT32_MAX)
      {
         *type = OVSL_VALUE_INT32;
         *int32 = static_cast<int32_t>(integer);
      }
      else
      {
         *type = OVSL_VALUE_INT64;
         *int64 = integer;
      }
   }
}

// A text that is a number in whole becomes that number; its text stays, so
// the value prints as written. A short decimal integer (an attribute's or a
// column's value, as often as not) is read before anything else; built texts
// (keys, lists) are rarely numbers, so a first or last character that rules
// one out spares the parse.
void OVSL_Value::updateNumber()
{
   if (m_length == 0)
      return;
   const wchar_t *text = textBuffer();
   int32_t shortInteger;
   if (CanStartShortDecimal(text[0]) && ParseShortDecimal(text, m_length, &shortInteger))
   {
      m_type = OVSL_VALUE_INT32;
      m_value.int32 = shortInteger;
      return;
   }
   if (CannotStartNumber(text[0]) || CannotEndNumber(text[m_length - 1]))
      return;
   ParseNumberText(text, m_length, &m_type, &m_value.int32, &m_value.int64, &m_value.real);
}
