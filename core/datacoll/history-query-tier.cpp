// Which tier answers a history read, and how wide the buckets of an
// aggregated raw read are. A range that would return more raw points than
// the client can use reads the hourly tier, and one with more hours than
// that the daily tier, where the item has them.
#include "ovcore-datacoll-history.h"
#include "ovcore-datacoll-aggregation.h"
#include "ovcore-datacoll-storage.h"
#include "ovcore-datacoll-target.h"
#include "ovcore-kernel-configvars.h"

#include <ovdb.h>

#include <algorithm>
#include <limits>

namespace
{
struct TierAvailability
{
   bool hourly;
   bool daily;
};
} // namespace

// The server keeps tiers in the per-object layout (the rollups fill the
// target's aggregate tables) and on TimescaleDB in the storage-class
// layout (its continuous aggregates); the other layouts have none, even
// where an aggregate table is left over from an earlier layout.
static TierAvailability AvailableTiers(const DCItem &dci, uint32_t aggregateTableFlags)
{
   StorageLayout layout = CurrentStorageLayout();
   bool continuousAggregates = (g_dbSyntax == DB_SYNTAX_TSDB) && (layout == StorageLayout::StorageClasses);
   bool aggregateTables = (g_dbSyntax != DB_SYNTAX_TSDB) && (layout == StorageLayout::PerObject);
   bool hourly = continuousAggregates || (aggregateTables && (aggregateTableFlags & ODF_HAS_IDATA_1H_TABLE) != 0);
   bool daily = continuousAggregates || (aggregateTables && (aggregateTableFlags & ODF_HAS_IDATA_1D_TABLE) != 0);
   return {hourly && dci.isHourlyAggregationEligible(), daily};
}

static DciTier TierForRange(const DCItem &dci, TierAvailability tiers, int64_t from, int64_t to, int32_t maxPoints)
{
   if (from < 1 || to <= from)
      return DciTier::RAW;
   int64_t interval = dci.getEffectivePollingInterval();
   if (interval < 1)
      interval = 60;
   int64_t range = to - from;
   if (range / (interval * 1000) <= maxPoints)
      return DciTier::RAW;
   if (range / AGGREGATE_HOUR_MS <= maxPoints && tiers.hourly)
      return DciTier::HOURLY;
   if (tiers.daily)
      return DciTier::DAILY;
   return tiers.hourly ? DciTier::HOURLY : DciTier::RAW;
}

DciTier ResolveDciTier(DciTier requested, const DCObject &dci, int dciType, int64_t from, int64_t to, uint32_t aggregateTableFlags,
                       int32_t maxPoints)
{
   if (dciType != DCO_TYPE_ITEM || dci.getType() != DCO_TYPE_ITEM)
      return DciTier::RAW;
   const DCItem &item = static_cast<const DCItem &>(dci);
   if (!ConfigReadBoolean(L"DataCollection.Aggregation.Enabled", false) || !item.isAggregationEligible())
      return DciTier::RAW;
   TierAvailability tiers = AvailableTiers(item, aggregateTableFlags);
   switch (requested)
   {
   case DciTier::RAW:
      return DciTier::RAW;
   case DciTier::DAILY:
      return tiers.daily ? DciTier::DAILY : DciTier::RAW;
   case DciTier::HOURLY:
      return tiers.hourly ? DciTier::HOURLY : DciTier::RAW;
   default:
      return TierForRange(item, tiers, from, to, maxPoints);
   }
}

int64_t CalculateAggregationBucketSize(int64_t from, int64_t to, uint32_t points)
{
   // A caller's zero would divide by zero; it asks for one bucket.
   uint64_t buckets = std::max<uint32_t>(std::min(points, HISTORY_MAX_ROWS), 1);
   uint64_t range = static_cast<uint64_t>(to) - static_cast<uint64_t>(from);
   uint64_t size = range / buckets + ((range % buckets != 0) ? 1 : 0);
   return (size > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) ? std::numeric_limits<int64_t>::max()
                                                                              : static_cast<int64_t>(size);
}
