// The receiver's port and line settings from the "/GPS/Device" text, and
// the location that the navigation state gives.
#include "gps.h"

#include <ovserial.h>

#include <cmath>
#include <cwchar>
#include <cwctype>
#include <vector>

namespace
{
std::vector<std::wstring> SplitFields(const wchar_t *text)
{
   std::vector<std::wstring> fields;
   std::wstring current;
   for (const wchar_t *p = text; *p != 0; p++)
   {
      if (*p == L',')
      {
         fields.push_back(current);
         current.clear();
      }
      else
      {
         current += *p;
      }
   }
   fields.push_back(current);
   return fields;
}

int DecimalField(const std::vector<std::wstring> &fields, size_t index)
{
   return (index < fields.size()) ? static_cast<int>(wcstol(fields[index].c_str(), nullptr, 10)) : 0;
}
} // namespace

SerialLineSettings ParseSerialSettings(const wchar_t *device)
{
   std::vector<std::wstring> fields = SplitFields(device);
   SerialLineSettings settings{ fields[0].empty() ? L"/dev/ttyS0" : fields[0], 4800, 8, SERIAL_PARITY_NONE, SERIAL_ONE_STOP_BIT };
   int speed = DecimalField(fields, 1);
   if (speed == 0)
      return settings;
   settings.speed = speed;
   int dataBits = DecimalField(fields, 2);
   if (dataBits < 5 || dataBits > 8)
      return settings;
   settings.dataBits = dataBits;
   if (fields.size() < 4)
      return settings;
   wchar_t parity = fields[3].empty() ? 0 : static_cast<wchar_t>(towlower(fields[3][0]));
   settings.parity = (parity == L'e') ? SERIAL_PARITY_EVEN : (parity == L'o') ? SERIAL_PARITY_ODD : SERIAL_PARITY_NONE;
   if (fields.size() >= 5 && fields[4] == L"2")
      settings.stopBits = SERIAL_TWO_STOP_BITS;
   return settings;
}

double NmeaToDegrees(double value)
{
   double magnitude = std::fabs(value);
   double degrees = std::floor(magnitude / 100);
   double result = degrees + (magnitude - 100 * degrees) / 60;
   return (value < 0) ? -result : result;
}

GeoLocation LocationFromNavigation(const NmeaInfo &info, int uere, time_t timestamp)
{
   return GeoLocation(GL_GPS, NmeaToDegrees(info.latitude), NmeaToDegrees(info.longitude), static_cast<int32_t>(uere * info.hdop), timestamp);
}
