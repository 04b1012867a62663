// Which items the hourly and daily aggregates cover, and the watermark from
// which an item's aggregates must be built again: a stored value older than
// it moves it back, in memory and in the items table.
#include "ovcore-datacoll-item.h"

#include "ovcore-datacoll-writer.h"

#include <cstdio>

static constexpr int32_t LONGEST_AGGREGATED_INTERVAL = 43200;

bool DCItem::isAggregationEligible() const
{
   int type = (m_transformedDataType != DCI_DATA_TYPE_NULL) ? m_transformedDataType : m_dataType;
   bool numeric = (type != DCI_DATA_TYPE_STRING) && (type != DCI_DATA_TYPE_NULL);
   return !m_aggregationDisabled && numeric && getEffectivePollingInterval() <= LONGEST_AGGREGATED_INTERVAL;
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
   swprintf(query, 256, L"UPDATE items SET aggregation_watermark=%lld WHERE item_id=%u AND (aggregation_watermark IS NULL OR aggregation_watermark>%lld)",
            static_cast<long long>(timestamp), m_id, static_cast<long long>(timestamp));
   QueueSQLRequest(query);
}
