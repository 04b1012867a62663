// The thresholds of an item in list order, as its JSON form names them.
#pragma once

#include "json-test-helpers.h"

#include <ovcore-datacoll-item.h>

#include <cstdint>
#include <vector>

struct ThresholdIdentity
{
   uint32_t id;
   uint32_t targetId;
};

// Reads the thresholds back through the item's JSON form. An item whose JSON has no "thresholds"
// array, or an empty one, gives an empty vector, and an id that is absent or not an integer comes
// back as 0.
inline std::vector<ThresholdIdentity> ItemThresholds(DCItem &item)
{
   // Owns the whole tree; the array and entries below are borrowed from it, so they need no
   // json_decref of their own.
   JsonPtr json(item.toJson(), json_decref);
   std::vector<ThresholdIdentity> thresholds;
   size_t i;
   json_t *threshold;
   json_array_foreach(json_object_get(json.get(), "thresholds"), i, threshold)
   {
      thresholds.push_back({static_cast<uint32_t>(json_integer_value(json_object_get(threshold, "id"))),
                            static_cast<uint32_t>(json_integer_value(json_object_get(threshold, "targetId")))});
   }
   return thresholds;
}

inline std::vector<uint32_t> ThresholdIds(DCItem &item)
{
   std::vector<uint32_t> ids;
   for (const ThresholdIdentity &threshold : ItemThresholds(item))
      ids.push_back(threshold.id);
   return ids;
}
