// Which global index holds the objects of a class.
//
// Thread-safety: pure functions.
#pragma once

#include "ovcore-objects-index.h"

// The index by object ID that holds the live objects of the class and of no
// other (business services and their prototypes share one); null for a
// class that lives only in the index of every object. Zones have none: they
// are indexed by UIN.
ObjectIndex *IdIndexOfClass(int objectClass);
// The index that lookups restricted to a class search: the index by UIN for
// zones; the index of every object for -1, for codes that name no class and
// for conditions, network maps and chassis; else the class's own index.
ObjectIndex &ObjectIndexOfClass(int objectClass);
