// Geographic location values and the text forms of their coordinates.
#include "ovgeolocation.h"
#include <cmath>

static bool WithinRange(double value, double limit)
{
   return std::isfinite(value) && (value >= -limit) && (value <= limit);
}

// Whole milliseconds of arc keep the seconds from rounding up to 60.
static void FormatCoordinate(double value, double limit, wchar_t positive, wchar_t negative, wchar_t *buffer)
{
   if (!WithinRange(value, limit))
   {
      swprintf(buffer, GEOLOCATION_TEXT_SIZE, L"%g", value);
      return;
   }
   long long arcMs = std::llround(std::fabs(value) * 3600000.0);
   swprintf(buffer, GEOLOCATION_TEXT_SIZE, L"%lc %lld\u00B0 %lld' %lld.%03lld\"", (value < 0) ? negative : positive, arcMs / 3600000,
            (arcMs / 60000) % 60, (arcMs / 1000) % 60, arcMs % 1000);
}

GeoLocation::GeoLocation() : GeoLocation(GL_UNSET, 0, 0) {}

GeoLocation::GeoLocation(int32_t type, double latitude, double longitude, int32_t accuracy, time_t timestamp)
    : m_type(type), m_latitude(latitude), m_longitude(longitude), m_accuracy(accuracy), m_timestamp(timestamp)
{
   FormatCoordinate(latitude, 90, L'N', L'S', m_latitudeText);
   FormatCoordinate(longitude, 180, L'E', L'W', m_longitudeText);
   m_isValid = (type != GL_UNSET) && WithinRange(latitude, 90) && WithinRange(longitude, 180);
}
