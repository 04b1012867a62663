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
// The rows a bucketed read on SQLite or PostgreSQL groups itself, oldest
// first: the timestamp, the stored text and on SQLite its cast to a number.
String BucketSourceQuery(int syntax, StorageLayout layout, uint32_t targetId, HistoryTimeBounds bounds);
db_statement_t *PrepareBucketSourceSelect(db_handle_t *hdb, uint32_t targetId, HistoryTimeBounds bounds);
// tier is HOURLY or DAILY.
String TieredDataSelectQuery(int syntax, uint32_t targetId, DciTier tier, DciAggregationFunction function, HistoryTimeBounds bounds);
