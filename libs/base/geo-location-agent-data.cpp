// A location from the GPS reading an agent reports as comma-separated fields.
#include "ovgeolocation.h"

#include <cwchar>

GeoLocation GeoLocation::parseAgentData(const wchar_t *data)
{
   int quality, fixMode, accuracy;
   double latitude, longitude, elevation, speed, direction, dilution;
   long long timestamp = 0;
   int fields = swscanf(data, L"%d,%d,%lf,%lf,%d,%lf,%lf,%lf,%lf,%lld", &quality, &fixMode, &latitude, &longitude, &accuracy, &elevation,
                        &speed, &direction, &dilution, &timestamp);
   if (fields < 5)
      return GeoLocation();
   return GeoLocation(GL_GPS, latitude, longitude, accuracy, static_cast<time_t>(timestamp));
}
