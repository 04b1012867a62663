// The statistics of an item's history that its AI anomaly profile is built
// from: sample standard deviations, linearly interpolated percentiles, the
// rate of change per minute, and per-hour and per-weekday levels.
#include "anomaly-profile-statistics.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
// Indexed by tm_wday, where Sunday is 0, so the order must stay as it is.
const char *const WEEKDAY_NAMES[] = {"sunday", "monday", "tuesday", "wednesday", "thursday", "friday", "saturday"};

// Keeps running sums instead of the values, so one pass over the samples can feed the overall,
// hourly and weekday figures together.
struct Moments
{
   int count = 0;
   double sum = 0;
   double sumOfSquares = 0;

   void add(double v)
   {
      count++;
      sum += v;
      sumOfSquares += v * v;
   }
   double mean() const { return (count > 0) ? sum / count : 0; }
   // The sample deviation; 0 for fewer than two values or no spread.
   double stddev() const
   {
      if (count < 2)
         return 0;
      // For 2, 4 and 6 the sum is 12 and the sum of squares 56: (56 - 144 / 3) / 2 = 4, a
      // deviation of 2.
      double variance = (sumOfSquares - sum * sum / count) / (count - 1);
      // With nearly equal values rounding can push the variance slightly below zero, and the
      // square root would then be NaN.
      return (variance > 0) ? std::sqrt(variance) : 0;
   }
};

// Needs a non-empty vector in ascending order, as size() - 1 would wrap on an empty one. For 10,
// 20, 30, 40, 50 and p = 0.95 the position is 3.8, so the result lies 0.8 of the way from 40 to
// 50, at 48.
double Percentile(const std::vector<double> &sorted, double p)
{
   double position = p * static_cast<double>(sorted.size() - 1);
   size_t lo = static_cast<size_t>(std::floor(position));
   size_t hi = std::min(static_cast<size_t>(std::ceil(position)), sorted.size() - 1);
   return sorted[lo] + (sorted[hi] - sorted[lo]) * (position - static_cast<double>(lo));
}

json_t *OverallStatistics(const std::vector<ProfileSample> &samples, const Moments &overall)
{
   // Sorts a copy, because RateOfChange still needs the samples in time order.
   std::vector<double> sorted;
   sorted.reserve(samples.size());
   for (const ProfileSample &s : samples)
      sorted.push_back(s.value);
   std::sort(sorted.begin(), sorted.end());
   json_t *object = json_object();
   json_object_set_new(object, "min", json_real(sorted.front()));
   json_object_set_new(object, "max", json_real(sorted.back()));
   json_object_set_new(object, "mean", json_real(overall.mean()));
   json_object_set_new(object, "stddev", json_real(overall.stddev()));
   const std::array<std::pair<const char *, double>, 5> percentiles = {
      {{"p1", 0.01}, {"p5", 0.05}, {"p50", 0.5}, {"p95", 0.95}, {"p99", 0.99}}};
   for (const auto &p : percentiles)
      json_object_set_new(object, p.first, json_real(Percentile(sorted, p.second)));
   return object;
}

// Expects samples in time order. Rises and falls count alike: from 10 to 25 within 30 seconds is a
// rate of 30 per minute. The mean gives each pair the same weight, whatever the time between them.
json_t *RateOfChange(const std::vector<ProfileSample> &samples)
{
   double maxRate = 0;
   double sumOfRates = 0;
   int rates = 0;
   for (size_t i = 1; i < samples.size(); i++)
   {
      const ProfileSample &previous = samples[i - 1];
      double minutes = static_cast<double>(samples[i].timestamp - previous.timestamp) / 60;
      // Pairs without a positive gap are left out, which also prevents a division by zero.
      if ((previous.timestamp <= 0) || (minutes <= 0))
         continue;
      double rate = std::fabs(samples[i].value - previous.value) / minutes;
      maxRate = std::max(maxRate, rate);
      sumOfRates += rate;
      rates++;
   }
   json_t *object = json_object();
   json_object_set_new(object, "maxRatePerMinute", json_real(maxRate));
   json_object_set_new(object, "meanRatePerMinute", json_real((rates > 0) ? sumOfRates / rates : 0));
   return object;
}
} // namespace

// Needs at least one sample, since the minimum and maximum are read from the ends of the sorted
// values. The start and end are only reported, not used to filter. The caller owns the returned
// object.
json_t *ComputeAnomalyProfileStatistics(const std::vector<ProfileSample> &samples, time_t start, time_t end)
{
   Moments overall;
   std::array<Moments, 24> hours;
   std::array<Moments, 7> weekdays;
   for (const ProfileSample &s : samples)
   {
      overall.add(s.value);
      struct tm local;
      // Hours and weekdays follow the server's local time zone.
      localtime_r(&s.timestamp, &local);
      hours[local.tm_hour].add(s.value);
      weekdays[local.tm_wday].add(s.value);
   }

   json_t *statistics = json_object();
   json_object_set_new(statistics, "dataRange",
                       json_pack("{s:I,s:I,s:i}", "start", static_cast<json_int_t>(start), "end", static_cast<json_int_t>(end), "dataPoints",
                                 static_cast<int>(samples.size())));
   json_object_set_new(statistics, "overall", OverallStatistics(samples, overall));
   json_object_set_new(statistics, "rateOfChange", RateOfChange(samples));

   json_t *baselines = json_array();
   // All 24 hours are written. One without samples has mean and deviation 0, and only its count of
   // 0 tells it from an hour of real zeros.
   for (int hour = 0; hour < 24; hour++)
      json_array_append_new(baselines, json_pack("{s:i,s:f,s:f,s:i}", "hour", hour, "mean", hours[hour].mean(), "stddev",
                                                 hours[hour].stddev(), "count", hours[hour].count));
   json_object_set_new(statistics, "hourlyBaselines", baselines);

   json_t *factors = json_object();
   double mean = overall.mean();
   for (int day = 0; day < 7; day++)
   {
      // The day's mean relative to the overall mean: 50 on Mondays against 40 overall gives 1.25.
      // A day without samples, or an overall mean of zero or less, gets the neutral factor 1.
      double factor = ((mean > 0) && (weekdays[day].count > 0)) ? weekdays[day].mean() / mean : 1;
      json_object_set_new(factors, WEEKDAY_NAMES[day], json_real(factor));
   }
   json_object_set_new(statistics, "weekdayFactors", factors);
   return statistics;
}
