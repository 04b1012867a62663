// Geographic location values and the text forms of their coordinates.
#include "ovgeolocation.h"
#include <cmath>

static bool WithinRange(double value, double limit)
{
   // Both limits count as inside, so a latitude of exactly 90 passes; NaN and the infinities do
   // not.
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
   // The sign goes into the letter alone. For latitude -12.51 this gives 45036000, which splits
   // into S 12 degrees, 30 minutes and 36.000 seconds.
   long long arcMs = std::llround(std::fabs(value) * 3600000.0);
   swprintf(buffer, GEOLOCATION_TEXT_SIZE, L"%lc %lld\u00B0 %lld' %lld.%03lld\"", (value < 0) ? negative : positive, arcMs / 3600000,
            (arcMs / 60000) % 60, (arcMs / 1000) % 60, arcMs % 1000);
}

GeoLocation::GeoLocation() : GeoLocation(GL_UNSET, 0, 0) {}

GeoLocation::GeoLocation(int32_t type, double latitude, double longitude, int32_t accuracy, time_t timestamp)
    : m_type(type), m_latitude(latitude), m_longitude(longitude), m_accuracy(accuracy), m_timestamp(timestamp)
{
   // The texts are made even for an unset or out-of-range location, so having a text does not mean
   // that m_isValid is true.
   FormatCoordinate(latitude, 90, L'N', L'S', m_latitudeText);
   FormatCoordinate(longitude, 180, L'E', L'W', m_longitudeText);
   m_isValid = (type != GL_UNSET) && WithinRange(latitude, 90) && WithinRange(longitude, 180);
}

bool GeoLocation::equals(const GeoLocation &other) const
{
   // Coordinates are compared exactly; sameLocation is the test with a tolerance. The texts and
   // the validity flag follow from these five fields and need no comparison.
   return (m_type == other.m_type) && (m_latitude == other.m_latitude) && (m_longitude == other.m_longitude) &&
          (m_accuracy == other.m_accuracy) && (m_timestamp == other.m_timestamp);
}

static double Radians(double degrees)
{
   return degrees * M_PI / 180.0;
}

// Great-circle distance on a sphere of the Earth's mean radius.
static double DistanceInMetres(double latitude1, double longitude1, double latitude2, double longitude2)
{
   double dLatitude = Radians(latitude2 - latitude1);
   double dLongitude = Radians(longitude2 - longitude1);
   // Haversine formula. Squaring the sines makes the 180 degree meridian harmless: longitudes
   // 179.9 and -179.9 differ by 359.8 degrees here, yet give the same result as points 0.2 degrees
   // apart.
   double a = std::sin(dLatitude / 2) * std::sin(dLatitude / 2) +
              std::cos(Radians(latitude1)) * std::cos(Radians(latitude2)) * std::sin(dLongitude / 2) * std::sin(dLongitude / 2);
   return 2 * 6371000.0 * std::atan2(std::sqrt(a), std::sqrt(1 - a));
}

bool GeoLocation::sameLocation(double latitude, double longitude, int32_t accuracy) const
{
   // The less accurate of the two readings sets the radius: accuracies of 10 and 50 allow 50
   // metres.
   double tolerance = (accuracy > m_accuracy) ? accuracy : m_accuracy;
   return DistanceInMetres(m_latitude, m_longitude, latitude, longitude) <= tolerance;
}
