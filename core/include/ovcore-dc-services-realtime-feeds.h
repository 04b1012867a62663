// The real-time DCI feeds of one client session: the feeds it started,
// each with a stop counter its feeding loop watches.
#pragma once

#include <ovmutex.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

struct RealTimeDciFeed
{
   // Raised to ask the feed to stop; the feed ends at its next value.
   std::atomic<uint32_t> stopCount{0};
};

struct RealTimeDciFeeds
{
   // Asks every feed to stop; they end on their own threads.
   void stopAll();
   void clear();

 private:
   Mutex m_lock;
   std::vector<std::shared_ptr<RealTimeDciFeed>> m_feeds;
};
