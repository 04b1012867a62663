// A cooling zone: one cooling area or plant inside a facility, holding the
// nodes, racks and sensors it cools.
//
// So far only what creation gives it: the kind of area and its rated
// capacity, which the server keeps and shows but does not act on; nothing
// of its own is stored and the tree load does not bring it back yet.
//
// Thread-safety: as DataCollectionTarget; the fields are set once, at
// construction.
#pragma once

#include "ovcore-classes-autobind.h"
#include "ovcore-datacoll-target.h"

#include <jansson.h>

enum CoolingZoneType
{
   COOLING_ZONE_PLANT = 0,
   COOLING_ZONE_ZONE = 1,
   COOLING_ZONE_OTHER = 2
};

class CoolingZone : public DataCollectionTarget, public AutoBindTarget
{
 public:
   // Reads "zoneType" (a code or the name "PLANT", "ZONE" or "OTHER";
   // anything else is OTHER) and "ratedCapacity" of a creation request.
   CoolingZone(const wchar_t *name, json_t *request);

   int getObjectClass() const override { return OBJECT_COOLINGZONE; }
   // Through the prototype's source node, or the object itself.
   StringMap *getInstanceList(DCObject *prototype) override { return getInstanceListFromSourceNodeOrSelf(prototype); }
   bool isContainerObject() const override { return true; }

 private:
   CoolingZoneType m_zoneType;
   int32_t m_ratedCapacity;
};
