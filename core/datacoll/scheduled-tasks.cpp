// The scheduled hourly and daily rollups of collected data into their aggregates.
#include "ovcore-datacoll.h"
#include "ovcore-datacoll-aggregation.h"

#include <ovtime.h>

void HourlyDataRollupTask(const std::shared_ptr<ScheduledTaskParameters> &)
{
   HourlyDataAggregationRollup(GetCurrentTimeMs());
}

void DailyDataRollupTask(const std::shared_ptr<ScheduledTaskParameters> &)
{
   DailyDataAggregationRollup(GetCurrentTimeMs());
}
