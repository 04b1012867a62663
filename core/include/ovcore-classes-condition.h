// A condition object: turns the current values of several data collection
// items into one state, active or inactive, by a script run at an interval.
//
// So far only what creation gives it: the name (set afterwards) and the
// hidden flag; it has no inputs or script yet, nothing of its own is stored
// and the tree load does not bring it back yet.
//
// Thread-safety: as NetObj.
#pragma once

#include "ovcore-netobj.h"

class ConditionObject : public NetObj
{
 public:
   // A hidden condition stays out of clients' sight until it is published.
   explicit ConditionObject(bool hidden);

   int getObjectClass() const override { return OBJECT_CONDITION; }
};
