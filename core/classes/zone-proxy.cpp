// A zone proxy's counters: the objects assigned to it and the moving
// average of its agent's sender load, updated without a lock by the
// threads that poll the proxy and those that pick proxies.
#include "ovcore-classes-zone.h"

// Weights of the sender load's moving average, 11 fractional bits: 1916/2048
// of the old value and 132/2048 of the new sample, which is whole and so
// shifted into the fixed point (132 << 11).
static constexpr int64_t OLD_LOAD_WEIGHT = 1916;
static constexpr int64_t NEW_SAMPLE_WEIGHT = 270336;
static constexpr int LOAD_FRACTION_BITS = 11;
static constexpr double LOAD_ONE = 2048.0;

void ZoneProxy::releaseAssignment()
{
   uint32_t current = assignments.load();
   while ((current > 0) && !assignments.compare_exchange_weak(current, current - 1))
      ;
}

void ZoneProxy::applyLoadSample(double cpu, double dataCollector, int32_t queueSize)
{
   if (cpu >= 0)
      cpuLoad.store(cpu);
   if (dataCollector >= 0)
      dataCollectorLoad.store(dataCollector);
   if (queueSize < 0)
      return;
   int64_t raw = (rawDataSenderLoad.load() * OLD_LOAD_WEIGHT + static_cast<int64_t>(queueSize) * NEW_SAMPLE_WEIGHT) >> LOAD_FRACTION_BITS;
   rawDataSenderLoad.store(raw);
   double load = static_cast<double>(raw) / LOAD_ONE;
   dataSenderLoadTrend.store(load - dataSenderLoad.load());
   dataSenderLoad.store(load);
}
