// The text a number is fed to an item as.
#include "otlp-metrics.h"

#include <cmath>
#include <cstdio>
#include <cwchar>

String FormatMetricValue(double value)
{
   wchar_t text[64];
   if (!std::isfinite(value))
   {
      swprintf(text, 64, L"%f", value);
      return String(text);
   }
   if (value == std::floor(value))
   {
      // Whole numbers, zero included, end here, so the logarithm below never sees 0.
      swprintf(text, 64, (std::fabs(value) < 1e21) ? L"%.0f" : L"%.15g", value);
      return String(text);
   }
   // Keeps 15 significant digits: for 0.1 the logarithm's floor is -1, giving 15 decimals and the
   // text 0.100000000000000, which is then trimmed to 0.1.
   int decimals = 14 - static_cast<int>(std::floor(std::log10(std::fabs(value))));
   if (decimals < 0)
      decimals = 0;
   else if (decimals > 40)
      decimals = 40;
   swprintf(text, 64, L"%.*f", decimals, value);
   if (wcschr(text, L'.') != nullptr)
   {
      size_t length = wcslen(text);
      while ((length > 0) && (text[length - 1] == L'0'))
         text[--length] = 0;
      if ((length > 0) && (text[length - 1] == L'.'))
         text[--length] = 0;
   }
   return String(text);
}
