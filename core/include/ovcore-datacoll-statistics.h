// Load figures of data collection that the server's statistics, queue
// gauges and console read: the database writers' backlogs and request
// counters, the raw value write cache, the queues of the DCI cache loader
// and the template updater, and what each data collection target owns.
// The writers' figures are their own (ovcore-datacoll-writer.h).
//
// Thread-safety: any thread.
#pragma once

#include <cstdint>

class NetObj;

uint64_t GetRawDataWriterQueueSize();
// Estimated bytes held by raw values waiting for the raw data writer.
uint64_t GetRawDataWriterMemoryUsage();

// Requests handled by the database writers since start (or the last clear).
struct DBWriterRequestCounters
{
   uint64_t idata;
   uint64_t rawData;
   uint64_t other;
};
DBWriterRequestCounters GetDBWriterRequestCounters();

int64_t GetDCICacheLoaderQueueSize();
int64_t GetTemplateUpdateQueueSize();

// Items owned by a data collection target, and the estimated bytes of its
// cached values; 0 for any other object.
int GetDataCollectionItemCount(const NetObj &target);
uint64_t GetDataCollectionCacheMemoryUsage(const NetObj &target);
