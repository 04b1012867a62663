// DISPLAY-HINT texts come from MIB files written by device vendors; any hint
// with any value must format or be refused, never crash.
#include "ovsnmp-mib.h"
#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   if (size < 1)
      return 0;
   size_t hintLength = data[0] % 32;
   if (hintLength > size - 1)
      hintLength = size - 1;
   std::vector<wchar_t> hint(data + 1, data + 1 + hintLength);
   hint.push_back(0);
   const uint8_t *value = data + 1 + hintLength;
   size_t valueLength = size - 1 - hintLength;

   StringBuffer text;
   SnmpFormatOctetStringWithDisplayHint(hint.data(), value, valueLength, &text);
   int64_t number = 0;
   memcpy(&number, value, valueLength < sizeof(number) ? valueLength : sizeof(number));
   SnmpFormatIntegerWithDisplayHint(hint.data(), number, &text);
   return 0;
}
