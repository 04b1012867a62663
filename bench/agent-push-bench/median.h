// The middle of a run's repetitions, the figure the benchmark reports.
#pragma once

#include <algorithm>
#include <vector>

inline double Median(std::vector<double> values)
{
   std::sort(values.begin(), values.end());
   size_t n = values.size();
   return (n % 2 == 1) ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}
