// One stored value of an item with its anomaly score, as the anomaly
// detector returns it and the script class "ScoredDciValue" shows it.
#pragma once

#include <cstdint>

struct ScoredDciValue
{
   int64_t timestamp; // milliseconds since 1970
   double value;
   double score;
};
