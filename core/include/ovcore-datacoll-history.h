// Reads of items' stored history, shared by client requests, scripts, the
// data export and the modules: which tier answers a time range (raw values,
// hourly or daily aggregates), the statements that read the newest rows of
// a tier or raw values grouped into buckets on the fly, and values merged
// with their sample attributes. The builders prepare, and bind the row
// limit of the reads of the newest rows; the caller binds the rest, runs
// and reads. Every statement takes the item's ID as parameter 1 and returns
// rows newest first, the first column being the timestamp or bucket start
// in milliseconds. The reads of the newest rows are the connection's kept
// statements (DBPrepareCached): one use at a time per connection.
//
// Time bounds are chosen from the fixed forms of HistoryTimeBounds, which
// the builders write themselves in the form of the layout in use; a caller's
// values (a client's range among them) reach the statements only as bound
// parameters, never as SQL text.
//
// Thread-safety: any thread once the storage layout is set at start-up.
#pragma once

#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-sample-attributes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct db_handle_t;
struct db_statement_t;
struct db_unbuffered_result_t;
typedef struct json_t json_t;

// Stored values are texts of at most this many characters.
constexpr size_t STORED_VALUE_SIZE = 256;

enum class DciTier
{
   AUTOMATIC = 0,
   RAW = 1,
   HOURLY = 2,
   DAILY = 3
};

enum class DciAggregationFunction
{
   AVERAGE = 0,
   MINIMUM = 1,
   MAXIMUM = 2,
   MIN_MAX = 3
};

// The value columns a raw read returns after the timestamp.
enum class HistoricalDataType
{
   PROCESSED = 0,
   RAW = 1,
   RAW_AND_PROCESSED = 2,
   FULL_TABLE = 3
};

// Seconds to milliseconds held within 64 bits: a bound far in the past or
// the future stays one instead of wrapping round.
constexpr int64_t ClampedMilliseconds(int64_t seconds)
{
   constexpr int64_t limit = INT64_C(9223372036854775);
   return ((seconds < -limit) ? -limit : (seconds > limit) ? limit : seconds) * 1000;
}

// The bounds a statement binds after the item's ID, in this order: from,
// then to (milliseconds, both inclusive).
struct HistoryTimeBounds
{
   bool from;
   bool to;
};

// One stored sample with its quality data; a sample that carries no value
// has the value NaN.
struct AttributedSample
{
   int64_t timestamp;
   double value;
   SampleAttributes attributes;
};

// The largest number of rows and buckets a history read returns.
inline constexpr uint32_t HISTORY_MAX_ROWS = 200000;

// The tier to read (raw, hourly or daily) for the range from..to (ms) of
// an item of the type (DCO_TYPE_ITEM or DCO_TYPE_TABLE) on a target with
// those runtime flags (ODF_HAS_IDATA_1H_TABLE, ODF_HAS_IDATA_1D_TABLE).
// Tiers are offered only where they are kept: the aggregate tables of the
// per-object layout, or TimescaleDB's continuous aggregates in the storage
// class layout. maxPoints is "DataCollection.Aggregation.MaxAutoSelectPoints".
DciTier ResolveDciTier(DciTier requested, const DCObject &dci, int dciType, int64_t from, int64_t to, uint32_t aggregateTableFlags,
                       int32_t maxPoints);

// The newest maxRows raw rows of an item of the type on the target. Null
// when the database has no form of it or the statement cannot be prepared.
db_statement_t *PrepareDataSelect(db_handle_t *hdb, uint32_t targetId, int dciType, DCObjectStorageClass storageClass, uint32_t maxRows,
                                  HistoricalDataType dataType, HistoryTimeBounds bounds);

// Bucket start, mean, minimum and maximum of a single-value item's numeric
// raw values per bucket of bucketSize ms.
db_statement_t *PrepareAggregatedDataSelect(db_handle_t *hdb, uint32_t targetId, DCObjectStorageClass storageClass, int64_t bucketSize,
                                            HistoryTimeBounds bounds);

// The newest maxRows buckets of the hourly or daily tier: the function's
// columns, then the sample count.
db_statement_t *PrepareTieredDataSelect(db_handle_t *hdb, uint32_t targetId, DciTier tier, DciAggregationFunction function,
                                        uint32_t maxRows, HistoryTimeBounds bounds);

// The bucket size (ms) that splits from..to into at most points buckets
// (at most HISTORY_MAX_ROWS). The range is taken without sign, so one that
// runs backwards gives a bucket wider than any range, at most INT64_MAX.
int64_t CalculateAggregationBucketSize(int64_t from, int64_t to, uint32_t points);

// The item's values from..to (ms, inclusive) with their attributes, newest
// first, samples that carry no value among them. False, with the list
// empty, when the rows cannot be read.
bool ReadAttributedSamples(const DCItem &dci, int64_t from, int64_t to, std::vector<AttributedSample> *samples);

// One history read on a pooled connection: the statement a builder above
// prepared on connection(), bound with the item's ID and the bounds given
// (ms; 0 is no bound, as the builder was told) and run unbuffered. The
// statement, its result and the connection are released on every way out.
class HistoryRead
{
 public:
   HistoryRead();
   ~HistoryRead();
   HistoryRead(const HistoryRead &) = delete;
   HistoryRead &operator=(const HistoryRead &) = delete;

   db_handle_t *connection() const { return m_hdb; }
   // Takes the statement over; false when it is null or the select fails.
   bool run(db_statement_t *statement, uint32_t itemId, int64_t from, int64_t to);
   db_unbuffered_result_t *result() const { return m_result; }

 private:
   db_handle_t *m_hdb;
   db_statement_t *m_statement = nullptr;
   db_unbuffered_result_t *m_result = nullptr;
};

// One bucket of a bucketed read: its start (ms) and its numeric values'
// mean, minimum and maximum.
struct HistoryBucket
{
   int64_t start;
   double average;
   double minimum;
   double maximum;
};

// The non-empty buckets of bucketSize ms of the item's numeric raw values
// from..to (ms; 0 is no bound), newest first, read on the read's connection
// for the item on that target. False, with the list empty, when the rows
// cannot be read.
bool ReadHistoryBuckets(HistoryRead *read, uint32_t targetId, const DCItem &item, int64_t bucketSize, int64_t from, int64_t to,
                        std::vector<HistoryBucket> *buckets);

// The rows of a raw read ({"timestamp", "value"}) appended to the array one
// by one, so a read of the full row limit is never held twice, or the
// buckets of a bucketed read ({"timestamp", "avg", "min", "max"}).
// Timestamps are ISO 8601 with milliseconds, null for 0; a stored null and
// a number that is not finite are null.
void AppendRawHistoryRows(db_unbuffered_result_t *result, json_t *rows);
void AppendBucketHistoryRows(const std::vector<HistoryBucket> &buckets, json_t *rows);
