// Number formatting of the core function set: printf-style fixed-point text
// with optional digit grouping.
#include "native-core.h"
#include <ovsl-value.h>
#include <ovsl-vm.h>
#include <ovstring.h>

#include <algorithm>
#include <cwchar>

namespace
{
struct NumberFormat
{
   int32_t width;
   int32_t precision;
   const wchar_t *separator; // null or empty: no grouping
};

int ReadNumberFormat(int argc, OVSL_Value **argv, NumberFormat *format)
{
   if (argc < 1 || argc > 4)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   if (!argv[0]->isNumeric())
      return OVSL_ERR_BAD_ARITHMETIC_CONVERSION;
   if ((argc > 1 && !argv[1]->isInteger()) || (argc > 2 && !argv[2]->isInteger()))
      return OVSL_ERR_NOT_INTEGER;
   if (argc > 3 && !argv[3]->isNull() && !argv[3]->isString())
      return OVSL_ERR_NOT_STRING;
   format->width = (argc > 1) ? std::clamp(argv[1]->getValueAsInt32(), -127, 127) : 0;
   format->precision = (argc > 2) ? std::clamp(argv[2]->getValueAsInt32(), 0, 120) : 0;
   format->separator = (argc > 3 && !argv[3]->isNull()) ? argv[3]->getValueAsCString() : nullptr;
   return OVSL_ERR_SUCCESS;
}

// Printed into a heap buffer of the exact size: a double as large as 1e308
// has 309 integer digits, far more than any fixed buffer the width suggests.
StringBuffer PrintFixed(double number, const NumberFormat &format)
{
   StringBuffer text;
   text.appendFormattedString(L"%*.*f", format.width, format.precision, number);
   return text;
}

StringBuffer GroupDigits(const StringBuffer &printed, const wchar_t *separator)
{
   const wchar_t *p = printed.cstr();
   size_t prefix = 0;
   while (p[prefix] == L' ')
      prefix++;
   if (p[prefix] == L'+' || p[prefix] == L'-')
      prefix++;
   size_t digits = 0;
   while (iswdigit(p[prefix + digits]))
      digits++;
   if (digits <= 3)
      return printed;

   StringBuffer grouped;
   grouped.append(p, prefix);
   size_t first = (digits % 3 == 0) ? 3 : digits % 3;
   grouped.append(p + prefix, first);
   for (size_t i = first; i < digits; i += 3)
   {
      grouped.append(separator);
      grouped.append(p + prefix + i, 3);
   }
   grouped.append(p + prefix + digits);
   return grouped;
}
} // namespace

int F_format(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   NumberFormat format;
   int rc = ReadNumberFormat(argc, argv, &format);
   if (rc != OVSL_ERR_SUCCESS)
      return rc;
   StringBuffer text = PrintFixed(argv[0]->getValueAsReal(), format);
   if (format.separator != nullptr && *format.separator != 0)
      text = GroupDigits(text, format.separator);
   *result = vm->createValue(text.cstr(), text.length());
   return OVSL_ERR_SUCCESS;
}
