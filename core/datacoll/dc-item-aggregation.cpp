// Which items the hourly and daily aggregates cover, and the watermark from
// which an item's aggregates must be built again. New-value processing
// moves it back when a value older than it is stored; the aggregation moves
// it forward only when nobody moved it since it looked, and stores it itself.
#include "ovcore-datacoll-item.h"

#include "ovcore-datacoll-writer.h"

#include <cstdio>

static constexpr int32_t LONGEST_AGGREGATED_INTERVAL = 43200;
static constexpr int32_t LONGEST_HOURLY_AGGREGATED_INTERVAL = 1800;

bool DCItem::isAggregationEligible() const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   int type = getTransformedDataType();
   bool numeric = (type != DCI_DATA_TYPE_STRING) && (type != DCI_DATA_TYPE_NULL);
   return !m_aggregationDisabled && numeric && getEffectivePollingInterval() <= LONGEST_AGGREGATED_INTERVAL;
}

bool DCItem::isHourlyAggregationEligible() const
{
   return isAggregationEligible() && getEffectivePollingInterval() <= LONGEST_HOURLY_AGGREGATED_INTERVAL;
}

bool DCItem::isAggregationActive(bool enabled) const
{
   return enabled && isAggregationEligible();
}

void DCItem::pushBackAggregationWatermark(int64_t timestamp)
{
   if (timestamp <= 0 || m_aggregationWatermark == 0 || timestamp >= m_aggregationWatermark)
      return;
   m_aggregationWatermark = timestamp;
   wchar_t query[256];
   swprintf(
       query, 256,
       L"UPDATE items SET aggregation_watermark=%lld WHERE item_id=%u AND (aggregation_watermark IS NULL OR aggregation_watermark>%lld)",
       static_cast<long long>(timestamp), m_id, static_cast<long long>(timestamp));
   QueueSQLRequest(query);
}

bool DCItem::tryAdvanceAggregationWatermark(int64_t expected, int64_t newValue, int64_t *current)
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   if (m_aggregationWatermark == expected)
   {
      m_aggregationWatermark = newValue;
      return true;
   }
   if (current != nullptr)
      *current = m_aggregationWatermark;
   return false;
}

bool DCItem::setInitialAggregationWatermark(int64_t timestamp)
{
   if (timestamp < 1)
      return false;
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   if ((m_aggregationWatermark >= 1) && (timestamp >= m_aggregationWatermark))
      return false;
   m_aggregationWatermark = timestamp;
   return true;
}

int64_t DCItem::getAggregationWatermark() const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   return m_aggregationWatermark;
}
