// One DCI's quantity over a period: its samples cleaned of duplicate
// seconds, its nominal interval and gap limit, then rates integrated,
// counters differenced or interval quantities shared out over the period,
// with a note for every sample or interval left out.
#include "kpi-computation.h"

#include <ovlog.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// With GAP_FACTOR this sets the gap limit: a nominal interval of 60 s gives 240 s, and from 900 s
// upward the cap of 3600 s decides.
constexpr double GAP_CAP = 3600;
constexpr double GAP_FACTOR = 4;
// Keeps a length or rate that sits exactly on its limit from being rejected through rounding.
constexpr double TOLERANCE = 1e-9;
constexpr double SECONDS_PER_HOUR = 3600;
constexpr double RATE_FACTOR = 2;
constexpr double WATTS_PER_KILOWATT = 1000;

// A sample in whole seconds, so that samples within one second compare as equal times.
struct Sample
{
   int64_t time; // seconds
   double value;
   uint16_t status;
};

bool IsMeasured(const Sample &s)
{
   return s.status == 0 && std::isfinite(s.value);
}

// A value that is not a number ranks below every number.
double Rank(double value)
{
   return std::isfinite(value) ? value : -std::numeric_limits<double>::infinity();
}

// Which of two samples of one second stays: the measured one, else the
// greater value, else the one already kept.
bool Replaces(const Sample &candidate, const Sample &kept)
{
   // Status alone decides here, so a status 0 sample whose value is not finite still displaces a
   // finite one that was not measured. IsMeasured then leaves it out.
   if ((candidate.status == 0) != (kept.status == 0))
      return candidate.status == 0;
   return Rank(candidate.value) > Rank(kept.value);
}

// Works out one quantity per object. compute() cleans the samples, fixes the limits, lets the pair
// or interval methods add to m_quantity and m_covered through cover(), and finish() judges the
// coverage. The totals and m_kept only grow, so compute() must run once per object.
class DciDay
{
 public:
   // The binding is held by reference and the notes by pointer, so both must outlive the object.
   // Notes are appended, and earlier ones stay.
   DciDay(const DciBinding &binding, int64_t dayStart, int64_t dayEnd, std::vector<KpiDiagnostic> *notes)
       : m_binding(binding), m_dayStart(dayStart), m_dayEnd(dayEnd), m_notes(notes)
   {
   }

   DciDayResult compute()
   {
      // Must come first: two samples of one second would give a zero step to the median and a zero
      // length to the later divisions.
      keepOneSamplePerSecond();
      if (!findNominalInterval())
         return refuse(L"DCI %u: refused, nominal interval cannot be determined");
      m_gapLimit = std::min(GAP_CAP, GAP_FACTOR * m_nominal);
      m_ratedPowerKw = m_binding.ratedPower / WATTS_PER_KILOWATT;
      // Components 5 and 6 are exempt from the test whatever their rated power. Only counters and
      // interval quantities are tested, not rates.
      m_plausibilityTest = m_ratedPowerKw > 0 && m_binding.component != 5 && m_binding.component != 6;
      // Both branches note their own refusal before returning false, so the empty result needs no
      // further note.
      bool complete = m_binding.kind < static_cast<uint16_t>(DciKind::Interval) ? integrateRatesOrCounter() : addIntervalQuantities();
      if (!complete)
         return DciDayResult{};
      return finish();
   }

 private:
   void note(KpiReason reason, int64_t from, int64_t to, double value)
   {
      m_notes->push_back(KpiDiagnostic{-1, m_binding.dciId, reason, from, to, value});
   }

   // The log line must hold exactly one conversion, %u, for the DCI's id.
   DciDayResult refuse(const wchar_t *logLine)
   {
      note(KPI_TOO_FEW_SAMPLES, 0, 0, KPI_NO_VALUE);
      ovlog_debug_tag(KPI_DEBUG_TAG, 6, logLine, m_binding.dciId);
      return DciDayResult{};
   }

   void keepOneSamplePerSecond()
   {
      std::vector<Sample> sorted;
      sorted.reserve(m_binding.samples.size());
      // The division drops the milliseconds: 1500 and 1999 both become second 1 and count as
      // duplicates.
      for (const DciSample &s : m_binding.samples)
         sorted.push_back(Sample{s.timestamp / 1000, s.value, s.status});
      std::sort(sorted.begin(), sorted.end(), [](const Sample &a, const Sample &b) { return a.time < b.time; });
      for (const Sample &s : sorted)
      {
         // Comparing with the last kept sample is enough because the samples are sorted. Three
         // samples of one second leave one sample and two notes.
         if (m_kept.empty() || m_kept.back().time != s.time)
         {
            m_kept.push_back(s);
            continue;
         }
         note(KPI_DUPLICATE_TIMESTAMP, s.time, s.time, KPI_NO_VALUE);
         if (Replaces(s, m_kept.back()))
            m_kept.back() = s;
      }
   }

