// The registry of geo areas and their stored form. A border is kept as
// "latitude/longitude" pairs joined by ";"; a pair that is not two whole
// numbers is passed over, so one damaged point does not lose the area.
#include "ovcore-config-tools.h"
#include "ovcore-config-tools-geo-areas.h"
#include "ovcore-kernel-index.h"

#include <ovdb.h>

#include <cwchar>

static SharedPointerIndex<GeoArea> s_geoAreas;

// The whole text must be the number; an empty half reads as 0.
static bool ParseCoordinate(const wchar_t *text, double *value)
{
   wchar_t *end;
   *value = wcstod(text, &end);
   return *end == 0;
}

static void ParseBorder(wchar_t *text, ObjectArray<GeoLocation> *border)
{
   wchar_t *state;
   for (wchar_t *item = wcstok(text, L";", &state); item != nullptr; item = wcstok(nullptr, L";", &state))
   {
      wchar_t *separator = wcschr(item, L'/');
      if (separator == nullptr)
         continue;
      *separator = 0;
      double latitude, longitude;
      if (ParseCoordinate(item, &latitude) && ParseCoordinate(separator + 1, &longitude))
         border->add(new GeoLocation(GL_MANUAL, latitude, longitude, 0, 0));
   }
}

GeoArea::GeoArea(db_result_t *result, int row) : m_id(DBGetFieldUInt32(result, row, 0))
{
   DBGetField(result, row, 1, m_name, MAX_GEO_AREA_NAME);
   wchar_t *configuration = DBGetField(result, row, 3, nullptr, 0);
   if (configuration != nullptr)
   {
      ParseBorder(configuration, &m_border);
      MemFree(configuration);
   }
}

void LoadGeoAreas()
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_result_t *result = DBSelect(hdb, L"SELECT id,name,comments,configuration FROM geo_areas");
   if (result != nullptr)
   {
      int count = DBGetNumRows(result);
      for (int row = 0; row < count; row++)
      {
         auto area = std::make_shared<GeoArea>(result, row);
         s_geoAreas.put(area->getId(), area);
      }
      DBFreeResult(result);
   }
   DBConnectionPoolReleaseConnection(hdb);
}

std::shared_ptr<GeoArea> GetGeoArea(uint32_t id)
{
   return s_geoAreas.get(id);
}
