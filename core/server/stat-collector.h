// Inside of the queue statistics collector: the gauge registry that the
// collector thread fills and samples and the statistics queries read. Kept
// apart from the thread so that a sampling pass can run without waiting for
// the 5-second tick.
//
// Thread-safety: the registering and sampling calls take the registry lock
// themselves; hold it (QueueGaugeRegistryLock) while using QueueGauges or a
// gauge from FindQueueGauge.
#pragma once

#include "ovcore-kernel-gauge.h"

#include <ovmutex.h>

#include <memory>
#include <vector>

// Seconds between samples, and seconds the moving averages span.
constexpr int QUEUE_SAMPLING_INTERVAL = 5;
constexpr int QUEUE_AVERAGING_PERIOD = 900;

// Adds the gauge, destroying one of the same name that it replaces.
void RegisterQueueGauge(std::unique_ptr<Gauge64> gauge);
// The server's gauges, in their fixed order; a gauge of a thread pool that
// does not exist is left out.
void RegisterServerQueueGauges();
// One sample of every gauge; with writeOutput each gauge's figures go to the
// debug log as well.
void SampleQueueGauges(bool writeOutput);

Mutex &QueueGaugeRegistryLock();
// In registration order.
const std::vector<std::unique_ptr<Gauge64>> &QueueGauges();
// Null when no gauge has that name (compared exactly).
Gauge64 *FindQueueGauge(const wchar_t *name);
