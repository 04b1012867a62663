// A circuit: the network interfaces of one end-to-end link or leased line,
// grouped so that data is collected and status shown for the link as a
// whole. The interfaces are its children and stay children of their nodes.
//
// So far only its name and the items an owner holds; nothing of its own is
// stored and the tree load does not bring it back yet.
//
// Thread-safety: as DataCollectionTarget.
#pragma once

#include "ovcore-datacoll-target.h"

class Circuit : public DataCollectionTarget
{
 public:
   explicit Circuit(const wchar_t *name);

   int getObjectClass() const override { return OBJECT_CIRCUIT; }
   // Through the prototype's source node, or the object itself.
   StringMap *getInstanceList(DCObject *prototype) override { return getInstanceListFromSourceNodeOrSelf(prototype); }
};
