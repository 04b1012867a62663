// Numbers as short texts: values with a metric or binary prefix and units, and uptimes from
// second counts.
#include "ovnumtext.h"
#include "ovtext.h"

#include <cmath>
#include <cstdlib>
#include <cwchar>

namespace
{
const wchar_t *const s_decimalUp[] = {L"", L"k", L"M", L"G", L"T", L"P", L"E", L"Z", L"Y"};
const wchar_t *const s_decimalDown[] = {L"", L"m", L"u", L"n", L"p", L"f", L"a", L"z", L"y"};
const wchar_t *const s_binaryUp[] = {L"", L"Ki", L"Mi", L"Gi", L"Ti", L"Pi", L"Ei", L"Zi", L"Yi"};
constexpr int PREFIX_COUNT = 9;

// Brings the magnitude into range and returns the prefix level it took:
// positive for multiples, negative for fractions.
int ScaleToPrefix(double *value, double base, bool allowFractions, int level)
{
   double magnitude = std::fabs(*value);
   if (magnitude == 0 || !std::isfinite(magnitude))
      return level;
   while (magnitude >= base && level < PREFIX_COUNT - 1)
   {
      magnitude /= base;
      *value /= base;
      level++;
   }
   while (allowFractions && magnitude < 1 && level > -(PREFIX_COUNT - 1))
   {
      magnitude *= base;
      *value *= base;
      level--;
   }
   return level;
}

const wchar_t *PrefixFor(int level, bool binary)
{
   if (level >= PREFIX_COUNT || level <= -PREFIX_COUNT)
      return L"?";
   if (level >= 0)
      return binary ? s_binaryUp[level] : s_decimalUp[level];
   return s_decimalDown[-level];
}

// A negative precision asks for at most that many fraction digits, without
// the trailing zeros, so that a round value reads as a whole number.
String NumberText(double value, int precision)
{
   if (precision >= 0)
      return String::format(L"%.*f", precision, value);
   String text = String::format(L"%.*f", -precision, value);
   wchar_t *digits = wcsdup(text.cstr());
   String trimmed(RemoveTrailingZeroesW(digits, 0));
   free(digits);
   return trimmed;
}
} // namespace

String FormatNumber(double value, bool binary, int unitMultiplier, int precision, const wchar_t *unit)
{
   double base = binary ? 1024.0 : 1000.0;
   int level = ScaleToPrefix(&value, base, !binary, unitMultiplier);
   const wchar_t *prefix = PrefixFor(level, binary);
   const wchar_t *unitText = (unit != nullptr) ? unit : L"";
   StringBuffer text;
   text.append(NumberText(value, precision).cstr());
   if (*prefix != 0 || *unitText != 0)
      text.append(L' ').append(prefix).append(unitText);
   return String(std::move(text));
}

String SecondsToUptime(uint64_t seconds, bool withSeconds)
{
   uint64_t days = seconds / 86400;
   unsigned hours = static_cast<unsigned>(seconds % 86400 / 3600);
   unsigned minutes = static_cast<unsigned>(seconds % 3600 / 60);
   if (withSeconds)
      return String::format(L"%llu days, %2u:%02u:%02u", static_cast<unsigned long long>(days), hours, minutes,
                            static_cast<unsigned>(seconds % 60));
   return String::format(L"%llu days, %2u:%02u", static_cast<unsigned long long>(days), hours, minutes);
}
