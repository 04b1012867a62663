// Geo areas: named polygons on the earth's surface that data collection
// targets are kept inside or outside of. Loaded from table geo_areas at
// activation; until their editing is built nothing changes them afterwards.
//
// Thread-safety: any thread; an area handed out stays valid while held.
#pragma once

#include <ovarray.h>
#include <ovgeolocation.h>

#include <cstdint>
#include <memory>

struct db_result_t;

#define MAX_GEO_AREA_NAME 128

class GeoArea
{
 public:
   // From a row of "SELECT id,name,comments,configuration FROM geo_areas".
   GeoArea(db_result_t *result, int row);

   uint32_t getId() const { return m_id; }
   const wchar_t *getName() const { return m_name; }
   const ObjectArray<GeoLocation> &getBorder() const { return m_border; }

 private:
   uint32_t m_id;
   wchar_t m_name[MAX_GEO_AREA_NAME];
   ObjectArray<GeoLocation> m_border{64, 64, Ownership::True};
};

// Null when no area has that identifier.
std::shared_ptr<GeoArea> GetGeoArea(uint32_t id);
