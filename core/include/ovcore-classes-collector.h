// A collector: a container that collects data itself, holding data
// collection items of its own besides its members.
//
// So far only its name and the items an owner holds; nothing of its own is
// stored and the tree load does not bring it back yet.
//
// Thread-safety: as DataCollectionTarget.
#pragma once

#include "ovcore-classes-autobind.h"
#include "ovcore-datacoll-target.h"

class Collector : public DataCollectionTarget, public AutoBindTarget
{
 public:
   explicit Collector(const wchar_t *name);

   int getObjectClass() const override { return OBJECT_COLLECTOR; }
   // Through the prototype's source node, or the object itself.
   StringMap *getInstanceList(DCObject *prototype) override { return getInstanceListFromSourceNodeOrSelf(prototype); }
   bool isContainerObject() const override { return true; }
};
