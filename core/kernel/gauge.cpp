// Gauges: the fixed-point moving average and extremes of a sampled value, the gauge of a thread
// pool's waiting requests, and the manual gauge whose owner feeds it the samples.
#include "ovcore-kernel-gauge.h"

#include <ovtext.h>
#include <ovthreadpool.h>

#include <algorithm>
#include <cmath>

// Tracks the last sample, the extremes and an exponential moving average in fixed point. The
// weight update gives the old average is ONE / e^(interval/period), so a longer period makes the
// average move more slowly. After resetSamples the next sample counts as the first again.
static int32_t SmoothingFactor(int interval, int period)
{
   return static_cast<int32_t>(Gauge64::ONE / std::exp(static_cast<double>(interval) / period));
}

Gauge64::Gauge64(const wchar_t *name, int interval, int period, std::function<int64_t()> source)
    : Gauge64(name, SmoothingFactor(interval, period), std::move(source))
{
}

Gauge64::Gauge64(const wchar_t *name, int32_t factor, std::function<int64_t()> source) : m_factor(factor), m_source(std::move(source))
{
   wcslcpy(m_name, name, NAME_SIZE);
}

void Gauge64::update(int64_t value)
{
   m_current = value;
   // The first sample sets the extremes and the average outright, so none of them is drawn towards
   // zero.
   if (m_null)
   {
      m_null = false;
      m_min = value;
      m_max = value;
      m_average = value * ONE;
      return;
   }
   m_min = std::min(m_min, value);
   m_max = std::max(m_max, value);
   // The shift removes the second factor of ONE: with a weight of half ONE, average 10 and sample
   // 20 give 15, still scaled by ONE.
   m_average = (m_factor * m_average + value * (ONE - m_factor) * ONE) >> FRACTION_BITS;
}

void Gauge64::resetSamples()
{
   m_current = m_min = m_max = m_average = 0;
   m_null = true;
}

static int64_t WaitingRequests(ThreadPool *pool)
{
   ThreadPoolInfo info;
   ThreadPoolGetInfo(pool, &info);
   // 12 active requests on 8 threads give 4 waiting; 5 on 8 give 0, not -3.
   return std::max(info.activeRequests - info.curThreads, 0);
}

GaugeThreadPoolRequests::GaugeThreadPoolRequests(const wchar_t *name, ThreadPool *pool, int interval, int period)
    : Gauge64(name, interval, period, [pool]() { return WaitingRequests(pool); })
{
}

ManualGauge64::ManualGauge64(const wchar_t *name, int interval, int period) : Gauge64(name, interval, period, []() { return INT64_C(0); })
{
}

ManualGauge64::ManualGauge64(const wchar_t *name, int32_t factor) : Gauge64(name, factor, []() { return INT64_C(0); })
{
}

void ManualGauge64::reset()
{
   resetSamples();
}
