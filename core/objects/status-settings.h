// The thirteen status settings of an object as clients read and change
// them together: how the status is calculated and how it is passed up.
#pragma once

#include <cstdint>

struct StatusSettings
{
   int32_t calcAlg;
   int32_t propAlg;
   int32_t fixedStatus;
   int32_t shift;
   int32_t translation[4];
   int32_t singleThreshold;
   int32_t thresholds[4];
};
