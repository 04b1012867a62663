// Statistics of thread pools: wait time and queue size averages, load averages over 1, 5 and
// 15 minutes, and what ThreadPoolGetInfo reports.
#include "threadpool-internal.h"

#include <cmath>

// Weight of a new wait time in its EMA: about the latest 16 requests count.
static const double WAIT_TIME_WEIGHT = 1.0 / 16;
// Weight of a new queue size sample (one a second) in its EMA.
static const double QUEUE_SIZE_WEIGHT = 1.0 / 16;
// Decay per one-second sample of the 1, 5 and 15 minute load averages.
static const double LOAD_DECAY[3] = {std::exp(-1.0 / 60), std::exp(-1.0 / 300), std::exp(-1.0 / 900)};

void SampleWindow::add(int64_t value)
{
   if (m_count == SIZE)
   {
      int64_t old = m_samples[m_next];
      m_sum -= old;
      m_sumOfSquares -= static_cast<double>(old) * old;
   }
   else
   {
      m_count++;
   }
   m_samples[m_next] = value;
   m_next = (m_next + 1) % SIZE;
   m_sum += value;
   m_sumOfSquares += static_cast<double>(value) * value;
}

double SampleWindow::mean() const
{
   return (m_count > 0) ? static_cast<double>(m_sum) / m_count : 0;
}

double SampleWindow::standardDeviation() const
{
   if (m_count == 0)
      return 0;
   double m = mean();
   double variance = m_sumOfSquares / m_count - m * m;
   return (variance > 0) ? std::sqrt(variance) : 0; // rounding can leave a tiny negative
}

void MovingAverage::add(double sample, double weight)
{
   if (m_empty)
   {
      m_value = sample;
      m_empty = false;
   }
   else
   {
      m_value += weight * (sample - m_value);
   }
}

void PoolStatistics::addWaitTime(int64_t ms)
{
   waitTimeEMA.add(static_cast<double>(ms), WAIT_TIME_WEIGHT);
   waitTimes.add(ms);
}

void PoolStatistics::addQueueSample(size_t queueSize, int activeRequests)
{
   queueSizeEMA.add(static_cast<double>(queueSize), QUEUE_SIZE_WEIGHT);
   queueSizes.add(static_cast<int64_t>(queueSize));
   for (int i = 0; i < 3; i++)
      loadAvg[i] = loadAvg[i] * LOAD_DECAY[i] + activeRequests * (1 - LOAD_DECAY[i]);
}

static uint32_t Rounded(double value)
{
   return static_cast<uint32_t>(std::lround(value));
}

void ThreadPoolGetInfo(ThreadPool *pool, ThreadPoolInfo *info)
{
   std::lock_guard<std::mutex> guard(pool->m_lock);
   const PoolStatistics &stats = pool->m_stats;
   info->name = pool->m_name;
   info->minThreads = pool->m_minThreads;
   info->maxThreads = pool->m_maxThreads;
   info->curThreads = pool->m_threads;
   info->activeRequests = pool->m_activeRequests;
   info->scheduledRequests = static_cast<int>(pool->m_delayed.size());
   info->totalRequests = stats.totalRequests;
   info->threadStarts = stats.threadStarts;
   info->threadStops = stats.threadStops;
   info->usage = (pool->m_threads > 0) ? pool->m_busyThreads * 100 / pool->m_threads : 0;
   info->load = (pool->m_threads > 0) ? pool->m_activeRequests * 100 / pool->m_threads : 0;
   for (int i = 0; i < 3; i++)
      info->loadAvg[i] = stats.loadAvg[i];
   info->waitTimeEMA = Rounded(stats.waitTimeEMA.value());
   info->waitTimeSMA = Rounded(stats.waitTimes.mean());
   info->waitTimeSD = Rounded(stats.waitTimes.standardDeviation());
   info->queueSizeEMA = Rounded(stats.queueSizeEMA.value());
   info->queueSizeSMA = Rounded(stats.queueSizes.mean());
   info->queueSizeSD = Rounded(stats.queueSizes.standardDeviation());
}
