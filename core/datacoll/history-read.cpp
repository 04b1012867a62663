// Running a history select and turning its rows or buckets into JSON, shared by the
// modules that answer history reads, so that every reader binds, fetches
// and releases alike.
#include "ovcore-datacoll-history.h"

#include <ovdb.h>
#include <ovjson.h>
#include <ovtext.h>
#include <ovtime.h>

#include <cmath>

namespace
{
json_t *NumberOrNull(double value)
{
   // JSON has no form for NaN or infinity, so an average that overflowed goes out as null and the
   // row keeps its key.
   return std::isfinite(value) ? json_real(value) : json_null();
}

json_t *HistoryRow(int64_t timestamp)
{
   json_t *row = json_object();
   // A timestamp of 0 goes out as null, not as a date in 1970.
   json_object_set_new(row, "timestamp", (timestamp == 0) ? json_null() : json_string(FormatISO8601TimestampMs(timestamp).c_str()));
   return row;
}
} // namespace

HistoryRead::HistoryRead() : m_hdb(DBConnectionPoolAcquireConnection()) {}

HistoryRead::~HistoryRead()
{
   // The result depends on the statement and the statement on the connection, so they are released
   // in that order and the connection goes back last.
   if (m_result != nullptr)
      DBFreeResult(m_result);
   if (m_statement != nullptr)
      DBFreeStatement(m_statement);
   DBConnectionPoolReleaseConnection(m_hdb);
}

bool HistoryRead::run(db_statement_t *statement, uint32_t itemId, int64_t from, int64_t to)
{
   // Kept before anything can fail, so the destructor frees the statement even when the select
   // gives no result.
   m_statement = statement;
   if (m_statement == nullptr)
      return false;
   // The numbering follows the bounds present, as the statement's text does: with only an upper
   // bound, to is parameter 2. A newest-rows statement arrives with its limit already bound after
   // these.
   int parameter = 1;
   DBBind(m_statement, parameter++, DB_SQLTYPE_INTEGER, itemId);
   if (from != 0)
      DBBind(m_statement, parameter++, DB_SQLTYPE_BIGINT, from);
   if (to != 0)
      DBBind(m_statement, parameter++, DB_SQLTYPE_BIGINT, to);
   m_result = DBSelectPreparedUnbuffered(m_statement);
   return m_result != nullptr;
}

void AppendRawHistoryRows(db_unbuffered_result_t *result, json_t *rows)
{
   wchar_t text[STORED_VALUE_SIZE];
   while (DBFetch(result))
   {
      json_t *row = HistoryRow(DBGetFieldInt64(result, 0));
      json_object_set_new(row, "value", DBIsNull(result, 1) ? json_null() : json_string_w(DBGetField(result, 1, text, STORED_VALUE_SIZE)));
      json_array_append_new(rows, row);
   }
}

void AppendBucketHistoryRows(const std::vector<HistoryBucket> &buckets, json_t *rows)
{
   // Rows keep the order of the buckets, which ReadHistoryBuckets delivers newest first.
   for (const HistoryBucket &bucket : buckets)
   {
      json_t *row = HistoryRow(bucket.start);
      json_object_set_new(row, "avg", NumberOrNull(bucket.average));
      json_object_set_new(row, "min", NumberOrNull(bucket.minimum));
      json_object_set_new(row, "max", NumberOrNull(bucket.maximum));
      json_array_append_new(rows, row);
   }
}
