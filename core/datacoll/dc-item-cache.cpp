// The value cache of single-value items: the newest values in memory,
// newest first, as many as the longest span a threshold function or a
// condition reads. A cache that must grow takes placeholders, which new
// values push out, unless its missing span is long or the item cannot
// refill it soon: then the cache loader reads its history
// (dc-item-cache-load.cpp).
#include "dc-item-cache-internal.h"
#include "ovcore-datacoll-item.h"

#include "ovcore-datacoll-owner.h"
#include "ovcore-datacoll-threshold.h"
#include "ovcore-datacoll.h"
#include "ovcore-objects-classes.h"
#include "ovcore-objects-indexes.h"

#include <ovarray.h>
#include <ovlog.h>

// Above this span of missing polls the history is read rather than waited for.
static const int64_t MAX_REFILL_SECONDS = 300;

uint32_t DCItem::calculateRequiredCacheSize(const std::shared_ptr<DataCollectionOwner> &owner) const
{
   if (!owner->isDataCollectionTarget())
      return 0;
   if (owner->getObjectClass() == OBJECT_CLUSTER && !(m_flags & AGGREGATE_ON_CLUSTER))
      return 0;
   if (m_instanceDiscoveryMethod != IDM_NONE)
      return 0;

   uint32_t size = 1;
   if (m_thresholds != nullptr)
   {
      for (int i = 0; i < m_thresholds->size(); i++)
      {
         const Threshold *threshold = m_thresholds->get(i);
         if (threshold->getFunction() != F_LAST && threshold->getFunction() != F_ERROR)
            size = std::max(size, threshold->getSampleCount());
      }
   }
   // Conditions read the item by its identifier alone, whoever owns it.
   g_idxConditionById.forEach(
       [this, &size](NetObj *object)
       {
          size = std::max(size, object->getCacheSizeForDCI(m_id));
          return EnumerationCallbackResult::CONTINUE;
       });
   return size;
}

// Push, OTLP and computed items and advanced schedules may bring no value
// for a long time, so their history is always read.
bool DCItem::needsHistoryLoad(uint32_t missing) const
{
   if (m_origin == DCI_ORIGIN_PUSH || m_origin == DCI_ORIGIN_OTLP || m_origin == DCI_ORIGIN_COMPUTED)
      return true;
   if (m_pollingScheduleType == DCI_SCHEDULE_ADVANCED)
      return true;
   return static_cast<int64_t>(missing) * getEffectivePollingInterval() > MAX_REFILL_SECONDS;
}

void DCItem::updateCacheSizeInternal(bool allowLoad)
{
   std::shared_ptr<DataCollectionOwner> owner = m_owner.lock();
   if (owner == nullptr)
   {
      ovlog_debug(3, L"DCItem::updateCacheSize() called for DCI %d when m_owner == nullptr", m_id);
      return;
   }

   m_requiredCacheSize = calculateRequiredCacheSize(owner);
   ovlog_debug_tag(DEBUG_TAG_CACHE, 8, L"DCItem::updateCacheSizeInternal(dci=\"%ls\", node=%ls [%d]): requiredSize=%d cacheSize=%d",
                   m_name.cstr(), owner->getName(), owner->getId(), m_requiredCacheSize, static_cast<int>(m_cache.size()));
   if (m_cache.size() > m_requiredCacheSize)
   {
      m_cacheDroppedValues = true;
      m_cache.resize(m_requiredCacheSize);
      m_cache.shrink_to_fit();
   }
   else if (m_cache.size() < m_requiredCacheSize)
   {
      if (allowLoad && m_ownerId != 0 && needsHistoryLoad(m_requiredCacheSize - static_cast<uint32_t>(m_cache.size())))
      {
         m_cacheLoaded = false;
         g_dciCacheLoaderQueue.put(m_ownerId, m_id);
         return;
      }
      fillCacheWithPlaceholders();
      ovlog_debug_tag(DEBUG_TAG_CACHE, 7, L"Cache load skipped for parameter %ls [%u]", m_name.cstr(), m_id);
      m_cacheLoaded = true;
   }
}

void DCItem::loadCache()
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   updateCacheSizeInternal(true);
}

void DCItem::fillCacheWithPlaceholders()
{
   while (m_cache.size() < m_requiredCacheSize)
      m_cache.push_back(std::make_unique<ItemValue>(ItemValue::placeholder()));
}

bool DCItem::isCacheLoaded()
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   return m_cacheLoaded;
}

uint64_t DCItem::getCacheMemoryUsage() const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   uint64_t usage = m_cache.size() * sizeof(std::unique_ptr<ItemValue>);
   for (const auto &value : m_cache)
      usage += value->getMemoryUsage();
   return usage;
}

std::vector<ItemValue> DCItem::getCachedValues() const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   std::vector<ItemValue> values;
   values.reserve(m_cache.size());
   for (const auto &value : m_cache)
      values.push_back(*value);
   return values;
}

// The only writer of new values: the value record itself becomes the
// newest entry. A value older than the previous one enters only a
// single-value cache that is still empty. While the history load is
// pending the cache grows up to its size, so that the load finds every
// value that came meanwhile.
void DCItem::updateCache(ItemValue &&value)
{
   Timestamp timestamp = value.getTimestamp();
   bool awaitingLoad = !m_cacheLoaded && m_cache.size() < m_requiredCacheSize && m_requiredCacheSize > 1;
   if ((!m_cache.empty() || awaitingLoad) && timestamp.asMilliseconds() >= m_prevValueTimestamp)
   {
      // The oldest entry's record takes the new value: no allocation a value.
      std::unique_ptr<ItemValue> entry;
      if (!awaitingLoad)
      {
         m_cacheDroppedValues = m_cacheDroppedValues || !m_cache.back()->isPlaceholder();
         entry = std::move(m_cache.back());
         m_cache.pop_back();
         *entry = std::move(value);
      }
      else
      {
         entry = std::make_unique<ItemValue>(std::move(value));
      }
      m_cache.insert(m_cache.begin(), std::move(entry));
      m_lastValueTimestamp = timestamp.asMilliseconds();
   }
   else if (!m_cacheLoaded && m_requiredCacheSize == 1)
   {
      m_cache.clear();
      m_cache.push_back(std::make_unique<ItemValue>(std::move(value)));
      m_cacheLoaded = true;
      m_lastValueTimestamp = timestamp.asMilliseconds();
   }
}