   // A configured interval wins; otherwise the median step between kept samples is taken,
   // including those not measured. Kept seconds are distinct and ascending, so each step is at
   // least 1.
   bool findNominalInterval()
   {
      if (m_binding.nominalInterval > 0)
      {
         m_nominal = m_binding.nominalInterval;
         return true;
      }
      if (m_kept.size() < 2)
         return false;
      std::vector<int64_t> steps;
      for (size_t i = 1; i < m_kept.size(); i++)
         steps.push_back(m_kept[i].time - m_kept[i - 1].time);
      std::sort(steps.begin(), steps.end());
      size_t middle = steps.size() / 2;
      // The median keeps one long outage from widening the limit: steps 60, 60 and 900 give 60.
      // With an even count the two middle steps are averaged, so 60 and 300 give 180.
      m_nominal = steps.size() % 2 != 0 ? static_cast<double>(steps[middle]) : (steps[middle - 1] + steps[middle]) / 2.0;
      return m_nominal > 0;
   }

   bool exceedsGapLimit(double length) const { return length > m_gapLimit + TOLERANCE; }

   // An hourly rate above twice the rated power cannot be real.
   bool isImplausible(double quantity, double length) const
   {
      // The quantity is compared as kWh against kW: 30 in 900 s is a rate of 120, which is too
      // much for a rated power of 50 kW.
      return m_plausibilityTest && quantity / (length / SECONDS_PER_HOUR) > RATE_FACTOR * m_ratedPowerKw + TOLERANCE;
   }

   // Quantity and time are added together, so whatever is left out of the sum also lowers the
   // coverage. Successive stretches do not overlap, so no second counts twice.
   void cover(double quantity, int64_t overlap)
   {
      m_quantity += quantity;
      m_covered += overlap;
   }

   // Unusable samples are dropped before pairing, so their neighbours form one longer pair. With
   // samples at 0, 60 and 120 s and the middle one bad, a single pair of 120 s remains.
   bool integrateRatesOrCounter()
   {
      std::vector<Sample> usable;
      for (const Sample &s : m_kept)
      {
         if (!IsMeasured(s))
            note(KPI_NON_MEASURED_SAMPLE, s.time, s.time, KPI_NO_VALUE);
         else if (s.value < 0)
            note(KPI_NEGATIVE_VALUE, s.time, s.time, s.value);
         else
            usable.push_back(Sample{s.time, s.value * m_binding.multiplier, s.status});
      }
      if (usable.size() < 2)
      {
         refuse(L"DCI %u: refused, fewer than two usable samples");
         return false;
      }
      for (size_t i = 1; i < usable.size(); i++)
      {
         const Sample &p = usable[i - 1], &c = usable[i];
         // Clips the pair to the period. A pair wholly outside, or only touching an edge, is
         // skipped without a note.
         int64_t start = std::max(m_dayStart, p.time), end = std::min(m_dayEnd, c.time);
         int64_t overlap = end - start;
         if (overlap <= 0)
            continue;
         if (m_binding.kind == static_cast<uint16_t>(DciKind::Rate))
            addRatePair(p, c, start, end);
         else
            addCounterPair(p, c, start, end);
      }
      return true;
   }

   void addRatePair(const Sample &p, const Sample &c, int64_t start, int64_t end)
   {
      double length = static_cast<double>(c.time - p.time);
      // The whole distance between the samples is tested, not just the part inside the period.
      if (exceedsGapLimit(length))
      {
         note(KPI_GAP_NOT_BRIDGED, start, end, KPI_NO_VALUE);
         ovlog_debug_tag(KPI_DEBUG_TAG, 7, L"DCI %u: gap of %.0f s at %lld not bridged (limit %.0f s)", m_binding.dciId, length,
                         static_cast<long long>(p.time), m_gapLimit);
         return;
      }
      // The rate is taken as a straight line, read at the clipped ends and averaged. From 10 to 20
      // over 600 s with the last 300 s inside, the ends are 15 and 20, giving 17.5 * 300 / 3600 =
      // 1.458.
      double slope = (c.value - p.value) / length;
      double atStart = p.value + slope * (start - p.time), atEnd = p.value + slope * (end - p.time);
      cover((atStart + atEnd) * 0.5 * (end - start) / SECONDS_PER_HOUR, end - start);
   }

   void addCounterPair(const Sample &p, const Sample &c, int64_t start, int64_t end)
   {
      double length = static_cast<double>(c.time - p.time);
      double delta = c.value - p.value;
      if (delta < 0)
      {
         note(KPI_COUNTER_DECREASE, start, end, delta);
         ovlog_debug_tag(KPI_DEBUG_TAG, 7, L"DCI %u: counter decrease of %f at %lld", m_binding.dciId, delta, static_cast<long long>(c.time));
      }
      else if (isImplausible(delta, length))
      {
         // The note carries the hourly rate, not the increment itself.
         note(KPI_IMPLAUSIBLE_INCREMENT, start, end, delta / (length / SECONDS_PER_HOUR));
         ovlog_debug_tag(KPI_DEBUG_TAG, 7, L"DCI %u: implausible increment of %f at %lld (rated power %f kW)", m_binding.dciId, delta,
                         static_cast<long long>(c.time), m_ratedPowerKw);
      }
      else if ((p.time < m_dayStart || c.time > m_dayEnd) && exceedsGapLimit(length))
      {
         // Inside the period a long gap still counts in full, since the difference holds however
         // the use was spread. Across an edge the split by time is an assumption, accepted only up
         // to the gap limit.
         note(KPI_UNRESOLVED_BOUNDARY, start, end, KPI_NO_VALUE);
         ovlog_debug_tag(KPI_DEBUG_TAG, 7, L"DCI %u: interval of %.0f s at %lld straddles day boundary and is not bridgeable", m_binding.dciId,
                         length, static_cast<long long>(p.time));
      }
      else
      {
         cover(delta * (end - start) / length, end - start);
      }
   }

