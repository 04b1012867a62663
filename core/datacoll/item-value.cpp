#include "ovcore-datacoll-value.h"

#include <ovdb.h>
#include <ovtext.h>

#include <cmath>
#include <cwchar>
#include <cwctype>

namespace
{
constexpr double TWO_TO_63 = 9223372036854775808.0;

int64_t TruncateToInt64(double value)
{
   if (std::isnan(value))
      return 0;
   if (value >= TWO_TO_63)
      return INT64_MAX;
   if (value < -TWO_TO_63)
      return INT64_MIN;
   return static_cast<int64_t>(value);
}

uint64_t ConvertToUInt64(double value)
{
   if (value >= TWO_TO_63)
      return (value < 2 * TWO_TO_63) ? static_cast<uint64_t>(value) : UINT64_MAX;
   return static_cast<uint64_t>(TruncateToInt64(value));
}

int SuffixPower(wchar_t c)
{
   switch (towupper(c))
   {
   case L'K':
      return 1;
   case L'M':
      return 2;
   case L'G':
      return 3;
   case L'T':
      return 4;
   default:
      return 0;
   }
}

// A plain decimal text: an optional minus, 1 to 18 digits and an optional
// fraction of digits, as most values arrive.
struct PlainDecimal
{
   uint64_t integerPart;
   bool negative;
   bool hasFraction;
};

bool ReadPlainDecimal(const wchar_t *text, PlainDecimal *decimal)
{
   decimal->negative = (*text == L'-');
   const wchar_t *p = decimal->negative ? text + 1 : text;
   uint64_t n = 0;
   size_t digits = 0;
   for (; p[digits] >= L'0' && p[digits] <= L'9'; digits++)
   {
      if (digits == 18)
         return false;
      n = n * 10 + static_cast<uint64_t>(p[digits] - L'0');
   }
   if (digits == 0)
      return false;
   p += digits;
   decimal->hasFraction = (*p == L'.');
   if (decimal->hasFraction)
   {
      for (p++; *p >= L'0' && *p <= L'9'; p++)
         ;
   }
   decimal->integerPart = n;
   return *p == 0;
}

// A leading zero is not an octal mark: devices write "010" for ten, and
// the text, the real and the integer forms must agree on it.
int IntegerBase(const wchar_t *text)
{
   while (iswspace(*text))
      text++;
   if (*text == L'-' || *text == L'+')
      text++;
   return (text[0] == L'0' && (text[1] == L'x' || text[1] == L'X')) ? 16 : 10;
}
} // namespace

ItemValue::ItemValue() : m_timestamp(Timestamp::now())
{
   m_string[0] = 0;
}

ItemValue::ItemValue(const ItemValue &src)
    : m_double(src.m_double), m_int64(src.m_int64), m_uint64(src.m_uint64), m_timestamp(src.m_timestamp)
{
   wmemcpy(m_string, src.m_string, wcslen(src.m_string) + 1);
}

ItemValue &ItemValue::operator=(const ItemValue &src)
{
   if (this == &src)
      return *this;
   m_double = src.m_double;
   m_int64 = src.m_int64;
   m_uint64 = src.m_uint64;
   m_timestamp = src.m_timestamp;
   wmemcpy(m_string, src.m_string, wcslen(src.m_string) + 1);
   return *this;
}

ItemValue::ItemValue(const wchar_t *text, Timestamp timestamp, bool parseSuffix)
    : m_timestamp(timestamp.isNull() ? Timestamp::now() : timestamp)
{
   setText(text);
   parseStringValue(parseSuffix);
}

ItemValue::ItemValue(db_result_t *result, int row, int column, Timestamp timestamp, bool parseSuffix)
    : m_timestamp(timestamp.isNull() ? Timestamp::now() : timestamp)
{
   DBGetField(result, row, column, m_string, MAX_TEXT_LENGTH + 1);
   parseStringValue(parseSuffix);
}

ItemValue ItemValue::placeholder()
{
   ItemValue value;
   value.m_timestamp = Timestamp::fromMilliseconds(1);
   return value;
}

void ItemValue::setText(const wchar_t *text)
{
   wcslcpy(m_string, (text != nullptr) ? text : L"", MAX_TEXT_LENGTH + 1);
}

void ItemValue::parseStringValue(bool parseSuffix)
{
   // The integer forms of a plain decimal are its integer part, so only the
   // real form of a fraction or a negative needs the library (which also
   // keeps the sign of "-0").
   PlainDecimal decimal;
   if (ReadPlainDecimal(m_string, &decimal))
   {
      m_int64 = decimal.negative ? -static_cast<int64_t>(decimal.integerPart) : static_cast<int64_t>(decimal.integerPart);
      m_uint64 = static_cast<uint64_t>(m_int64);
      m_double = (decimal.hasFraction || decimal.negative) ? wcstod(m_string, nullptr) : static_cast<double>(decimal.integerPart);
      return;
   }
   wchar_t *end;
   m_double = wcstod(m_string, &end);
   if (parseSuffix && end != m_string)
   {
      const wchar_t *p = end;
      while (*p == L' ')
         p++;
      int power = SuffixPower(*p);
      if (power > 0)
      {
         bool binary = (p[1] == L'i' || p[1] == L'I');
         double multiplier = static_cast<double>(static_cast<int64_t>(binary ? std::pow(2.0, 10 * power) : std::pow(1000.0, power)));
         m_double *= multiplier;
         m_int64 = TruncateToInt64(m_double);
         m_uint64 = ConvertToUInt64(m_double);
         return;
      }
   }
   int base = IntegerBase(m_string);
   m_int64 = wcstoll(m_string, nullptr, base);
   m_uint64 = wcstoull(m_string, nullptr, base);
}

void ItemValue::set(const wchar_t *text, bool parseSuffix)
{
   setText(text);
   parseStringValue(parseSuffix);
}

void ItemValue::set(double value, const wchar_t *text)
{
   m_double = value;
   m_int64 = TruncateToInt64(value);
   m_uint64 = ConvertToUInt64(value);
   if (text != nullptr)
   {
      setText(text);
      return;
   }
   swprintf(m_string, MAX_TEXT_LENGTH + 1, L"%f", value);
   RemoveTrailingZeroesW(m_string, 1);
}

void ItemValue::set(int32_t value, const wchar_t *text)
{
   set(static_cast<int64_t>(value), text);
}

void ItemValue::set(int64_t value, const wchar_t *text)
{
   m_double = static_cast<double>(value);
   m_int64 = value;
   m_uint64 = static_cast<uint64_t>(value);
   if (text != nullptr)
      setText(text);
   else
      swprintf(m_string, MAX_TEXT_LENGTH + 1, L"%lld", static_cast<long long>(value));
}

void ItemValue::set(uint32_t value, const wchar_t *text)
{
   set(static_cast<uint64_t>(value), text);
   m_double = static_cast<double>(value);
}

void ItemValue::set(uint64_t value, const wchar_t *text)
{
   m_double = static_cast<double>(static_cast<int64_t>(value));
   m_int64 = static_cast<int64_t>(value);
   m_uint64 = value;
   if (text != nullptr)
      setText(text);
   else
      swprintf(m_string, MAX_TEXT_LENGTH + 1, L"%llu", static_cast<unsigned long long>(value));
}
