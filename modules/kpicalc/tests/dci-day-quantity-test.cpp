// One DCI's daily quantity: duplicate seconds, the nominal interval and gap
// limit, rates, counters and interval quantities with every note a sample
// or interval can give, and the acceptance threshold.
#include "kpi-test-samples.h"
#include "log-capture.h"

#include <gtest/gtest.h>

namespace
{
// One row of the table below. The first five fields have no defaults and are filled by position,
// so a new field belongs after them or every row shifts.
struct Case
{
   const char *name;
   DciBinding binding;
   double value;
   // Share of the day, from 0 to 1, that the counted samples account for.
   double coverage;
   bool accepted;
   // Expected note reasons in the order they are raised, repeats included; an empty list means
   // that not even an informational note may appear.
   std::vector<int> reasons;
   // Rows leave the bounds out to get the normal 86400-second day. The two threshold rows set
   // their own, because the lengths of their windows decide the coverage.
   int64_t dayStart = DAY;
   int64_t dayEnd = DAY_END;
};

// Takes the binding by value and returns the changed copy, so calls can be nested around Binding()
// inside a table row.
DciBinding WithRatedPower(DciBinding binding, int32_t watts)
{
   binding.ratedPower = watts;
   return binding;
}

DciBinding Scaled(DciBinding binding, double multiplier)
{
   binding.multiplier = multiplier;
   return binding;
}

// Both ends of the hole have a sample, at 10:00 and at 12:00, so the step between them is exactly
// 7200 seconds. With the default interval of 900 the gap limit is 3600, so the hole is not bridged
// and 22 hours stay covered.
std::vector<DciSample> HoleFrom10To12()
{
   std::vector<DciSample> samples = Every15Minutes(DAY, DAY + 10 * HOUR, 4);
   std::vector<DciSample> rest = Every15Minutes(DAY + 12 * HOUR, DAY_END, 4);
   samples.insert(samples.end(), rest.begin(), rest.end());
   return samples;
}

// Interval quantities of 1 every 15 minutes, the first a quarter-hour in.
std::vector<DciSample> IntervalsFrom(int64_t first)
{
   return Every15Minutes(first, DAY_END, 1);
}
} // namespace

