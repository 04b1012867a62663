// A target's reported position, kept with its history and watched against
// the target's geo areas: one event when it breaks the control mode's rule,
// none while the breach lasts, and the rule re-armed once it is kept again.
#include "ovcore-datacoll-target.h"
#include "ovcore-events-builder.h"
#include "ovcore-config-tools-geo-areas.h"

#include <ovlog.h>

// Takes one reported position at a time: a stale report is dropped, a change of place may be
// announced, the position is stored, and then at most one of two area checks runs, chosen by the
// control mode. Both checks look areas up through FindAreaHolding and share the flag
// m_geoLocationRestrictionsViolated, which turns a series of reports into one event per breach.
// The checks compare no timestamps themselves and rely on updateGeoLocation having filtered out
// older reports.
static const wchar_t GEOLOCATION_TAG[] = L"geolocation";

// The object flag of targets that announce each change of position.
static constexpr uint32_t OF_REPORT_LOCATION_CHANGES = 0x00000008;

// Hands back the builder it was given, so that callers can chain parameters of their own; posting
// the event is left to them.
static EventBuilder &NewPositionParameters(EventBuilder &event, const GeoLocation &location)
{
   return event.param(L"newLatitude", String::toString(location.getLatitude()).cstr())
       .param(L"newLongitude", String::toString(location.getLongitude()).cstr())
       .param(L"newLatitudeAsString", location.getLatitudeAsString())
       .param(L"newLongitudeAsString", location.getLongitudeAsString());
}

// The first existing listed area that holds the position; null when none.
static std::shared_ptr<GeoArea> FindAreaHolding(const IntegerArray<uint32_t> &areaIds, const GeoLocation &location)
{
   // List order decides: where areas overlap, the one listed first is returned. An id without an
   // existing area is passed over, and an empty list gives null.
   for (int i = 0; i < areaIds.size(); i++)
   {
      std::shared_ptr<GeoArea> area = GetGeoArea(areaIds.get(i));
      if (area != nullptr && location.isWithinArea(area->getBorder()))
         return area;
   }
   return nullptr;
}

void DataCollectionTarget::updateGeoLocation(const GeoLocation &location)
{
   GeoLocation current = getGeoLocation();
   // An equal timestamp is dropped as well: with 1000 stored, reports stamped 999 and 1000 end
   // here and 1001 goes on. A dropped report leaves the breach flag as it was.
   if (location.getTimestamp() <= current.getTimestamp())
   {
      ovlog_debug_tag(GEOLOCATION_TAG, 4, L"Location update for device %ls [%u] ignored because it is older than last known location", name, id);
      return;
   }

   // Only the position counts: a report always carries a newer timestamp.
   bool moved = (location.getLatitude() != current.getLatitude()) || (location.getLongitude() != current.getLongitude());
   // Both positions must be valid, so a target that had no valid position before gets its first
   // one without a change event.
   if ((m_flags & OF_REPORT_LOCATION_CHANGES) && current.isValid() && location.isValid() && moved)
   {
      EventBuilder event(SYS_GEOLOCATION_CHANGED, id);
      NewPositionParameters(event, location)
          .param(L"previousLatitude", String::toString(current.getLatitude()).cstr())
          .param(L"previousLongitude", String::toString(current.getLongitude()).cstr())
          .param(L"previousLatitudeAsString", current.getLatitudeAsString())
          .param(L"previoudLongitudeAsString", current.getLongitudeAsString())
          .post();
   }

   setGeoLocation(location);
   ovlog_debug_tag(GEOLOCATION_TAG, 4, L"Location for device %ls [%u] set to %ls %ls)", name, id, location.getLatitudeAsString(),
                   location.getLongitudeAsString());

   // Under a different mode neither check runs and the breach flag keeps its value.
   if (m_geoLocationControlMode == GEOLOCATION_RESTRICTED_AREAS)
      checkRestrictedAreas(location);
   else if (m_geoLocationControlMode == GEOLOCATION_ALLOWED_AREAS)
      checkAllowedAreas(location);
}

void DataCollectionTarget::checkRestrictedAreas(const GeoLocation &location)
{
   std::shared_ptr<GeoArea> area = FindAreaHolding(m_geoAreas, location);
   if (area != nullptr)
   {
      // Moving straight from one restricted area into another counts as the same breach, so the
      // event names the area found when the breach began.
      if (m_geoLocationRestrictionsViolated)
         return;
      ovlog_debug_tag(GEOLOCATION_TAG, 4, L"Device %ls [%u] is within restricted area %ls [%u] (current coordinates %ls %ls)", name, id,
                      area->getName(), area->getId(), location.getLatitudeAsString(), location.getLongitudeAsString());
      EventBuilder event(SYS_GEOLOCATION_INSIDE_RESTRICTED_AREA, id);
      NewPositionParameters(event, location).param(L"areaName", area->getName()).param(L"areaId", area->getId()).post();
      m_geoLocationRestrictionsViolated = true;
   }
   else if (m_geoLocationRestrictionsViolated)
   {
      ovlog_debug_tag(GEOLOCATION_TAG, 4, L"Device %ls [%u] is outside restricted area (current coordinates %ls %ls)", name, id,
                      location.getLatitudeAsString(), location.getLongitudeAsString());
      m_geoLocationRestrictionsViolated = false;
   }
}

void DataCollectionTarget::checkAllowedAreas(const GeoLocation &location)
{
   // With an empty list no area can hold the position, so in this mode every position then counts
   // as a breach, while checkRestrictedAreas would find none.
   if (FindAreaHolding(m_geoAreas, location) != nullptr)
   {
      if (!m_geoLocationRestrictionsViolated)
         return;
      ovlog_debug_tag(GEOLOCATION_TAG, 4, L"Device %ls [%u] is inside allowed area (current coordinates %ls %ls)", name, id,
                      location.getLatitudeAsString(), location.getLongitudeAsString());
      m_geoLocationRestrictionsViolated = false;
   }
   else if (!m_geoLocationRestrictionsViolated)
   {
      ovlog_debug_tag(GEOLOCATION_TAG, 4, L"Device %ls [%u] is outside allowed area (current coordinates %ls %ls)", name, id,
                      location.getLatitudeAsString(), location.getLongitudeAsString());
      EventBuilder event(SYS_GEOLOCATION_OUTSIDE_ALLOWED_AREA, id);
      NewPositionParameters(event, location).post();
      m_geoLocationRestrictionsViolated = true;
   }
}
