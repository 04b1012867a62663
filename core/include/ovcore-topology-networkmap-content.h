// What a network map draws: its elements in drawing order and its links.
// A copy clones every element, so copies share nothing.
//
// Thread-safety: none; the map guards its content with its mutex.
#pragma once

#include "ovcore-topology-networkmap-element.h"
#include "ovcore-topology-networkmap-link.h"

#include <memory>
#include <vector>

class NetworkMapContent
{
 public:
   NetworkMapContent() = default;
   NetworkMapContent(const NetworkMapContent &source);
   NetworkMapContent(NetworkMapContent &&) = default;
   NetworkMapContent &operator=(NetworkMapContent &&) = default;

   // The object of the first element with that identifier; 0 when that
   // element shows no object.
   uint32_t objectIdFromElementId(uint32_t elementId) const;
   // The first object element showing the object; 0 when there is none.
   uint32_t elementIdFromObjectId(uint32_t objectId) const;

   std::vector<std::unique_ptr<NetworkMapElement>> elements;
   std::vector<NetworkMapLink> links;
};