TEST(DciDayQuantity, SamplesGiveTheirQuantityCoverageAndNotes)
{
   // Despite its name this is the covered share, about 0.9167, when two of the 24 hours are
   // missing.
   const double uncovered2h = 22.0 / 24;
   // Some of the arithmetic behind the rows: a rate of 4 times 0.5 over 24 hours gives 48. The
   // counter pair from 23:45 to 00:15 is 1800 seconds long and half of it lies in the day, so 5 of
   // its 10 count, while the two-hour pair exceeds the limit and is dropped whole. At 5000 W an
   // hourly increase of 10 passes and 11 does not, except on component 5. In the row with a gap, a
   // negative and a missing quantity, just the one at 00:45 counts: 900 of 86400 seconds, or 1/96.
   std::vector<Case> cases = {
       {"one sample, no interval configured", Binding(1, DciKind::Rate, {At(DAY, 5)}, 0), 0, 0, false, {KPI_TOO_FEW_SAMPLES}},
       {"constant rate of 2 after the multiplier", Scaled(Binding(1, DciKind::Rate, Every15Minutes(DAY, DAY_END, 4)), 0.5), 48, 1, true, {}},
       {"rates with a hole from 10:00 to 12:00",
        Binding(1, DciKind::Rate, HoleFrom10To12()),
        4.0 * 22,
        uncovered2h,
        false,
        {KPI_GAP_NOT_BRIDGED, KPI_UNCOVERED_TIME, KPI_INSUFFICIENT_COVERAGE}},
       {"rates that are not measured, not finite or negative",
        Binding(1, DciKind::Rate, {At(DAY, 1), At(DAY + 100, 1, 3), At(DAY + 200, NAN), At(DAY + 300, -1), At(DAY_END, 1)}, 86400),
        0,
        0,
        false,
        {KPI_NON_MEASURED_SAMPLE, KPI_NON_MEASURED_SAMPLE, KPI_NEGATIVE_VALUE, KPI_GAP_NOT_BRIDGED, KPI_UNCOVERED_TIME,
         KPI_INSUFFICIENT_COVERAGE}},
       {"one usable rate", Binding(1, DciKind::Rate, {At(DAY, 1), At(DAY + 900, 1, 1)}), 0, 0, false,
        {KPI_NON_MEASURED_SAMPLE, KPI_TOO_FEW_SAMPLES}},
       {"a counter over the day, whatever the pair's length", Binding(1, DciKind::Counter, {At(DAY, 100), At(DAY_END, 160)}), 60, 1, true, {}},
       {"a two-hour counter pair across the day's start",
        Binding(1, DciKind::Counter, {At(DAY - HOUR, 0), At(DAY + HOUR, 10), At(DAY_END, 10)}),
        0,
        23.0 / 24,
        false,
        {KPI_UNRESOLVED_BOUNDARY, KPI_UNCOVERED_TIME, KPI_INSUFFICIENT_COVERAGE}},
       {"a counter pair across the start, within the gap limit",
        Binding(1, DciKind::Counter, {At(DAY - 900, 0), At(DAY + 900, 10), At(DAY_END, 10)}),
        5,
        1,
        true,
        {}},
       {"a counter that goes down from 100 to 90",
        Binding(1, DciKind::Counter, {At(DAY, 100), At(DAY + HOUR, 90), At(DAY_END, 90)}),
        0,
        23.0 / 24,
        false,
        {KPI_COUNTER_DECREASE, KPI_UNCOVERED_TIME, KPI_INSUFFICIENT_COVERAGE}},
       {"an increase of 11 in an hour at 5 kW",
        WithRatedPower(Binding(1, DciKind::Counter, {At(DAY, 0), At(DAY + HOUR, 11), At(DAY_END, 11)}), 5000),
        0,
        23.0 / 24,
        false,
        {KPI_IMPLAUSIBLE_INCREMENT, KPI_UNCOVERED_TIME, KPI_INSUFFICIENT_COVERAGE}},
       {"the same increase on component 5",
        WithRatedPower(Binding(1, DciKind::Counter, {At(DAY, 0), At(DAY + HOUR, 11), At(DAY_END, 11)}, 900, 5), 5000),
        11,
        1,
        true,
        {}},
       {"an increase of 10 in an hour at 5 kW", WithRatedPower(Binding(1, DciKind::Counter, {At(DAY, 0), At(DAY + HOUR, 10), At(DAY_END, 10)}), 5000),
        10, 1, true, {}},
       {"interval quantities from a quarter-hour in",
        Binding(1, DciKind::Interval, IntervalsFrom(DAY + 900)),
        95,
        95.0 / 96,
        false,
        {KPI_INTERVAL_WITHOUT_START, KPI_UNCOVERED_TIME, KPI_INSUFFICIENT_COVERAGE}},
       {"interval quantities from before the day", Binding(1, DciKind::Interval, IntervalsFrom(DAY - 900)), 96, 1, true, {}},
       {"interval quantities with a gap, a negative and a missing one",
        Binding(1, DciKind::Interval,
                {At(DAY, 1), At(DAY + 900, -2), At(DAY + 1800, 1, 1), At(DAY + 2700, 1), At(DAY + 2 * HOUR + 2700, 1), At(DAY_END, 3)}),
        1,
        1.0 / 96,
        false,
        {KPI_INTERVAL_WITHOUT_START, KPI_NEGATIVE_VALUE, KPI_NON_MEASURED_SAMPLE, KPI_INTERVAL_AFTER_GAP, KPI_INTERVAL_AFTER_GAP,
         KPI_UNCOVERED_TIME, KPI_INSUFFICIENT_COVERAGE}},
       {"an implausible interval quantity",
        WithRatedPower(Binding(1, DciKind::Interval, {At(DAY, 1), At(DAY + 900, 3), At(DAY_END, 1)}, 86400), 5000),
        0,
        0,
        false,
        {KPI_INTERVAL_WITHOUT_START, KPI_IMPLAUSIBLE_INCREMENT, KPI_INTERVAL_AFTER_GAP, KPI_UNCOVERED_TIME, KPI_INSUFFICIENT_COVERAGE}},
       {"no measured interval quantity", Binding(1, DciKind::Interval, {At(DAY, 1, 1), At(DAY + 900, NAN)}), 0, 0, false, {KPI_TOO_FEW_SAMPLES}},
       {"coverage 0.9999999995 is accepted",
        Binding(1, DciKind::Counter, {At(DAY + 1, 0), At(DAY + 2000000000, 7)}),
        7,
        0.9999999995,
        true,
        {},
        DAY,
        DAY + 2000000000},
       {"coverage 0.9999999 is not",
        Binding(1, DciKind::Counter, {At(DAY + 1, 0), At(DAY + 10000000, 7)}),
        7,
        0.9999999,
        false,
        {KPI_UNCOVERED_TIME, KPI_INSUFFICIENT_COVERAGE},
        DAY,
        DAY + 10000000},
   };
   // The notes vector is new for each row, so reasons from one row cannot reach the comparison of
   // the next.
   for (const Case &c : cases)
   {
      std::vector<KpiDiagnostic> notes;
      DciDayResult result = ComputeDciDayQuantity(c.binding, c.dayStart, c.dayEnd, &notes);
      EXPECT_NEAR(result.value, c.value, 1e-9) << c.name;
      // The tolerance has to stay well below 5e-10. With the 1e-9 used for the value, a coverage
      // of 0.9999999995 could not be told from 1.
      EXPECT_NEAR(result.coverage, c.coverage, 1e-12) << c.name;
      EXPECT_EQ(result.accepted, c.accepted) << c.name;
      // Compares whole vectors, so a reordered, repeated or additional note fails the row as much
      // as a missing one.
      EXPECT_EQ(Reasons(notes), c.reasons) << c.name;
      // Notes about a single DCI name it by id and carry component -1, even in the row whose
      // binding belongs to component 5.
      for (const KpiDiagnostic &n : notes)
         EXPECT_TRUE(n.component == -1 && n.dciId == 1) << c.name;
   }
}

