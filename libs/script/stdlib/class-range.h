// Native data of a "Range" object, made by the range constructor and owned
// by the object.
#pragma once

#include <cstdint>

struct OVSL_RangeData
{
   bool isInteger;
   // Integer range: elements start, start + step, ... before end.
   int64_t start;
   int64_t end;
   int64_t step;
   // Real range: elements realStart, realStart + realStep, ... until they
   // come within epsilon of realEnd, so accumulated rounding cannot add one.
   double realStart;
   double realEnd;
   double realStep;
   double epsilon;
};
