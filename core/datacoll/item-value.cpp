// One collected value: the text parsed into its numeric forms, with multiplier suffixes when
// asked, and numbers given their text.
#include "ovcore-datacoll-value.h"

#include <ovdb.h>
#include <ovtext.h>

#include <cmath>
#include <cwchar>
#include <cwctype>

namespace
{
constexpr double TWO_TO_63 = 9223372036854775808.0;
// A sign, the 309 digits of the largest double, the point and 6 decimals.
constexpr size_t LONGEST_FIXED_POINT_DOUBLE = 317;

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
// fraction of digits, as most values arrive. A leading zero before more
// digits is not one: it marks the integer forms octal.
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
   if (digits == 0 || (digits > 1 && p[0] == L'0'))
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

} // namespace

ItemValue::ItemValue() : m_timestamp(Timestamp::now())
{
   m_inlineText[0] = 0;
}

ItemValue::ItemValue(const ItemValue &src)
{
   *this = src;
}

ItemValue &ItemValue::operator=(const ItemValue &src)
{
   if (this == &src)
      return *this;
   copyNumbers(src);
   const wchar_t *text = src.getString();
   setText(text, wcslen(text));
   return *this;
}

ItemValue::ItemValue(ItemValue &&src) noexcept
{
   copyNumbers(src);
   takeText(src);
}

ItemValue &ItemValue::operator=(ItemValue &&src) noexcept
{
   if (this == &src)
      return *this;
   copyNumbers(src);
   MemFreeAndNull(m_heapText);
   takeText(src);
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
   wchar_t text[MAX_TEXT_LENGTH + 1];
   DBGetField(result, row, column, text, MAX_TEXT_LENGTH + 1);
   setText(text, wcslen(text));
   parseStringValue(parseSuffix);
}

ItemValue ItemValue::placeholder()
{
   ItemValue value;
   value.m_timestamp = Timestamp::fromMilliseconds(1);
   return value;
}

size_t ItemValue::getMemoryUsage() const
{
   return sizeof(ItemValue) + ((m_heapText != nullptr) ? (wcslen(m_heapText) + 1) * sizeof(wchar_t) : 0);
}

void ItemValue::setText(const wchar_t *text)
{
   if (text == nullptr)
      text = L"";
   setText(text, wcsnlen(text, MAX_TEXT_LENGTH));
}

// The old heap text goes last, as the new text may be part of it.
void ItemValue::setText(const wchar_t *text, size_t length)
{
   wchar_t *oldHeapText = m_heapText;
   if (length <= INLINE_TEXT_LENGTH)
   {
      wmemmove(m_inlineText, text, length);
      m_inlineText[length] = 0;
      m_heapText = nullptr;
   }
   else
   {
      m_heapText = MemAllocArrayNoInit<wchar_t>(length + 1);
      wmemcpy(m_heapText, text, length);
      m_heapText[length] = 0;
   }
   MemFree(oldHeapText);
}

template <typename T> void ItemValue::setIntegerText(const wchar_t *format, T value)
{
   static_assert(INLINE_TEXT_LENGTH >= 20, "an integer written out fits the inline text");
   MemFreeAndNull(m_heapText);
   swprintf(m_inlineText, INLINE_TEXT_LENGTH + 1, format, value);
}

void ItemValue::copyNumbers(const ItemValue &src)
{
   m_double = src.m_double;
   m_int64 = src.m_int64;
   m_uint64 = src.m_uint64;
   m_timestamp = src.m_timestamp;
}

// The caller has released this value's heap text.
void ItemValue::takeText(ItemValue &src)
{
   m_heapText = src.m_heapText;
   src.m_heapText = nullptr;
   if (m_heapText == nullptr)
      wmemcpy(m_inlineText, src.m_inlineText, wcslen(src.m_inlineText) + 1);
   src.m_inlineText[0] = 0;
}

void ItemValue::parseStringValue(bool parseSuffix)
{
   // The integer forms of a plain decimal are its integer part, so only the
   // real form of a fraction or a negative needs the library (which also
   // keeps the sign of "-0").
   const wchar_t *text = getString();
   PlainDecimal decimal;
   if (ReadPlainDecimal(text, &decimal))
   {
      m_int64 = decimal.negative ? -static_cast<int64_t>(decimal.integerPart) : static_cast<int64_t>(decimal.integerPart);
      m_uint64 = static_cast<uint64_t>(m_int64);
      m_double = (decimal.hasFraction || decimal.negative) ? wcstod(text, nullptr) : static_cast<double>(decimal.integerPart);
      return;
   }
   wchar_t *end;
   m_double = wcstod(text, &end);
   if (parseSuffix && end != text)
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
   // Base 0: "0x" reads hexadecimal and a leading "0" octal, so "010" is
   // eight in the integer forms while the real form reads ten.
   m_int64 = wcstoll(text, nullptr, 0);
   m_uint64 = wcstoull(text, nullptr, 0);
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
   // Written whole and then cut: a formatter given too short a buffer
   // leaves it without an end.
   wchar_t written[LONGEST_FIXED_POINT_DOUBLE + 1];
   swprintf(written, LONGEST_FIXED_POINT_DOUBLE + 1, L"%f", value);
   RemoveTrailingZeroesW(written, 1);
   setText(written);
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
      setIntegerText(L"%lld", static_cast<long long>(value));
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
      setIntegerText(L"%llu", static_cast<unsigned long long>(value));
}
