// A session's real-time DCI feeds. Feeds are started by the real-time read
// requests, which are not built yet, so a session's holder stays empty.
#include "ovcore-dc-services-realtime-feeds.h"

void RealTimeDciFeeds::stopAll()
{
   LockGuard guard(m_lock);
   for (const std::shared_ptr<RealTimeDciFeed> &feed : m_feeds)
      feed->stopCount.fetch_add(1);
}

void RealTimeDciFeeds::clear()
{
   LockGuard guard(m_lock);
   m_feeds.clear();
}
