// The working copy a map update changes outside the map's lock: the
// content, the deleted-object list and the next identifiers as they were
// taken, and what the counting sets must gain and lose once the copy is
// installed. Poller lines wait with it, so that an update computed again
// reports its changes once, and name objects outside the lock.
#pragma once

#include "ovcore-classes-networkmap.h"
#include "ovcore-topology-networkmap-content.h"

#include <cstdint>
#include <vector>

struct MapPollerLine
{
   // Takes the names of object1 and object2, "unknown" for an unknown one.
   const wchar_t *format;
   uint32_t object1;
   uint32_t object2;
};

struct MapContentWork
{
   // The copy, or the map's own content while it is merged under the lock.
   NetworkMapContent *content = nullptr;
   NetworkMapContent copy;
   std::vector<NetworkMapObjectLocation> deletedObjects;
   uint32_t nextElementId = 1;
   uint32_t nextLinkId = 1;
   uint64_t version = 0;
   bool updateNames = true;
   bool changed = false;
   std::vector<uint32_t> countedObjects;
   std::vector<uint32_t> uncountedObjects;
   std::vector<NetworkMapLink> countedLinks;
   std::vector<NetworkMapLink> uncountedLinks;
   std::vector<MapPollerLine> lines;
};

// Called, when set, on the poll's thread once an update's comparison or a
// styling pass is computed and before it is installed, without the map's
// lock: tests make a client's changes there, inside the window.
extern void (*g_beforeMapUpdateInstall)(NetworkMap *map);
