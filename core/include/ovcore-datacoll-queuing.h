// How long the item poller takes to queue the due data collection items:
// a moving average of its passes over all targets, in milliseconds.
//
// Thread-safety: only the poller updates the average; any thread reads it.
#pragma once

#include <atomic>
#include <cstdint>

// The average in fixed point with 11 fraction bits, held by the poller.
// 64 bits wide, so that a pass of any length keeps its weight in it.
struct DCIQueuingAverage
{
   uint64_t fixedPoint = 0;
   bool started = false;
};

extern std::atomic<uint32_t> g_averageDCIQueuingTime;

// Takes one pass into the average and publishes it.
void UpdateDCIQueuingTime(DCIQueuingAverage *average, uint64_t elapsedMs);
uint32_t GetAverageDCIQueuingTime();
