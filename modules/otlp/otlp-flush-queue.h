// The queue between the threads that hand records to a sender towards an
// OpenTelemetry collector and its one flush thread: a bounded buffer that
// drops new records while full (with one warning an episode), a flush every
// interval or as soon as a batch is full, counted failures and drops, and a
// last flush when the thread is stopped. The event forwarder and the metric
// export each run one per driver; the module's shutdown stops every one
// still running (StopOtlpFlushThreads), a driver its own in its shutdown or
// destructor, whichever comes first.
//
// Thread-safety: push and the readers may run on any threads at once;
// stop may come from several threads, the first one joins.
#pragma once

#include "otlp-clock.h"

#include <ovlog.h>
#include <ovthread.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// What a queue writes to the log; the formats take the numbers named.
struct OtlpFlushTexts
{
   const wchar_t *tag;
   const wchar_t *started;
   const wchar_t *stopped;
   const wchar_t *full;       // the limit
   const wchar_t *belowLimit;
   const wchar_t *delivered;  // the batch size
   const wchar_t *failed;     // the batch size, the new dropped total (unsigned long long)
};

struct OtlpFlushSettings
{
   uint32_t batchSize;
   uint32_t flushInterval; // seconds
   uint32_t limit;         // 0: none
};

class OtlpFlushThread : public std::enable_shared_from_this<OtlpFlushThread>
{
 public:
   virtual ~OtlpFlushThread() = default;
   OtlpFlushThread(const OtlpFlushThread &) = delete;
   OtlpFlushThread &operator=(const OtlpFlushThread &) = delete;

   // Sets the stop flag, wakes the thread and waits until its last flush is
   // done; nothing when it never started or has already stopped.
   void stop();

 protected:
   OtlpFlushThread() = default;
   // False when the system refuses the thread. Make the object through a
   // shared pointer first: the module's shutdown finds it through one.
   bool startThread(std::function<void()> body);

   std::mutex m_lock;
   std::condition_variable m_condition;
   bool m_wake = false;
   std::atomic<bool> m_stop{false};

 private:
   std::mutex m_stopLock;
   THREAD m_thread = INVALID_THREAD_HANDLE;
};

// Stops the flush threads of every driver still alive.
void StopOtlpFlushThreads();

template <typename Record> class OtlpFlushQueue : public OtlpFlushThread
{
 public:
   // Sends one batch; true when the collector took it.
   using Sender = std::function<bool(std::vector<Record> &batch)>;

   OtlpFlushQueue(const OtlpFlushTexts &texts, const OtlpFlushSettings &settings) : m_texts(texts), m_settings(settings) {}
   ~OtlpFlushQueue() override { stop(); }

   bool start(Sender send)
   {
      m_send = std::move(send);
      return startThread([this]() { run(); });
   }

   // False when the queue is full and the record was dropped.
   bool push(Record &&record)
   {
      bool wake;
      {
         std::lock_guard<std::mutex> guard(m_lock);
         if ((m_settings.limit != 0) && (m_records.size() >= m_settings.limit))
         {
            m_dropped++;
            if (!m_full)
            {
               m_full = true;
               ovlog_write_tag(OVLOG_WARNING, m_texts.tag, m_texts.full, m_settings.limit);
            }
            return false;
         }
         if (m_full)
         {
            m_full = false;
            ovlog_debug_tag(m_texts.tag, 4, m_texts.belowLimit);
         }
         m_records.push_back(std::move(record));
         wake = (m_records.size() >= m_settings.batchSize);
         if (wake)
            m_wake = true;
      }
      if (wake)
         m_condition.notify_one();
      return true;
   }

   size_t size()
   {
      std::lock_guard<std::mutex> guard(m_lock);
      return m_records.size();
   }
   uint64_t dropped()
   {
      std::lock_guard<std::mutex> guard(m_lock);
      return m_dropped;
   }
   uint64_t failures()
   {
      std::lock_guard<std::mutex> guard(m_lock);
      return m_failures;
   }
   bool lastDeliverySucceeded() const { return m_lastDeliverySucceeded.load(); }

 private:
   std::vector<Record> take()
   {
      std::vector<Record> batch;
      batch.swap(m_records);
      return batch;
   }

   void run()
   {
      ovlog_debug_tag(m_texts.tag, 2, m_texts.started);
      while (!m_stop.load())
      {
         std::vector<Record> batch;
         {
            std::unique_lock<std::mutex> guard(m_lock);
            WaitOnOtlpClock(m_condition, guard, m_settings.flushInterval, [this]() { return m_wake || m_stop.load(); });
            m_wake = false;
            batch = take();
         }
         if (!batch.empty())
            deliver(batch);
      }
      std::vector<Record> rest;
      {
         std::lock_guard<std::mutex> guard(m_lock);
         rest = take();
      }
      if (!rest.empty())
         m_send(rest);
      ovlog_debug_tag(m_texts.tag, 2, m_texts.stopped);
   }

   void deliver(std::vector<Record> &batch)
   {
      uint32_t count = static_cast<uint32_t>(batch.size());
      if (m_send(batch))
      {
         m_lastDeliverySucceeded = true;
         ovlog_debug_tag(m_texts.tag, 6, m_texts.delivered, count);
         return;
      }
      m_lastDeliverySucceeded = false;
      uint64_t total;
      {
         std::lock_guard<std::mutex> guard(m_lock);
         m_failures += count;
         m_dropped += count;
         total = m_dropped;
      }
      ovlog_write_tag(OVLOG_WARNING, m_texts.tag, m_texts.failed, count, static_cast<unsigned long long>(total));
   }

   const OtlpFlushTexts &m_texts;
   OtlpFlushSettings m_settings;
   Sender m_send;
   std::vector<Record> m_records;
   bool m_full = false;
   uint64_t m_dropped = 0;
   uint64_t m_failures = 0;
   std::atomic<bool> m_lastDeliverySucceeded{true};
};
