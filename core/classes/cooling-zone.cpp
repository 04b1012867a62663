#include "ovcore-classes-coolingzone.h"

#include <ovjson.h>
#include <ovtext.h>

static const char *const s_zoneTypeNames[] = {"PLANT", "ZONE", "OTHER"};

CoolingZone::CoolingZone(const wchar_t *zoneName, json_t *request)
    : DataCollectionTarget(zoneName, 0), AutoBindTarget(this),
      m_zoneType(static_cast<CoolingZoneType>(json_enum_or(json_object_get(request, "zoneType"), s_zoneTypeNames, 3, COOLING_ZONE_OTHER))),
      m_ratedCapacity(static_cast<int32_t>(json_object_get_integer_or(request, "ratedCapacity", 0)))
{
}
