// Region and district of object properties, which major 39 adds at its
// level 14 and major 40 repeats for databases that lack that level.
#include "shared-routines.h"
#include "step-helpers.h"

bool AddObjectRegionAndDistrict()
{
   return RunStepBatch(L"ALTER TABLE object_properties ADD region varchar(63)\nALTER TABLE object_properties ADD district varchar(63)\n");
}
