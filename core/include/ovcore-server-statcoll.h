// Server queue statistics: a background thread ("StatCollector") samples
// the backlog of the server's work queues and thread pools every 5 seconds
// into named gauges (ovcore-kernel-gauge.h) with a 900-second moving average. The
// gauges answer the "Server.QueueSize.*" internal metrics, the internal
// table "Server.Queues" and the list of queue names scripts ask for.
//
// Thread-safety: one mutex guards the gauge registry and every gauge's
// values; the collector holds it for a whole sampling pass, readers for one
// read. The registry is empty until the collector thread fills it, and its
// gauges live until the process ends.
#pragma once

#include <ovstrlist.h>
#include <ovthread.h>

#include <cstddef>

class Table;

// The collector thread; it ends by itself once shutdown begins and the
// handle is joined at shutdown.
THREAD StartStatCollector();

// One row per gauge: NAME (instance), CURRENT, MIN, MAX, AVERAGE (6
// decimals); a gauge without a sample reads as zeros.
void GetAllQueueStatistics(Table *table);

enum class QueueStatistic : int
{
   CURRENT = 0,
   MINIMUM = 1,
   MAXIMUM = 2,
   AVERAGE = 3
};

// The statistic of the gauge named by the first argument of the metric name
// ("Server.QueueSize.Current(EventProcessor)") as text in buffer (size in
// characters). Returns a data collection result code: 0 success, 2 no
// argument, 4 no gauge of that name, 5 the gauge has no sample yet.
int GetQueueStatistic(const wchar_t *metric, QueueStatistic statistic, wchar_t *buffer, size_t size);

// Names of every registered gauge.
StringList GetServerQueueNames();