   bool addIntervalQuantities()
   {
      if (std::none_of(m_kept.begin(), m_kept.end(), IsMeasured))
      {
         refuse(L"DCI %u: refused, no measured samples");
         return false;
      }
      const Sample *previous = nullptr;
      for (const Sample &s : m_kept)
      {
         addInterval(previous, s);
         // Moves on past samples that were not measured as well: their time still ends an
         // interval, so the next quantity is not stretched over theirs.
         previous = &s;
      }
      return true;
   }

   void addInterval(const Sample *previous, const Sample &s)
   {
      if (!IsMeasured(s))
      {
         note(KPI_NON_MEASURED_SAMPLE, s.time, s.time, KPI_NO_VALUE);
         return;
      }
      if (previous == nullptr)
      {
         // Without a predecessor the interval's start is unknown. It is noted only if the sample
         // lies in the period or less than a gap limit after its end.
         if (m_dayStart <= s.time && s.time < m_dayEnd + m_gapLimit)
            note(KPI_INTERVAL_WITHOUT_START, s.time, s.time, KPI_NO_VALUE);
         return;
      }
      int64_t start = std::max(m_dayStart, previous->time), end = std::min(m_dayEnd, s.time);
      if (end - start <= 0)
         return;
      double quantity = s.value * m_binding.multiplier;
      double length = static_cast<double>(s.time - previous->time);
      if (quantity < 0)
      {
         note(KPI_NEGATIVE_VALUE, start, end, quantity);
      }
      else if (exceedsGapLimit(length))
      {
         note(KPI_INTERVAL_AFTER_GAP, start, end, KPI_NO_VALUE);
         ovlog_debug_tag(KPI_DEBUG_TAG, 7, L"DCI %u: interval of %.0f s at %lld follows a gap", m_binding.dciId, length,
                         static_cast<long long>(previous->time));
      }
      else if (isImplausible(quantity, length))
      {
         note(KPI_IMPLAUSIBLE_INCREMENT, start, end, quantity / (length / SECONDS_PER_HOUR));
         ovlog_debug_tag(KPI_DEBUG_TAG, 7, L"DCI %u: implausible interval quantity %f at %lld (rated power %f kW)", m_binding.dciId, quantity,
                         static_cast<long long>(s.time), m_ratedPowerKw);
      }
      else
      {
         // Shares the quantity out by time: 12 over 900 s with 300 s inside the period adds 4.
         cover(quantity * (end - start) / length, end - start);
      }
   }

   DciDayResult finish()
   {
      double period = static_cast<double>(m_dayEnd - m_dayStart);
      DciDayResult result;
      result.value = m_quantity;
      result.coverage = m_covered / period;
      // Even one missing second of 86400 gives about 0.999988 and is not accepted. The value stays
      // in the result regardless.
      result.accepted = result.coverage >= KPI_ACCEPTANCE_THRESHOLD;
      if (!result.accepted)
      {
         note(KPI_UNCOVERED_TIME, 0, 0, period - m_covered);
         note(KPI_INSUFFICIENT_COVERAGE, 0, 0, result.coverage);
      }
      ovlog_debug_tag(KPI_DEBUG_TAG, 6, L"DCI %u: kind=%d nominalInterval=%.0f gapLimit=%.0f coverage=%f value=%f accepted=%ls", m_binding.dciId,
                      static_cast<int>(m_binding.kind), m_nominal, m_gapLimit, result.coverage, m_quantity,
                      result.accepted ? L"yes" : L"no");
      return result;
   }

   const DciBinding &m_binding;
   const int64_t m_dayStart, m_dayEnd;
   std::vector<KpiDiagnostic> *m_notes;
   // Ascending by time, with one sample per second.
   std::vector<Sample> m_kept;
   double m_nominal = 0;
   double m_gapLimit = 0;
   double m_ratedPowerKw = 0;
   bool m_plausibilityTest = false;
   double m_quantity = 0;
   double m_covered = 0;
};
} // namespace

DciDayResult ComputeDciDayQuantity(const DciBinding &binding, int64_t dayStart, int64_t dayEnd, std::vector<KpiDiagnostic> *notes)
{
   return DciDay(binding, dayStart, dayEnd, notes).compute();
}
