// Quality data of one collected sample beside its value. The value
// processing of items fills it in; the database writers store it.
#pragma once

#include <cstdint>

// Quality code of a sample that carries no value.
#define SAMPLE_QUALITY_NO_VALUE 4

struct SampleAttributes
{
   uint16_t quality = 0;
   bool hasBounds = false;
   double lowerBound = 0;
   double upperBound = 0;
   double completeness = 1.0;
   uint32_t methodId = 0;

   // Default attributes are never stored.
   bool isDefault() const { return quality == 0 && !hasBounds && completeness == 1.0 && methodId == 0; }
};
