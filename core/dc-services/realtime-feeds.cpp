// Real-time DCI read feeds: the read cycle of one feed, its scheduling on
// the feed's pool, and a session's table of feeds.
#include "ovcore-dc-services-realtime-feeds.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovlog.h>
#include <ovrcc.h>
#include <ovshutdown.h>
#include <ovthreadpool.h>

// Reads a DCI again and again and sends each result to the session that asked. start() enters a
// feed in the table and queues its first cycle; a cycle queues the next one when it has finished,
// so the cycles of a feed do not overlap. The queued function shares ownership of the feed, which
// therefore outlives its table entry, and a stopped feed ends at its next check.
#define DEBUG_TAG L"dc.rtread"

RealTimeDciFeed::RealTimeDciFeed(uint32_t requestId, uint32_t objectId, uint32_t dciId, uint32_t intervalSeconds, Reader reader,
                                 Sender sender, ThreadPool *pool)
    : m_requestId(requestId), m_objectId(objectId), m_dciId(dciId), m_intervalMs(intervalSeconds * 1000), m_reader(std::move(reader)),
      m_sender(std::move(sender)), m_pool(pool)
{
}

bool RealTimeDciFeed::runCycle()
{
   if (isStopped() || IsShutdownInProgress())
      return false;
   RealTimeReading reading = m_reader();
   OVCPMessage msg(CMD_REALTIME_DCI_DATA, m_requestId, 5);
   msg.setField(VID_RCC, reading.rcc);
   bool send = true;
   if (reading.rcc == RCC_SUCCESS)
   {
      // The first successful reading of a delta is held back. Failed reads leave m_firstRead set,
      // and their code is still sent.
      send = !(m_firstRead && reading.delta);
      m_firstRead = false;
      msg.setField(VID_VALUE, reading.value.c_str());
      msg.setField(VID_TIMESTAMP, reading.timestamp);
   }
   // Checked again because the feed may have been stopped while the reader was working.
   if (send && !isStopped())
      m_sender(msg);
   if (reading.ended)
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"Real-time read feed [%u] for DCI [%u] on object [%u] terminated: DCI or object no longer exists",
                      m_requestId, m_dciId, m_objectId);
      stop();
      return false;
   }
   return !isStopped() && !IsShutdownInProgress();
}

// The delay counts from the end of a cycle, so a read of 2 seconds at a 10 second interval repeats
// about every 12 seconds.
void ScheduleRealTimeDciRead(const std::shared_ptr<RealTimeDciFeed> &feed, uint32_t delayMs)
{
   auto cycle = [feed]()
   {
      if (feed->runCycle())
         ScheduleRealTimeDciRead(feed, feed->getIntervalMs());
   };
   if (delayMs == 0)
      ThreadPoolExecute(feed->getPool(), cycle);
   else
      ThreadPoolScheduleRelative(feed->getPool(), delayMs, cycle);
}

uint32_t RealTimeDciFeeds::start(const std::shared_ptr<RealTimeDciFeed> &feed)
{
   LockGuard guard(m_lock);
   // A request id already in the table is refused, since replacing its entry would leave the old
   // feed running with no way to stop it.
   if (m_feeds.count(feed->getId()) != 0)
      return RCC_INVALID_ARGUMENT;
   if (m_feeds.size() >= MAX_FEEDS)
      return RCC_RESOURCE_NOT_AVAILABLE;
   m_feeds[feed->getId()] = feed;
   ScheduleRealTimeDciRead(feed, 0);
   return RCC_SUCCESS;
}

bool RealTimeDciFeeds::stop(uint32_t feedId)
{
   LockGuard guard(m_lock);
   auto feed = m_feeds.find(feedId);
   if (feed == m_feeds.end())
      return false;
   feed->second->stop();
   m_feeds.erase(feed);
   return true;
}

void RealTimeDciFeeds::stopAll()
{
   LockGuard guard(m_lock);
   for (const auto &feed : m_feeds)
      feed.second->stop();
}

// Drops the entries without stopping the feeds, whose queued cycles would go on; stopAll() has to
// come first to end them.
void RealTimeDciFeeds::clear()
{
   LockGuard guard(m_lock);
   m_feeds.clear();
}
