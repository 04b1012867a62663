// Parsing of a Modbus item's metric name into unit, kind, register address and conversion.
#include "ovcore-datacoll-modbus.h"

#include <ovlog.h>

#include <cwchar>
#include <cwctype>

// Splits a metric name into its parts without copying: kind and conversion point into the caller's
// text or at constants, so they last no longer than that text. The name may hold an address alone,
// kind and address, or unit, kind and address; without a unit, unitId keeps what the caller put
// there.
static const wchar_t MODBUS_DEBUG_TAG[] = L"dc.modbus";
static constexpr unsigned long MAX_UNIT_ID = 255;
static constexpr long long MAX_REGISTER_ADDRESS = 65535;

// Digits only, as many as stand before end.
static bool ParseUnitId(const wchar_t *text, const wchar_t *end, uint16_t *unitId)
{
   if (text == end)
      return false;
   unsigned long value = 0;
   for (const wchar_t *p = text; p < end; p++)
   {
      if (!iswdigit(*p))
         return false;
      value = value * 10 + (*p - L'0');
      // Tested at each digit, so value stays at 255 or less before the next multiplication and a
      // long number cannot overflow.
      if (value > MAX_UNIT_ID)
         return false;
   }
   *unitId = static_cast<uint16_t>(value);
   return true;
}

// Names are not trimmed: a blank before the number makes it invalid.
static bool ParseRegisterAddress(const wchar_t *text, uint32_t *address, const wchar_t **conversion)
{
   // wcstoll would skip leading blanks by itself.
   if (iswspace(*text))
      return false;
   wchar_t *end;
   // Base 0 takes "0x10" as 16 and "010" as 8.
   long long value = wcstoll(text, &end, 0);
   if ((value < 0) || (value > MAX_REGISTER_ADDRESS) || ((*end != 0) && (*end != L'|')))
      return false;
   *address = static_cast<uint32_t>(value);
   *conversion = (*end == L'|') ? end + 1 : L"";
   return true;
}

bool ParseModbusMetric(const wchar_t *metric, uint16_t *unitId, const wchar_t **kind, uint32_t *address, const wchar_t **conversion)
{
   *kind = L"hold:";
   const wchar_t *addressText = metric;
   const wchar_t *colon = wcschr(metric, L':');
   if (colon != nullptr)
   {
      const wchar_t *secondColon = wcschr(colon + 1, L':');
      if (secondColon != nullptr)
      {
         if (!ParseUnitId(metric, colon, unitId))
         {
            ovlog_debug_tag(MODBUS_DEBUG_TAG, 7, L"ParseModbusMetric(%ls): invalid unit ID", metric);
            return false;
         }
         *kind = colon + 1;
         addressText = secondColon + 1;
      }
      else
      {
         *kind = metric;
         addressText = colon + 1;
      }
   }
   if (!ParseRegisterAddress(addressText, address, conversion))
   {
      ovlog_debug_tag(MODBUS_DEBUG_TAG, 7, L"ParseModbusMetric(%ls): invalid register address", metric);
      return false;
   }
   return true;
}
