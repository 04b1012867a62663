// The median of a case's runs, as the summaries print it.
#pragma once

#include <algorithm>
#include <vector>

inline double Median(std::vector<double> values)
{
   if (values.empty())
      return 0;
   std::sort(values.begin(), values.end());
   size_t n = values.size();
   return (n % 2 == 1) ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}
