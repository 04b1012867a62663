// The ring of ICMP response times and the statistics derived from it.
#include "ovcore-comm-icmp-stats.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

// A ring without slots would have nowhere to put the next sample.
static int UsablePeriod(int period)
{
   return std::max(period, 1);
}

// Atomic, so collectors constructed on different threads still get different serials.
static std::atomic<uint64_t> s_nextSerial{1};

// The period is clamped for both members, so the ring's size equals m_period and the modulo in
// update never divides by zero.
IcmpStatCollector::IcmpStatCollector(int period)
    : m_samples(UsablePeriod(period), EMPTY), m_period(UsablePeriod(period)), m_serial(s_nextSerial.fetch_add(1))
{
}

// A timeout takes a slot as LOST but leaves the last response time at the latest answer.
void IcmpStatCollector::update(uint32_t responseTime)
{
   if (responseTime == TIMEOUT)
   {
      m_samples[m_writePos] = LOST;
   }
   else
   {
      m_lastResponseTime = std::min(responseTime, static_cast<uint32_t>(MAX_RESPONSE_TIME));
      m_samples[m_writePos] = static_cast<uint16_t>(m_lastResponseTime);
   }
   m_writePos = (m_writePos + 1) % m_period;
   recalculate();
}

std::vector<uint16_t> IcmpStatCollector::inTimeOrder() const
{
   // The write position is where the oldest slot lies. With slots D, B, C and position 1, the
   // result is B, C, D.
   std::vector<uint16_t> ordered(m_samples.begin() + m_writePos, m_samples.end());
   ordered.insert(ordered.end(), m_samples.begin(), m_samples.begin() + m_writePos);
   return ordered;
}

void IcmpStatCollector::resize(int period)
{
   period = UsablePeriod(period);
   if (period == m_period)
      return;
   std::vector<uint16_t> ordered = inTimeOrder();
   if (period > m_period)
   {
      ordered.resize(period, EMPTY);
      // Growing from 3 to 5 puts the old slots at 0 to 2 and the next write at 3, so the new empty
      // slots fill before an old sample is overwritten.
      m_writePos = m_period;
   }
   else
   {
      // Shrinking drops the oldest slots; the oldest one kept is then at 0 and is overwritten
      // next.
      ordered.erase(ordered.begin(), ordered.end() - period);
      m_writePos = 0;
   }
   m_samples = std::move(ordered);
   m_period = period;
   recalculate();
}

// The jitter is the mean distance from the first answered slot in array
// order, which stays the reference for the whole walk.
void IcmpStatCollector::recalculate()
{
   m_changes++;
   m_minResponseTime = 0;
   m_maxResponseTime = 0;
   uint64_t sum = 0, jitterSum = 0;
   uint32_t sent = 0, answered = 0, reference = 0;
   for (uint16_t sample : m_samples)
   {
      if (sample == EMPTY)
         continue;
      sent++;
      if (sample == LOST)
         continue;
      answered++;
      sum += sample;
      if (answered == 1)
      {
         m_minResponseTime = m_maxResponseTime = reference = sample;
         continue;
      }
      m_minResponseTime = std::min<uint32_t>(m_minResponseTime, sample);
      m_maxResponseTime = std::max<uint32_t>(m_maxResponseTime, sample);
      // Answers of 10, 14 and 7 give distances 4 and 3 from the first, a jitter of 7 / 2 = 3.
      // Signed arithmetic keeps 7 - 10 from wrapping.
      jitterSum += static_cast<uint32_t>(std::abs(static_cast<int32_t>(sample) - static_cast<int32_t>(reference)));
   }
   // Covers an empty ring too, which reports 100 percent loss; past this point neither divisor can
   // be zero.
   if (answered == 0)
   {
      m_avgResponseTime = 0;
      m_packetLoss = 100;
      m_jitter = 0;
      return;
   }
   m_avgResponseTime = static_cast<uint32_t>(sum / answered);
   m_packetLoss = static_cast<int32_t>((sent - answered) * 100 / sent);
   m_jitter = (answered > 1) ? static_cast<uint32_t>(jitterSum / (answered - 1)) : 0;
}
