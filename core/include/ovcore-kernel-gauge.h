// Gauges: a sampled 64-bit value with its minimum and maximum since the
// first sample and an exponential moving average. The server's queue
// statistics and the object syncer's run-time statistics are gauges.
//
// The average is kept in fixed point with 11 fraction bits (the average
// times 2048) so that a sample costs a few integer operations; its
// smoothing factor, 2048 / e^(interval / period), is computed once.
//
// Not thread-safe: the owner of a gauge guards it (the queue statistics
// registry holds one mutex for all of its gauges). A gauge whose value
// source needs a lock takes it inside the source.
#pragma once

#include <cstdint>
#include <functional>

class ThreadPool;

class Gauge64
{
 public:
   static constexpr int FRACTION_BITS = 11;
   static constexpr int64_t ONE = INT64_C(1) << FRACTION_BITS;
   static constexpr int NAME_SIZE = 64; // with the terminator; longer names are cut

   // interval: seconds between samples; period: seconds the average spans.
   Gauge64(const wchar_t *name, int interval, int period, std::function<int64_t()> source);
   // factor: the smoothing factor itself, in fixed point.
   Gauge64(const wchar_t *name, int32_t factor, std::function<int64_t()> source);
   Gauge64(const Gauge64 &) = delete;
   Gauge64 &operator=(const Gauge64 &) = delete;

   // One sample from the value source.
   void update() { update(m_source()); }

   const wchar_t *getName() const { return m_name; }
   bool isNull() const { return m_null; }
   int64_t getCurrent() const { return m_current; }
   int64_t getMin() const { return m_min; }
   int64_t getMax() const { return m_max; }
   double getAverage() const { return static_cast<double>(m_average) / ONE; }
   int64_t getFixedPointAverage() const { return m_average; }
   int32_t getFactor() const { return m_factor; }

 protected:
   void update(int64_t value);
   void resetSamples();

 private:
   wchar_t m_name[NAME_SIZE];
   int64_t m_current = 0;
   int64_t m_min = 0;
   int64_t m_max = 0;
   int64_t m_average = 0;
   bool m_null = true;
   int32_t m_factor;
   std::function<int64_t()> m_source;
};

// Requests of a thread pool that wait for a free worker: active requests
// beyond the pool's current threads, never below 0. The pool must outlive
// the gauge.
class GaugeThreadPoolRequests : public Gauge64
{
 public:
   GaugeThreadPoolRequests(const wchar_t *name, ThreadPool *pool, int interval, int period);
};

// A gauge whose owner feeds every sample itself.
class ManualGauge64 : public Gauge64
{
 public:
   ManualGauge64(const wchar_t *name, int interval, int period);
   ManualGauge64(const wchar_t *name, int32_t factor);

   void update(int64_t value) { Gauge64::update(value); }
   // Back to no sample yet.
   void reset();
};
