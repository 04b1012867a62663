// Point in polygon by the even-odd rule: a ray from the point towards
// growing longitude crosses the border an odd number of times exactly when
// the point is inside. Each edge counts over the half-open span of its
// latitudes, so a ray through a corner counts that corner once.
#include "ovgeolocation.h"

#include <ovarray.h>

static bool RayCrossesEdge(double latitude, double longitude, const GeoLocation &a, const GeoLocation &b)
{
   if ((a.getLatitude() > latitude) == (b.getLatitude() > latitude))
      return false;
   double crossing = a.getLongitude() + (latitude - a.getLatitude()) * (b.getLongitude() - a.getLongitude()) /
                                            (b.getLatitude() - a.getLatitude());
   return longitude < crossing;
}

bool GeoLocation::isWithinArea(const ObjectArray<GeoLocation> &border) const
{
   int count = border.size();
   if (count < 3)
      return false;
   bool inside = false;
   for (int i = 0, previous = count - 1; i < count; previous = i++)
   {
      if (RayCrossesEdge(m_latitude, m_longitude, *border.get(i), *border.get(previous)))
         inside = !inside;
   }
   return inside;
}