// Checks the fields of a note that the table above leaves out: its time span and its value, whose
// meaning depends on the reason.
TEST(DciDayQuantity, NotesCarryTheirSpanAndValue)
{
   std::vector<KpiDiagnostic> notes;
   ComputeDciDayQuantity(Binding(1, DciKind::Rate, HoleFrom10To12()), DAY, DAY_END, &notes);
   // Stops the test here on a wrong count, since the lines below index the vector directly.
   ASSERT_EQ(notes.size(), 3u);
   EXPECT_EQ(notes[0].from, DAY + 10 * HOUR);
   EXPECT_EQ(notes[0].to, DAY + 12 * HOUR);
   // A gap has no value of its own and carries NaN, which compares unequal even to itself, hence
   // isnan instead of EXPECT_EQ.
   EXPECT_TRUE(std::isnan(notes[0].value));
   EXPECT_EQ(notes[1].value, 7200) << "the uncovered seconds";
   EXPECT_NEAR(notes[2].value, 22.0 / 24, 1e-12) << "the coverage";

   notes.clear();
   ComputeDciDayQuantity(Binding(1, DciKind::Counter, {At(DAY, 100), At(DAY + HOUR, 90), At(DAY_END, 90)}), DAY, DAY_END, &notes);
   // For a falling counter the value is the signed change, 90 - 100 = -10.
   EXPECT_EQ(notes[0].value, -10);

   notes.clear();
   // The multiplier of 2 makes the two readings distinct: a note taken after scaling would carry
   // -6 and not -3.
   ComputeDciDayQuantity(Scaled(Binding(1, DciKind::Rate, {At(DAY, -3), At(DAY + 900, 1), At(DAY + 1800, 1)}), 2), DAY, DAY_END, &notes);
   EXPECT_EQ(notes[0].reason, KPI_NEGATIVE_VALUE);
   EXPECT_EQ(notes[0].value, -3) << "the value before the multiplier";
   EXPECT_EQ(notes[0].from, DAY);
}

