// A facility: a site such as a data centre building, holding the nodes,
// racks, rooms, power domains and cooling zones that are in it.
//
// So far only what creation gives it: the settlement lag and the identifier
// at an outside provider, which the server keeps and shows but does not act
// on; nothing of its own is stored and the tree load does not bring it back
// yet.
//
// Thread-safety: as DataCollectionTarget; the fields are set once, at
// construction.
#pragma once

#include "ovcore-classes-autobind.h"
#include "ovcore-datacoll-target.h"

#include <ovstring.h>

#include <jansson.h>

// Longest provider identifier kept.
#define FACILITY_PROVIDER_ID_MAX_LENGTH 63

class Facility : public DataCollectionTarget, public AutoBindTarget
{
 public:
   // Reads "settlementLag" (default 5, never negative) and "providerId" of a
   // creation request.
   Facility(const wchar_t *name, json_t *request);

   int getObjectClass() const override { return OBJECT_FACILITY; }
   // Through the prototype's source node, or the object itself.
   StringMap *getInstanceList(DCObject *prototype) override { return getInstanceListFromSourceNodeOrSelf(prototype); }
   bool isContainerObject() const override { return true; }

 private:
   int32_t m_settlementLag;
   String m_providerId; // empty: none
};
