// The queue of items whose value cache waits for its history, read by the
// "CacheLoader" thread. A request names the item by its target and its own
// identifier, which is all the loader needs to find it again (or to find it
// gone), so a backlog of a whole database's items costs a few bytes each.
// The start-up walk over every target waits for room before each target
// (waitForRoom), so that the backlog is as long as the loader is slow, not
// as long as the database; other producers put at once.
//
// Thread-safe: any number of producers, one or more readers. In shutdown
// mode readers of an empty queue and waiters for room return at once.
#pragma once

#include <ovqueue.h>

#include <condition_variable>
#include <cstdint>

struct CacheLoadRequest
{
   uint32_t targetId = 0;
   uint32_t itemId = 0; // 0 only in the empty request, which means "none"

   explicit operator bool() const { return itemId != 0; }
};

class CacheLoadQueue : public BlockingQueue<CacheLoadRequest>
{
   std::condition_variable m_room;

   CacheLoadRequest taken(CacheLoadRequest request)
   {
      if (request)
         m_room.notify_all();
      return request;
   }

 public:
   void put(uint32_t targetId, uint32_t itemId) { putElement(CacheLoadRequest{targetId, itemId}); }
   // The empty request when nothing is queued.
   CacheLoadRequest get() { return taken(takeElement(CacheLoadRequest())); }
   // The empty request after timeout milliseconds, and as the end marker in shutdown mode.
   CacheLoadRequest getOrBlock(uint32_t timeout = UINT32_MAX) { return taken(waitElement(timeout, CacheLoadRequest())); }

   // Returns once fewer than limit requests are queued: true then, false in shutdown mode.
   bool waitForRoom(size_t limit)
   {
      std::unique_lock<std::mutex> guard(m_lock);
      m_room.wait(guard, [this, limit] { return m_elements.size() < limit || m_shutdown; });
      return !m_shutdown;
   }

   void setShutdownMode()
   {
      BlockingQueue::setShutdownMode();
      m_room.notify_all();
   }

   void clear()
   {
      clearElements();
      m_room.notify_all();
   }
};
