// A device's hardware description read with one GET of up to four scalar
// objects: each driver describes its objects once, as a HardwareQuery, and
// its getHardwareInformation hands that to ReadScalarHardwareInfo.
#pragma once

#include <ovsnmp-oid.h>
#include <ovsrvndd.h>

#include <vector>

class SNMP_Transport;

enum class HardwareField
{
   PRODUCT_CODE,
   PRODUCT_NAME,
   PRODUCT_VERSION,
   SERIAL_NUMBER
};

// How the text the device returned becomes the field's text.
enum class HardwareTextConversion
{
   PLAIN,
   TRIMMED,
   CUT_AT_SPACE,
   MAC_FLAT,                 // the value's octets as a MAC address, hexadecimal digits only
   PLANET_PREFIX,            // after a leading "PLANET," up to the next comma, trimmed
   SECOND_WORD,              // the second space-separated word, else the entry's default
   SECOND_WORD_OF_FIRST_PART // up to the first comma, then its second word, else that part
};

struct HardwareQueryEntry
{
   SNMP_ObjectId oid;
   HardwareField field;
   size_t limit; // characters with the terminator, at most the field's size
   HardwareTextConversion conversion = HardwareTextConversion::PLAIN;
   const wchar_t *defaultText = nullptr; // for SECOND_WORD
};

struct HardwareQuery
{
   const wchar_t *vendor;
   std::vector<HardwareQueryEntry> entries; // one to four, in request order
   bool failureResult = true;               // returned when the request fails
};

// Sets the vendor, then every field whose object came back as an OCTET
// STRING; a missing or otherwise typed answer leaves its field as it was.
// *requestResult (optional) receives the request's result code.
bool ReadScalarHardwareInfo(SNMP_Transport *transport, const HardwareQuery &query, DeviceHardwareInfo *hwInfo,
                            uint32_t *requestResult = nullptr);

// The conversion applied to a text the device returned (MAC_FLAT excepted,
// which works on the octets).
String ConvertHardwareText(const String &text, HardwareTextConversion conversion, const wchar_t *defaultText);
