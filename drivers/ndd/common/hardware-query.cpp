// Reads a device's hardware description with one GET of the objects a
// driver names, and turns each text into the form its field takes.
#include "ndd-hardware-query.h"
#include "ndd-snmp-get.h"

#include <ovmacaddr.h>
#include <ovsnmp-pdu.h>
#include <ovsnmp-request.h>
#include <ovstrlist.h>
#include <ovtext.h>

#include <algorithm>
#include <cwchar>
#include <iterator>
#include <memory>

namespace
{
wchar_t *TargetField(DeviceHardwareInfo *hwInfo, HardwareField field, size_t *size)
{
   switch (field)
   {
   case HardwareField::PRODUCT_CODE:
      *size = std::size(hwInfo->productCode);
      return hwInfo->productCode;
   case HardwareField::PRODUCT_NAME:
      *size = std::size(hwInfo->productName);
      return hwInfo->productName;
   case HardwareField::PRODUCT_VERSION:
      *size = std::size(hwInfo->productVersion);
      return hwInfo->productVersion;
   case HardwareField::SERIAL_NUMBER:
   default:
      *size = std::size(hwInfo->serialNumber);
      return hwInfo->serialNumber;
   }
}

String UpTo(const String &text, wchar_t separator)
{
   const wchar_t *end = wcschr(text.cstr(), separator);
   return (end != nullptr) ? String(text.cstr(), end - text.cstr()) : text;
}

String SecondWord(const String &text, const wchar_t *defaultText)
{
   StringList words = text.split(L" ", true);
   return (words.size() >= 2) ? String(words.get(1)) : String((defaultText != nullptr) ? defaultText : L"");
}

String PlanetModel(const String &text)
{
   static const wchar_t prefix[] = L"PLANET,";
   if (wcsncmp(text.cstr(), prefix, 7) != 0)
      return text.trimmed();
   return UpTo(String(text.cstr() + 7), L',').trimmed();
}

String ValueText(const SNMP_Variable &variable, HardwareTextConversion conversion, const wchar_t *defaultText)
{
   if (conversion == HardwareTextConversion::MAC_FLAT)
   {
      BYTE octets[8];
      size_t length = variable.getRawValue(octets, sizeof(octets));
      return MacAddress(octets, length).toString(MacAddressNotation::FLAT_STRING);
   }
   wchar_t buffer[257];
   variable.getValueAsString(buffer, std::size(buffer));
   return ConvertHardwareText(String(buffer), conversion, defaultText);
}
} // namespace

String ConvertHardwareText(const String &text, HardwareTextConversion conversion, const wchar_t *defaultText)
{
   switch (conversion)
   {
   case HardwareTextConversion::TRIMMED:
      return text.trimmed();
   case HardwareTextConversion::CUT_AT_SPACE:
      return UpTo(text, L' ');
   case HardwareTextConversion::PLANET_PREFIX:
      return PlanetModel(text);
   case HardwareTextConversion::SECOND_WORD:
      return SecondWord(text, defaultText);
   case HardwareTextConversion::SECOND_WORD_OF_FIRST_PART:
   {
      String part = UpTo(text, L',');
      return SecondWord(part, part.cstr());
   }
   default:
      return text;
   }
}

bool ReadScalarHardwareInfo(SNMP_Transport *transport, const HardwareQuery &query, DeviceHardwareInfo *hwInfo, uint32_t *requestResult)
{
   wcslcpy(hwInfo->vendor, query.vendor, std::size(hwInfo->vendor));

   std::vector<SNMP_ObjectId> objects;
   for (const HardwareQueryEntry &entry : query.entries)
      objects.push_back(entry.oid);
   std::unique_ptr<SNMP_PDU> response = SnmpGetAnswer(transport, objects, requestResult);
   if (response == nullptr)
      return query.failureResult;

   for (size_t i = 0; i < response->getNumVariables() && i < query.entries.size(); i++)
   {
      const SNMP_Variable *variable = response->getVariable(i);
      if (variable == nullptr || variable->getType() != ASN_OCTET_STRING)
         continue;
      const HardwareQueryEntry &entry = query.entries[i];
      size_t size;
      wchar_t *field = TargetField(hwInfo, entry.field, &size);
      wcslcpy(field, ValueText(*variable, entry.conversion, entry.defaultText).cstr(), std::min(size, entry.limit));
   }
   return true;
}
