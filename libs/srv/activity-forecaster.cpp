// The daily activity forecaster: day-of-week and day-of-month factors learned with forgetting and
// shrunk towards 1, the forecast of a day, and when a remaining capacity will be used up.
#include "ovsrv-activity-forecaster.h"

#include <algorithm>
#include <cmath>
#include <ctime>

// A time counts for the local date half a day later, so that totals stamped
// around midnight land on the day they sum up.
static const int64_t DAY_SHIFT = 43200;

static struct tm LocalDateOf(int64_t time)
{
   time_t shifted = static_cast<time_t>(time + DAY_SHIFT);
   struct tm date;
   localtime_r(&shifted, &date);
   return date;
}

// Local midnight of the date of time, plus the given number of days; the
// system decides about daylight saving.
static int64_t LocalMidnight(int64_t time, int daysAhead)
{
   time_t t = static_cast<time_t>(time);
   struct tm date;
   localtime_r(&t, &date);
   date.tm_sec = 0;
   date.tm_min = 0;
   date.tm_hour = 0;
   date.tm_mday += daysAhead;
   date.tm_isdst = -1;
   return static_cast<int64_t>(mktime(&date));
}

DailyActivityForecaster::DailyActivityForecaster(const DailyActivityForecasterConfig &config) : m_config(config)
{
   reset();
}

void DailyActivityForecaster::reset()
{
   m_mean = 0;
   std::fill(std::begin(m_weekdayFactors), std::end(m_weekdayFactors), 1.0);
   std::fill(std::begin(m_monthDayFactors), std::end(m_monthDayFactors), 1.0);
   std::fill(std::begin(m_weekdayWeights), std::end(m_weekdayWeights), 0.0);
   std::fill(std::begin(m_monthDayWeights), std::end(m_monthDayWeights), 0.0);
   m_sampleCount = 0;
   m_trained = false;
   m_learnTime = 0;
}

// A factor with neither samples nor prior weight has nothing to say and
// stays neutral instead of becoming 0/0.
static double ShrunkFactor(double sum, double weight, double prior, double mean)
{
   double denominator = (weight + prior) * mean;
   return (denominator > 0) ? (sum + prior * mean) / denominator : 1.0;
}

void DailyActivityForecaster::learnWeekdayFactors(const double *sums)
{
   double total = 0;
   for (int d = 0; d < 7; d++)
   {
      m_weekdayFactors[d] = ShrunkFactor(sums[d], m_weekdayWeights[d], m_config.weekdayPriorWeight, m_mean);
      total += m_weekdayFactors[d];
   }
   double average = total / 7;
   if (average > 0)
   {
      for (double &factor : m_weekdayFactors)
         factor /= average;
   }
}

void DailyActivityForecaster::learnMonthDayFactors(const double *sums, double monthDayMean)
{
   if (monthDayMean <= 0)
      return;
   double weighted = 0, weights = 0;
   for (int i = 0; i < 31; i++)
   {
      m_monthDayFactors[i] = ShrunkFactor(sums[i], m_monthDayWeights[i], m_config.monthDayPriorWeight, monthDayMean);
      weighted += m_monthDayFactors[i] * m_monthDayWeights[i];
      weights += m_monthDayWeights[i];
   }
   double norm = (weights > 0) ? weighted / weights : 1.0;
   if (norm > 0)
   {
      for (double &factor : m_monthDayFactors)
         factor /= norm;
   }
}

void DailyActivityForecaster::learn(const StructArray<DailyActivitySample> &samples, int64_t now)
{
   reset();
   m_learnTime = now;
   double weekdaySums[7] = {};
   double monthDaySums[31] = {}; // index 0 = day 1
   double s1 = 0, v1 = 0, s2 = 0, v2 = 0;
   for (const DailyActivitySample &sample : samples)
   {
      if (sample.value < 0)
         continue;
      m_sampleCount++;
      double age = std::max((now - sample.timestamp) / 86400.0, 0.0);
      double w1 = std::exp2(-age / m_config.weekdayHalfLife);
      double w2 = std::exp2(-age / m_config.monthDayHalfLife);
      struct tm date = LocalDateOf(sample.timestamp);
      int d = date.tm_wday;
      int m = date.tm_mday - 1;
      m_weekdayWeights[d] += w1;
      weekdaySums[d] += sample.value * w1;
      m_monthDayWeights[m] += w2;
      monthDaySums[m] += sample.value * w2;
      s1 += w1;
      v1 += sample.value * w1;
      s2 += w2;
      v2 += sample.value * w2;
   }
   m_mean = (s1 > 0) ? v1 / s1 : 0;
   if ((m_sampleCount < m_config.minSamplesForLearning) || (m_mean <= 0))
      return;
   learnWeekdayFactors(weekdaySums);
   learnMonthDayFactors(monthDaySums, (s2 > 0) ? v2 / s2 : 0);
   m_trained = true;
}

double DailyActivityForecaster::dailyForecast(int64_t dayTime, const HolidayCalendar &calendar, const ForecastAdjustment *adjustment) const
{
   double forecast = m_mean;
   if (m_trained)
   {
      struct tm date = LocalDateOf(dayTime);
      int weekday = calendar.contains(date) ? calendar.getReferenceDay() : date.tm_wday;
      forecast = m_mean * m_weekdayFactors[weekday] * m_monthDayFactors[date.tm_mday - 1];
   }
   if (adjustment != nullptr)
      forecast *= std::max(adjustment->getFactor(dayTime), 0.0);
   return forecast;
}

int64_t DailyActivityForecaster::predictThresholdCrossing(double remaining, int64_t now, const HolidayCalendar &calendar,
                                                          const ForecastAdjustment *adjustment) const
{
   if ((m_sampleCount < m_config.minSamplesForPrediction) || (m_mean <= 0))
      return 0;
   if (remaining <= 0)
      return now;
   if (m_config.horizonDays <= 0)
      return 0;

   int64_t dayStart = LocalMidnight(now, 0);
   int64_t nextStart = LocalMidnight(now, 1);
   double part = static_cast<double>(nextStart - now) / static_cast<double>(nextStart - dayStart) *
                 dailyForecast(dayStart, calendar, adjustment);
   if ((part > 0) && (part >= remaining))
      return now + static_cast<int64_t>(static_cast<double>(nextStart - now) * remaining / part);

   double cumulative = part;
   for (int day = 1; day < m_config.horizonDays; day++)
   {
      int64_t start = nextStart;
      nextStart = LocalMidnight(start, 1);
      double forecast = dailyForecast(start, calendar, adjustment);
      double previous = cumulative;
      cumulative += forecast;
      if ((forecast > 0) && (cumulative >= remaining))
         return start + static_cast<int64_t>(static_cast<double>(nextStart - start) * (remaining - previous) / forecast);
   }
   return 0;
}