// Both samples of a row fall at 12:00:00, at 200 and 700 milliseconds, and become one second once
// the milliseconds are dropped.
TEST(DciDayQuantity, OneSampleIsKeptPerSecond)
{
   struct Row
   {
      const char *name;
      DciSample first, second;
      double kept;
   } rows[] = {
       {"both measured: the greater value", {DAY * 1000 + 12 * HOUR * 1000 + 200, 5, 0}, {DAY * 1000 + 12 * HOUR * 1000 + 700, 7, 0}, 7},
       {"the measured one whatever the values", {DAY * 1000 + 12 * HOUR * 1000 + 200, 5, 0}, {DAY * 1000 + 12 * HOUR * 1000 + 700, 7, 1}, 5},
       {"a value that is not a number ranks lowest", {DAY * 1000 + 12 * HOUR * 1000 + 200, NAN, 0}, {DAY * 1000 + 12 * HOUR * 1000 + 700, 3, 0}, 3},
   };
   for (const Row &row : rows)
   {
      // A counter from 0 at the day's start: its quantity is the kept value.
      std::vector<KpiDiagnostic> notes;
      // The later sample is passed before the earlier one, so the input is deliberately out of
      // time order. The closing sample repeats the kept value, which makes the increase from noon
      // to the day's end 0.
      DciDayResult result =
          ComputeDciDayQuantity(Binding(1, DciKind::Counter, {At(DAY, 0), row.second, row.first, At(DAY_END, row.kept)}), DAY, DAY_END, &notes);
      EXPECT_EQ(result.value, row.kept) << row.name;
      ASSERT_FALSE(notes.empty()) << row.name;
      EXPECT_EQ(notes[0].reason, KPI_DUPLICATE_TIMESTAMP) << row.name;
      EXPECT_EQ(notes[0].from, DAY + 12 * HOUR) << row.name;
      // The duplicate note is the sole one: a dropped sample that is not measured or is NaN gets
      // no further note for that.
      EXPECT_EQ(Reasons(notes).size(), 1u) << row.name;
   }

   // Milliseconds are cut toward zero: -1500 ms and -1200 ms share second -1.
   std::vector<KpiDiagnostic> notes;
   // The window from -10 to 10 puts the negative times inside the day being computed.
   ComputeDciDayQuantity(Binding(1, DciKind::Rate, {DciSample{-1500, 1, 0}, DciSample{-1200, 1, 0}, At(0, 1)}), -10, 10, &notes);
   ASSERT_FALSE(notes.empty());
   EXPECT_EQ(notes[0].reason, KPI_DUPLICATE_TIMESTAMP);
   // This is the check that shows the direction of the cut: rounding down would also put both
   // samples in one second, but in -2.
   EXPECT_EQ(notes[0].from, -1);
}

// The steps of the first row are 60, 60, 120 and 60, with median 60; those of the second are 60
// and 120, whose middle is 90. Both limits are four times the interval. A configured interval
// replaces the median, and at 900 and 1800 the limit is 3600.
TEST(DciDayQuantity, TheNominalIntervalIsTheMedianStepAndSetsTheGapLimit)
{
   struct Row
   {
      std::vector<int64_t> times;
      // Seconds; 0 means that none is configured and the interval comes from the samples.
      int32_t configured;
      // The trailing space ends the number, so that a limit of 2400 would not match the text for
      // 240.
      const wchar_t *logged;
   } rows[] = {
       {{0, 60, 120, 240, 300}, 0, L"nominalInterval=60 gapLimit=240 "},
       {{0, 60, 180}, 0, L"nominalInterval=90 gapLimit=360 "},
       {{0, 60}, 1800, L"nominalInterval=1800 gapLimit=3600 "},
       {{0, 60}, 900, L"nominalInterval=900 gapLimit=3600 "},
   };
   for (const Row &row : rows)
   {
      std::vector<DciSample> samples;
      for (int64_t t : row.times)
         samples.push_back(At(DAY + t, 1));
      LogCapture log;
      std::vector<KpiDiagnostic> notes;
      ComputeDciDayQuantity(Binding(7, DciKind::Rate, samples, row.configured), DAY, DAY_END, &notes);
      EXPECT_TRUE(log.contains(std::wstring(L"DCI 7: kind=0 ") + row.logged)) << log.dump();
   }

   LogCapture log;
   std::vector<KpiDiagnostic> notes;
   // A single sample has no step to take a median of, and with 0 configured there is nothing to
   // fall back on. The DCI is refused before its summary line is logged, and its coverage is 0.
   DciDayResult result = ComputeDciDayQuantity(Binding(7, DciKind::Rate, {At(DAY, 5)}, 0), DAY, DAY_END, &notes);
   EXPECT_TRUE(log.contains(L"DCI 7: refused, nominal interval cannot be determined"));
   EXPECT_FALSE(log.contains(L"DCI 7: kind=")) << "a refused DCI has no summary line";
   EXPECT_EQ(result.coverage, 0);
}
