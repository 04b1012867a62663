// The statistics an AI anomaly profile starts from: the overall spread,
// percentiles, rate of change, hourly baselines and weekday factors of an
// item's values, hours and weekdays in the server's local time.
//
// Thread-safety: a pure function of its arguments.
#pragma once

#include <jansson.h>

#include <cstdint>
#include <ctime>
#include <vector>

struct ProfileSample
{
   time_t timestamp; // seconds since 1970
   double value;
};

// A new JSON object with "dataRange" (start, end, the number of samples),
// "overall", "rateOfChange", "hourlyBaselines" and "weekdayFactors", in that
// order; samples in time order, at least two of them.
json_t *ComputeAnomalyProfileStatistics(const std::vector<ProfileSample> &samples, time_t start, time_t end);
