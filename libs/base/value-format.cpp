// Collected values as people read them: large numbers scaled by a power of
// 1000 (1024 for bytes) with the matching prefix, and the unit after them.
#include "ovtext.h"

#include "ovstring.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

namespace
{
constexpr int MAX_VALUE_POWER = 5;

bool ParseWholeNumber(const wchar_t *text, double *value)
{
   wchar_t *end;
   *value = wcstod(text, &end);
   if (end == text)
      return false;
   while (*end == L' ')
      end++;
   return *end == 0;
}

int AutomaticPower(double value, double base)
{
   int power = 0;
   while (power < MAX_VALUE_POWER && std::fabs(value) >= std::pow(base, power + 1))
      power++;
   return power;
}
} // namespace

String FormatDCIValue(const wchar_t *unitName, const wchar_t *value, bool applyUnits, bool applyMultipliers, int multiplierPower)
{
   const wchar_t *unit = (unitName != nullptr) ? unitName : L"";
   bool binary = !wcscmp(unit, L"B");
   StringBuffer result;
   const wchar_t *prefix = L"";
   double number;
   if (applyMultipliers && ParseWholeNumber(value, &number))
   {
      static const wchar_t *const decimalPrefixes[] = {L"", L"k", L"M", L"G", L"T", L"P"};
      static const wchar_t *const binaryPrefixes[] = {L"", L"Ki", L"Mi", L"Gi", L"Ti", L"Pi"};
      double base = binary ? 1024.0 : 1000.0;
      int power = (multiplierPower > 0) ? std::min(multiplierPower, MAX_VALUE_POWER) : AutomaticPower(number, base);
      wchar_t text[64];
      swprintf(text, 64, L"%.2f", number / std::pow(base, power));
      result.append(RemoveTrailingZeroesW(text, 0));
      prefix = binary ? binaryPrefixes[power] : decimalPrefixes[power];
   }
   else
   {
      result.append(value);
   }
   if ((applyUnits && *unit != 0) || *prefix != 0)
   {
      result.append(L' ');
      result.append(prefix);
      if (applyUnits)
         result.append(unit);
   }
   return result;
}
