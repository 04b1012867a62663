// SNMP_Variable::getValueWithDisplayHint: the bridge from a received value to
// the DISPLAY-HINT formatter of the MIB tree.
#include "ovsnmp-mib.h"
#include "ovsnmp-variable.h"
#include <wchar.h>

// The hint as it applies to the value's type, or false when it does not
// apply, so that the value keeps its ordinary printable form.
static bool FormatWithHint(const SNMP_Variable &variable, const wchar_t *hint, StringBuffer *text)
{
   if (hint == nullptr)
      return false;
   uint32_t type = variable.getType();
   if (type == ASN_OCTET_STRING || type == ASN_OPAQUE)
      return SnmpFormatOctetStringWithDisplayHint(hint, variable.getValue(), variable.getValueLength(), text);
   if (!variable.isInteger())
      return false;
   if (type == ASN_INTEGER)
      return SnmpFormatIntegerWithDisplayHint(hint, variable.getValueAsInt64(), text);
   uint64_t value = variable.getValueAsUInt64();
   if (value > static_cast<uint64_t>(INT64_MAX))
      return false;
   return SnmpFormatIntegerWithDisplayHint(hint, static_cast<int64_t>(value), text);
}

wchar_t *SNMP_Variable::getValueWithDisplayHint(const wchar_t *hint, wchar_t *buffer, size_t bufferSize) const
{
   if (buffer == nullptr || bufferSize == 0)
      return buffer;
   StringBuffer text;
   if (!FormatWithHint(*this, hint, &text))
      return getValueAsPrintableString(buffer, bufferSize, nullptr);
   wcsncpy(buffer, text.cstr(), bufferSize - 1);
   buffer[bufferSize - 1] = 0;
   return buffer;
}
