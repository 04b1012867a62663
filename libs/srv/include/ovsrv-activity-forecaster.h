// Forecast of one day's activity total from a history of daily totals: a
// weighted mean, times a factor for the day of the week and a factor for the
// day of the month. Both factors are learned with exponential forgetting and
// shrunk towards 1 by a prior weight, so a few unusual days move them little.
// The forecaster also tells when a remaining capacity will be used up.
//
// Day arithmetic is in local time; a time counts for the local date of the
// time plus 12 hours, so a total stamped late in the evening or just after
// midnight lands on the day it belongs to.
//
// Not thread-safe: the owner learns, then reads; learning replaces all that
// was learned before.
#pragma once

#include "ovarray.h"
#include "ovsrv-holiday-calendar.h"

#include <cstdint>

struct DailyActivitySample
{
   int64_t timestamp; // seconds since 1970
   double value;      // the day's total; negative values are ignored
};

struct DailyActivityForecasterConfig
{
   double weekdayHalfLife;  // days; also weighs the mean
   double monthDayHalfLife; // days
   double weekdayPriorWeight;
   double monthDayPriorWeight;
   int32_t minSamplesForPrediction;
   int32_t minSamplesForLearning;
   int32_t horizonDays; // today included
};

// A caller's own multiplier for each daily forecast (planned outages,
// known campaigns). Negative factors count as 0.
class ForecastAdjustment
{
public:
   virtual ~ForecastAdjustment() = default;
   // The factor for the day that starts at the given time.
   virtual double getFactor(int64_t time) const = 0;
};

class DailyActivityForecaster
{
   DailyActivityForecasterConfig m_config;
   double m_mean;
   double m_weekdayFactors[7];   // index 0 = Sunday
   double m_monthDayFactors[31]; // index 0 = day 1
   double m_weekdayWeights[7];
   double m_monthDayWeights[31];
   int32_t m_sampleCount;
   bool m_trained;
   int64_t m_learnTime;

   void learnWeekdayFactors(const double *sums);
   void learnMonthDayFactors(const double *sums, double monthDayMean);

public:
   explicit DailyActivityForecaster(const DailyActivityForecasterConfig &config);

   void reset();
   void learn(const StructArray<DailyActivitySample> &samples, int64_t now);

   // The expected total of the day that contains dayTime.
   double dailyForecast(int64_t dayTime, const HolidayCalendar &calendar, const ForecastAdjustment *adjustment) const;
   // The time at which the forecast activity from now on adds up to
   // remaining, or 0 when that is not within the horizon or the forecaster
   // knows too little.
   int64_t predictThresholdCrossing(double remaining, int64_t now, const HolidayCalendar &calendar,
                                    const ForecastAdjustment *adjustment) const;

   double getMean() const { return m_mean; }
   double getWeekdayFactor(int day) const { return m_weekdayFactors[day]; }
   double getMonthDayFactor(int day) const { return m_monthDayFactors[day - 1]; }
   int32_t getSampleCount() const { return m_sampleCount; }
   bool isTrained() const { return m_trained; }
   int64_t getLearnTime() const { return m_learnTime; }
};
