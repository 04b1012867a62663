// The texts of the history reads for a dialect and storage layout, which
// the Prepare functions of ovcore-datacoll-history.h prepare for the ones in
// use. Empty where the dialect has no form of the statement.
#pragma once

#include "ovcore-datacoll-history.h"
#include "ovcore-datacoll-storage.h"

#include <ovstring.h>

// The newest rows' reads take the row limit as their last parameter.
String DataSelectQuery(int syntax, StorageLayout layout, uint32_t targetId, int dciType, DCObjectStorageClass storageClass,
                       HistoricalDataType dataType, HistoryTimeBounds bounds);
String AggregatedDataSelectQuery(int syntax, StorageLayout layout, uint32_t targetId, DCObjectStorageClass storageClass, int64_t bucketSize,
                                 HistoryTimeBounds bounds);
// The rows a bucketed read on SQLite groups itself, oldest first: the
// timestamp, the stored text and its cast to a number.
String BucketSourceQuery(StorageLayout layout, uint32_t targetId, HistoryTimeBounds bounds);
db_statement_t *PrepareBucketSourceSelect(db_handle_t *hdb, uint32_t targetId, HistoryTimeBounds bounds);
// The rows a bucketed read on PostgreSQL groups itself, a page at a time:
// the timestamp and the stored text, oldest first, from the second
// parameter's timestamp to the third's.
constexpr int BUCKET_PAGE_ROWS = 16384;
String BucketPageQuery(StorageLayout layout, uint32_t targetId);
db_statement_t *PrepareBucketPageSelect(db_handle_t *hdb, uint32_t targetId);
// tier is HOURLY or DAILY.
String TieredDataSelectQuery(int syntax, uint32_t targetId, DciTier tier, DciAggregationFunction function, HistoryTimeBounds bounds);
