// One queue of the ClickHouse driver: a bounded queue of records and a
// thread that inserts them in batches with one HTTP POST each. A batch that
// cannot be delivered is dropped and counted, never retried.
//
// Thread-safety: enqueue runs on any number of value threads; the counters
// may be read from any thread; only the sender thread touches the HTTP handle.
#pragma once

#include "clickhouse-columns.h"

#include <ovpdsd-sender-thread.h>
#include <ovpdsd-sender-timing.h>

#include <atomic>
#include <string>
#include <vector>

class Config;
typedef void CURL;
struct curl_slist;

class ClickHouseSender
{
 public:
   static constexpr SenderTiming DEFAULT_TIMING = {30, 0, 60, SenderTiming::wallClock};

   // Reads the sender's keys; no network activity. dataColumns must outlive the sender.
   ClickHouseSender(const Config &config, const std::vector<DataColumn> &dataColumns, const SenderTiming &timing = DEFAULT_TIMING);
   virtual ~ClickHouseSender();
   ClickHouseSender(const ClickHouseSender &) = delete;
   ClickHouseSender &operator=(const ClickHouseSender &) = delete;

   void start();
   // Wakes the thread, which sends what the queue holds, and joins it.
   void stop();

   // Takes the record over; a full queue drops and counts it.
   void enqueue(MetricRecord &&record);

   uint32_t getQueueSize();
   bool isQueueOverflow();
   uint64_t getDroppedRecords() const { return m_droppedRecords.load(std::memory_order_relaxed); }
   const std::string &getUrl() const { return m_url; }
   // False when the configuration names a database or table that cannot be
   // quoted safely; such a sender is not started.
   bool isUsable() const { return m_usable; }

 private:
   void run();
   bool createHandle();
   void destroyHandle();
   bool sendBatch(const std::vector<MetricRecord> &batch);

   std::vector<MetricRecord> m_queue;
   std::vector<MetricRecord> m_batch;
   uint32_t m_queueSizeLimit;
   uint32_t m_flushThreshold;
   uint32_t m_maxWaitTime;
   std::string m_url;
   std::string m_headerBlock;
   std::vector<InsertColumn> m_columns;
   const std::vector<DataColumn> &m_dataColumns;
   CURL *m_curl = nullptr;
   curl_slist *m_headers = nullptr;
   time_t m_lastHandleCreation = 0;
   SenderTiming m_timing;
   bool m_usable = true;
   std::atomic<uint64_t> m_droppedRecords{0};
   SenderThread m_thread;
};
