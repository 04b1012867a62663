// The hourly and daily aggregate tiers of single-value items in the
// per-object layout: rollups from the values (hourly, steered by each item's
// watermark) and from the hourly buckets (daily, the last week again each
// run), the start of existing history when aggregation is first enabled,
// and pruning by aggregate retention. Times are milliseconds, buckets UTC.
//
// Thread-safety: any thread; each run uses the connection it is given or
// one pooled connection.
#pragma once

#include <ovstring.h>

#include <cstdint>
#include <functional>
#include <vector>

struct db_handle_t;

inline constexpr wchar_t AGGREGATION_LOG_TAG[] = L"dc.aggregation";
inline constexpr int64_t AGGREGATE_HOUR_MS = 3600000;
inline constexpr int64_t AGGREGATE_DAY_MS = 86400000;

class DataCollectionTarget;
class DCItem;

// Calls action for each single-value item of every target that is
// aggregation-active with enabled and polled at most every
// maxPollingInterval seconds, until shutdown; the number of calls.
int ForEachAggregationEligibleDCI(db_handle_t *hdb, int32_t maxPollingInterval, bool enabled,
                                  const std::function<void(db_handle_t *, DataCollectionTarget *, DCItem *)> &action);

// One rollup run as at now; the scheduled tasks pass the current time.
void HourlyDataAggregationRollup(int64_t now);
void DailyDataAggregationRollup(int64_t now);

// Deletes the tier's buckets older than each item's aggregate retention
// (defaultRetention days where the item sets none).
void PruneAggregateTable(db_handle_t *hdb, DataCollectionTarget *target, bool hourly, int32_t defaultRetention, int64_t now);

// Starts each eligible item's watermark at its oldest stored value, once.
void BackfillNonTSDBAggregates();

// On TimescaleDB the continuous aggregates of each storage class keep the
// tiers; the server only sets their refresh and retention policies. The
// statements, in the order they run: removing and adding both policies of
// both tiers (offset in days, interval in seconds, retentions in days),
// removing the refresh policies, and refreshing a tier's aggregate.
std::vector<String> TSDBPolicyAttachStatements(int32_t refreshStartOffset, int32_t refreshInterval, int32_t hourlyRetention,
                                               int32_t dailyRetention);
std::vector<String> TSDBRefreshPolicyRemovalStatements();
String TSDBAggregateRefreshStatement(bool hourly, int storageClass);

// Sets the policies from the configuration; results are not checked.
void AttachTSDBAggregationPolicies(db_handle_t *hdb);
// Refreshes every aggregate over all history, then attaches the policies.
void BackfillTSDBAggregates();
