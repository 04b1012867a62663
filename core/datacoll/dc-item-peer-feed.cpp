// The standby server's side of the cluster data feed: the values the active
// server fed keep the previous raw value and the cache warm for the moment
// the standby takes over. Nothing is transformed, stored or checked here.
#include "ovcore-datacoll-item.h"

#include "ovcore-datacoll-owner.h"

#include <ovlog.h>

void DCItem::feedValueFromPeer(Timestamp timestamp, const wchar_t *rawValue, const wchar_t *value, bool stored, bool anomaly)
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   int64_t ms = timestamp.asMilliseconds();
   if (ms > m_prevValueTimestamp)
   {
      m_prevRawValue = ItemValue(rawValue, timestamp, false);
      m_prevValueTimestamp = ms;
      m_lastPollTime = ms;
      m_anomalyDetected = anomaly;
   }
   if (!stored)
      return;

   if (!m_cacheLoaded && m_requiredCacheSize == 0)
   {
      std::shared_ptr<DataCollectionOwner> owner = m_owner.lock();
      if (owner != nullptr)
         m_requiredCacheSize = calculateRequiredCacheSize(owner);
   }
   if (m_requiredCacheSize == 0 || (!m_cache.empty() && ms <= m_cache.front()->getTimestamp().asMilliseconds()))
      return;

   if (m_cache.size() >= m_requiredCacheSize)
      m_cache.pop_back();
   m_cache.insert(m_cache.begin(), std::make_unique<ItemValue>(value, timestamp, false));
   m_lastValueTimestamp = ms;
   if (!m_cacheLoaded && m_cache.size() == m_requiredCacheSize)
   {
      m_cacheLoaded = true;
      ovlog_debug_tag(L"dc.cache", 7, L"Cache for DCI %ls [%u] fully populated from cluster data feed", m_name.cstr(), m_id);
   }
}
