// The housekeeper's throttle: a run pauses while the writers' queue is above its high watermark
// until it drains to the low one, and stops at shutdown or when the node is fenced.
#include "housekeeper-internal.h"

#include <ovcore-kernel-ha.h>
#include <ovlog.h>

// A paused run looks at the queues again at least this often.
static constexpr uint32_t THROTTLE_RECHECK_MS = 30000;

bool HousekeeperThrottle::check()
{
   if (HACheckFence())
      return false;
   if (m_highWatermark == 0)
      return !m_shutdown.load();

   uint64_t size = m_queueSize();
   if (size < m_highWatermark)
      return !m_shutdown.load();

   ovlog_debug_tag(HOUSEKEEPER_DEBUG_TAG, 1, L"Housekeeper paused (queue size %llu, high watermark %llu, low watermark %llu)",
                   static_cast<unsigned long long>(size), static_cast<unsigned long long>(m_highWatermark),
                   static_cast<unsigned long long>(m_lowWatermark));
   while (size > m_lowWatermark && !m_shutdown.load())
   {
      m_wakeup.wait(THROTTLE_RECHECK_MS);
      size = m_queueSize();
   }
   ovlog_debug_tag(HOUSEKEEPER_DEBUG_TAG, 1, L"Housekeeper resumed (queue size %llu)", static_cast<unsigned long long>(size));
   return !m_shutdown.load();
}
