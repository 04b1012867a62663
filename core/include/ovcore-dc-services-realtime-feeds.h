// Real-time DCI read feeds: one item read at the client's own interval,
// outside its collection schedule, each value pushed to the client session
// that started the feed; and the table of the feeds one session started.
//
// The feed knows the cycle (stop, read, prime a delta, send, queue the next
// read); the read itself is handed in by the session, which reaches the
// object, the item and its source.
//
// Thread-safety: a feed has at most one cycle queued or running; its stop
// counter is the only field other threads write. The table takes its lock.
#pragma once

#include <ovmutex.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

class OVCPMessage;
class ThreadPool;

// What one read of a feed's item gave.
struct RealTimeReading
{
   uint32_t rcc = 0;      // RCC_SUCCESS with a value, else what the client is told
   bool ended = false;    // the object or item is gone: the feed reports rcc and ends
   bool delta = false;    // the item has a delta calculation, so the first value only primes it
   std::wstring value;
   int64_t timestamp = 0; // milliseconds since 1970
};

class RealTimeDciFeed
{
 public:
   typedef std::function<RealTimeReading()> Reader;
   typedef std::function<void(const OVCPMessage &)> Sender;

   // The feed's id is the request id of the start request; reads run on the pool.
   RealTimeDciFeed(uint32_t requestId, uint32_t objectId, uint32_t dciId, uint32_t intervalSeconds, Reader reader, Sender sender,
                   ThreadPool *pool);

   uint32_t getId() const { return m_requestId; }
   uint32_t getIntervalMs() const { return m_intervalMs; }
   ThreadPool *getPool() const { return m_pool; }
   void stop() { m_stopCount.fetch_add(1); }
   bool isStopped() const { return m_stopCount.load() != 0; }
   // One read cycle; true when the next one is due after the interval.
   bool runCycle();

 private:
   uint32_t m_requestId;
   uint32_t m_objectId;
   uint32_t m_dciId;
   uint32_t m_intervalMs;
   Reader m_reader;
   Sender m_sender;
   ThreadPool *m_pool;
   std::atomic<uint32_t> m_stopCount{0};
   bool m_firstRead = true;
};

// Queues the feed's next cycle on its pool, at once for delay 0; the queued
// work holds the feed until the cycle ends.
void ScheduleRealTimeDciRead(const std::shared_ptr<RealTimeDciFeed> &feed, uint32_t delayMs);

struct RealTimeDciFeeds
{
   static constexpr size_t MAX_FEEDS = 64;

   // Adds the feed and queues its first read: RCC_SUCCESS, RCC_INVALID_ARGUMENT
   // when its id is in use, RCC_RESOURCE_NOT_AVAILABLE when the table is full.
   uint32_t start(const std::shared_ptr<RealTimeDciFeed> &feed);
   // Stops the feed of that id and drops it; false when there is none.
   bool stop(uint32_t feedId);
   // Asks every feed to stop; they end on their own threads.
   void stopAll();
   void clear();

 private:
   Mutex m_lock;
   std::map<uint32_t, std::shared_ptr<RealTimeDciFeed>> m_feeds;
};
