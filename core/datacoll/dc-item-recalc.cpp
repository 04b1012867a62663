// Replaying stored raw values through the transformation. The item is a
// private copy, so its previous-value state and cache follow the replay
// alone; the live item keeps collecting meanwhile.
#include "ovcore-datacoll-item.h"

#include "ovcore-datacoll-owner.h"
#include "ovcore-objects-classes.h"

void DCItem::prepareForRecalc()
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   m_prevValueTimestamp = 0;
   m_lastPollTime = 0;
   updateCacheSizeInternal(false);
}

DataCollectionError DCItem::recalculateValue(ItemValue *value)
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   std::shared_ptr<DataCollectionOwner> owner = m_owner.lock();
   if (owner == nullptr)
      return DCE_COLLECTION_ERROR;
   int64_t ms = value->getTimestamp().asMilliseconds();
   if (m_prevValueTimestamp == 0)
      m_prevRawValue = *value;
   ItemValue rawValue = *value;

   if (owner->getObjectClass() != OBJECT_CLUSTER || (m_flags & TRANSFORM_AGGREGATED))
   {
      DataCollectionError rc = transform(value, (ms > m_prevValueTimestamp) ? ms - m_prevValueTimestamp : 0);
      if (rc != DCE_SUCCESS)
         return rc;
   }
   if (ms > m_prevValueTimestamp)
   {
      m_prevRawValue = rawValue;
      m_prevValueTimestamp = ms;
   }
   if (!m_cache.empty() && ms >= m_prevValueTimestamp)
   {
      m_cache.pop_back();
      m_cache.insert(m_cache.begin(), std::make_unique<ItemValue>(*value));
   }
   m_lastPollTime = ms;
   return DCE_SUCCESS;
}
