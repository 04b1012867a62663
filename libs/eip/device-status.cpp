// Texts of the identity object's status word and state attribute.
#include "eipclient.h"

#include <ovstring.h>

namespace
{
struct StatusBit
{
   uint16_t mask;
   const wchar_t *text;
};
} // namespace

// Table order is the order of the texts in the result. Bits without an entry, such as 0x0002, are
// ignored.
static const StatusBit s_statusBits[] = {
    {0x0001, L"Owned"},
    {0x0004, L"Configured"},
    {0x0100, L"Minor recoverable fault"},
    {0x0200, L"Minor unrecoverable fault"},
    {0x0400, L"Major recoverable fault"},
    {0x0800, L"Major unrecoverable fault"},
};

// Bits 4 to 7 of the status word.
static const wchar_t *const s_extendedStatusTexts[] = {
    L"Self-testing or unknown",
    L"Firmware update in progress",
    L"At least one faulted I/O connection",
    L"No I/O connections established",
    L"Non-volatile configuration bad",
    L"Major fault",
    L"At least one I/O connection in run mode",
    L"At least one I/O connection established, all in idle mode",
};

// Indexed directly by the state value, so the order must not change.
static const wchar_t *const s_stateTexts[] = {
    L"Nonexistent", L"Device self testing", L"Standby", L"Operational", L"Major recoverable fault", L"Major unrecoverable fault",
};

// For example, 0x0105 has bits 0x0001, 0x0004 and 0x0100 set and gives "Owned, Configured, Minor
// recoverable fault".
String CIP_DecodeDeviceStatus(uint16_t status)
{
   StringBuffer text;
   for (const StatusBit &bit : s_statusBits)
   {
      if ((status & bit.mask) == 0)
         continue;
      if (!text.isEmpty())
         text.append(L", ");
      text.append(bit.text);
   }
   return String(text.cstr());
}

const wchar_t *CIP_DecodeExtendedDeviceStatus(uint16_t status)
{
   // 0x0064 shifted right by 4 and masked gives 6, "At least one I/O connection in run mode". Four
   // bits reach 15 but the table ends at 7, so 8 to 15 give null.
   size_t code = (status >> 4) & 0x0F;
   return (code < sizeof(s_extendedStatusTexts) / sizeof(s_extendedStatusTexts[0])) ? s_extendedStatusTexts[code] : nullptr;
}

const wchar_t *CIP_DeviceStateTextFromCode(uint8_t state)
{
   // Checked before the table lookup, where 255 would be out of range and give null, as 6 to 254
   // do.
   if (state == 255)
      return L"Default for Get_Attributes_All";
   return (state < sizeof(s_stateTexts) / sizeof(s_stateTexts[0])) ? s_stateTexts[state] : nullptr;
}
