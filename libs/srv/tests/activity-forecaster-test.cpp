// The daily activity forecaster: weekday and month-day factors as each day's share, a total
// after midday counted for the next date, too few samples, holidays, and threshold crossings.
#include <gtest/gtest.h>

#include <ovsrv-activity-forecaster.h>

#include <cmath>
#include <ctime>

namespace
{

int64_t LocalTime(int year, int month, int day, int hour = 0, int minute = 0)
{
   struct tm date = {};
   date.tm_year = year - 1900;
   date.tm_mon = month - 1;
   date.tm_mday = day;
   date.tm_hour = hour;
   date.tm_min = minute;
   date.tm_isdst = -1;
   return static_cast<int64_t>(mktime(&date));
}

// Weights close enough to 1 that expected factors are plain ratios.
DailyActivityForecasterConfig Config(double priorWeight = 0, int minSamples = 1, int horizonDays = 10)
{
   return DailyActivityForecasterConfig{ 1e9, 1e9, priorWeight, priorWeight, minSamples, minSamples, horizonDays };
}

// One total per day from the first date on, stamped at the given hour.
template <typename ValueOf> StructArray<DailyActivitySample> Days(int year, int month, int day, int count, int hour, ValueOf valueOf)
{
   StructArray<DailyActivitySample> samples;
   for (int i = 0; i < count; i++)
      samples.add(DailyActivitySample{ LocalTime(year, month, day + i, hour), valueOf(i) });
   return samples;
}

class FixedAdjustment : public ForecastAdjustment
{
   int64_t m_dayStart;
   double m_factor;

public:
   FixedAdjustment(int64_t dayStart, double factor) : m_dayStart(dayStart), m_factor(factor) {}
   double getFactor(int64_t time) const override { return (time == m_dayStart) ? m_factor : 1.0; }
};

}

TEST(DailyActivityForecaster, WeekdayFactorsFollowEachWeekdaysShareAndAverageOne)
{
   // 1 February 2026 is a Sunday; four weeks, each weekday its own total.
   const double perWeekday[7] = { 10, 40, 40, 40, 40, 40, 20 };
   DailyActivityForecaster forecaster(Config());
   forecaster.learn(Days(2026, 2, 1, 28, 0, [&](int i) { return perWeekday[i % 7]; }), LocalTime(2026, 3, 1));
   ASSERT_TRUE(forecaster.isTrained());
   EXPECT_NEAR(forecaster.getMean(), 230.0 / 7, 1e-6);

   struct Case
   {
      int weekday;
      double factor;
   };
   const Case cases[] = { { 0, 70.0 / 230 }, { 1, 280.0 / 230 }, { 5, 280.0 / 230 }, { 6, 140.0 / 230 } };
   for (const Case &c : cases)
      EXPECT_NEAR(forecaster.getWeekdayFactor(c.weekday), c.factor, 1e-6) << c.weekday;

   // A prior weight pulls each factor towards 1; the seven still average 1.
   DailyActivityForecaster shrunk(Config(4));
   shrunk.learn(Days(2026, 2, 1, 28, 0, [&](int i) { return perWeekday[i % 7]; }), LocalTime(2026, 3, 1));
   double total = 0;
   for (int d = 0; d < 7; d++)
      total += shrunk.getWeekdayFactor(d);
   EXPECT_NEAR(total / 7, 1.0, 1e-12);
   EXPECT_GT(shrunk.getWeekdayFactor(0), forecaster.getWeekdayFactor(0));
   EXPECT_LT(shrunk.getWeekdayFactor(0), 1.0);
}

TEST(DailyActivityForecaster, MonthDayFactorsFollowEachDaysShareAndUnseenDaysStayNeutral)
{
   // February 2026: days 1 and 10 are busy, days 29 to 31 never occur.
   DailyActivityForecaster forecaster(Config());
   forecaster.learn(Days(2026, 2, 1, 28, 0, [](int i) { return (i == 0 || i == 9) ? 70.0 : 7.0; }), LocalTime(2026, 3, 1));
   ASSERT_TRUE(forecaster.isTrained());
   struct Case
   {
      int day;
      double factor;
   };
   const Case cases[] = { { 1, 70 / 11.5 }, { 2, 7 / 11.5 }, { 10, 70 / 11.5 }, { 28, 7 / 11.5 }, { 29, 1 }, { 31, 1 } };
   for (const Case &c : cases)
      EXPECT_NEAR(forecaster.getMonthDayFactor(c.day), c.factor, 1e-6) << c.day;
   EXPECT_FALSE(std::isnan(forecaster.dailyForecast(LocalTime(2026, 3, 31), HolidayCalendar(), nullptr)));
}

TEST(DailyActivityForecaster, SampleAfterMiddayCountsForTheNextDate)
{
   // Stamped Saturday 13:00, the big total belongs to Sunday.
   DailyActivityForecaster forecaster(Config());
   forecaster.learn(Days(2026, 2, 1, 14, 13, [](int i) { return (i == 6) ? 80.0 : 10.0; }), LocalTime(2026, 3, 1));
   EXPECT_GT(forecaster.getWeekdayFactor(0), forecaster.getWeekdayFactor(6));
   EXPECT_NEAR(forecaster.getWeekdayFactor(0) / forecaster.getWeekdayFactor(6), 4.5, 1e-6);
}

