// The placement check's question to a rack: whether an extent of units fits
// it, by its height and the way it numbers its units.
#include "ovcore-business-rack.h"
#include "ovcore-business-rack-extent-check.h"
#include "ovcore-classes-physical-placement.h"

static bool RackTakesExtent(const NetObj &rack, int position, int height)
{
   const Rack &r = static_cast<const Rack &>(rack);
   return IsValidRackExtent(position, height, r.getHeight(), r.isTopBottomNumbering());
}

void InstallRackExtentCheck()
{
   SetRackExtentCheck(RackTakesExtent);
}