TEST(DailyActivityForecaster, LearningNeedsEnoughNonNegativeSamples)
{
   DailyActivityForecaster forecaster(Config(0, 5));
   HolidayCalendar calendar;
   EXPECT_EQ(forecaster.dailyForecast(LocalTime(2026, 2, 3), calendar, nullptr), 0);
   EXPECT_EQ(forecaster.predictThresholdCrossing(0, LocalTime(2026, 2, 3), calendar, nullptr), 0);

   // Four usable samples and two negative ones: the mean is set, nothing else.
   forecaster.learn(Days(2026, 2, 1, 6, 0, [](int i) { return (i % 3 == 2) ? -1.0 : (i + 1) * 10.0; }), LocalTime(2026, 2, 7));
   EXPECT_EQ(forecaster.getSampleCount(), 4);
   EXPECT_FALSE(forecaster.isTrained());
   EXPECT_EQ(forecaster.getLearnTime(), LocalTime(2026, 2, 7));
   EXPECT_NEAR(forecaster.getMean(), 30.0, 1e-6);
   for (int day = 1; day <= 7; day++)
      EXPECT_NEAR(forecaster.dailyForecast(LocalTime(2026, 3, day), calendar, nullptr), 30.0, 1e-6) << day;
}

TEST(DailyActivityForecaster, HolidayIsForecastAsTheReferenceDay)
{
   const double perWeekday[7] = { 10, 40, 40, 40, 40, 40, 20 };
   DailyActivityForecaster forecaster(Config());
   forecaster.learn(Days(2026, 2, 1, 28, 0, [&](int i) { return perWeekday[i % 7]; }), LocalTime(2026, 3, 1));
   HolidayCalendar calendar;
   ASSERT_TRUE(calendar.parse(L"2-10"));
   calendar.setReferenceDay(6);
   // Wednesday 10 February 2027 is a holiday, so it reads like a Saturday;
   // the Thursday after it does not.
   double holiday = forecaster.dailyForecast(LocalTime(2027, 2, 10), calendar, nullptr);
   double normal = forecaster.dailyForecast(LocalTime(2027, 2, 10), HolidayCalendar(), nullptr);
   EXPECT_NEAR(holiday / normal, 20.0 / 40, 1e-6);
   EXPECT_NEAR(forecaster.dailyForecast(LocalTime(2027, 2, 11), calendar, nullptr),
               forecaster.dailyForecast(LocalTime(2027, 2, 11), HolidayCalendar(), nullptr), 1e-9);
}

TEST(DailyActivityForecaster, ThresholdCrossingTime)
{
   // A flat 10 per day; now is noon, so half of today's 10 is still to come.
   // Learned factors carry rounding, so times may come out a second early.
   DailyActivityForecaster forecaster(Config(0, 1, 3));
   forecaster.learn(Days(2026, 1, 1, 28, 0, [](int) { return 10.0; }), LocalTime(2026, 1, 29));
   HolidayCalendar calendar;
   const int64_t now = LocalTime(2026, 2, 3, 12);
   const int64_t tomorrow = LocalTime(2026, 2, 4);
   const int64_t dayAfter = LocalTime(2026, 2, 5);
   FixedAdjustment noTomorrow(tomorrow, -2);
   struct Case
   {
      double remaining;
      const ForecastAdjustment *adjustment;
      int64_t expected;
   };
   const Case cases[] = {
      { 0, nullptr, now },
      { -3, nullptr, now },
      { 2.5, nullptr, now + 6 * 3600 },
      { 5, nullptr, tomorrow },
      { 12, nullptr, tomorrow + 86400 * 7 / 10 },
      { 12, &noTomorrow, dayAfter + 86400 * 7 / 10 },
      { 25, nullptr, dayAfter + 86400 },
      { 25.5, nullptr, 0 },
   };
   for (const Case &c : cases)
      EXPECT_NEAR(forecaster.predictThresholdCrossing(c.remaining, now, calendar, c.adjustment), c.expected, 1) << c.remaining;
   EXPECT_EQ(forecaster.dailyForecast(tomorrow, calendar, &noTomorrow), 0);

   DailyActivityForecaster noHorizon(Config(0, 1, 0));
   noHorizon.learn(Days(2026, 1, 1, 28, 0, [](int) { return 10.0; }), LocalTime(2026, 1, 29));
   EXPECT_EQ(noHorizon.predictThresholdCrossing(1, now, calendar, nullptr), 0);
   EXPECT_EQ(noHorizon.predictThresholdCrossing(0, now, calendar, nullptr), now);

   DailyActivityForecaster unlearned(Config(0, 1, 3));
   EXPECT_EQ(unlearned.predictThresholdCrossing(0, now, calendar, nullptr), 0);
}
