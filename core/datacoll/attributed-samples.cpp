// An item's stored values merged with their sample attributes. A sample
// that carries no value has an attribute row and no value row, so it is
// read from the attributes alone and placed among the values by time.
#include "ovcore-datacoll-history.h"
#include "../kernel/pooled-connection.h"

#include <ovdb.h>

#include <cmath>

namespace
{
struct StoredAttributes
{
   int64_t timestamp;
   SampleAttributes attributes;
};
} // namespace

static bool CarriesNoValue(const SampleAttributes &attributes)
{
   return attributes.quality == SAMPLE_QUALITY_NO_VALUE;
}

// Binds the item and the range, runs the statement and frees it; null when
// it was not prepared or fails.
static db_result_t *SelectRange(db_statement_t *statement, uint32_t itemId, int64_t from, int64_t to)
{
   if (statement == nullptr)
      return nullptr;
   DBBind(statement, 1, DB_SQLTYPE_INTEGER, itemId);
   DBBind(statement, 2, DB_SQLTYPE_BIGINT, from);
   DBBind(statement, 3, DB_SQLTYPE_BIGINT, to);
   db_result_t *result = DBSelectPrepared(statement);
   DBFreeStatement(statement);
   return result;
}

static bool ReadStoredAttributes(db_handle_t *hdb, uint32_t itemId, int64_t from, int64_t to, std::vector<StoredAttributes> *stored)
{
   db_result_t *result = SelectRange(DBPrepare(hdb, L"SELECT sample_timestamp,quality,flags,lower_bound,upper_bound,completeness,method_id "
                                                    L"FROM dci_sample_attributes WHERE item_id=? AND sample_timestamp>=? AND "
                                                    L"sample_timestamp<=? ORDER BY sample_timestamp DESC"),
                                     itemId, from, to);
   if (result == nullptr)
      return false;
   int rows = DBGetNumRows(result);
   stored->reserve(rows);
   for (int row = 0; row < rows; row++)
   {
      StoredAttributes entry{DBGetFieldInt64(result, row, 0), {}};
      SampleAttributes &attributes = entry.attributes;
      attributes.quality = static_cast<uint16_t>(DBGetFieldInt32(result, row, 1));
      attributes.hasBounds = (DBGetFieldInt32(result, row, 2) & 1) != 0;
      if (attributes.hasBounds)
      {
         attributes.lowerBound = DBGetFieldDouble(result, row, 3);
         attributes.upperBound = DBGetFieldDouble(result, row, 4);
      }
      attributes.completeness = DBGetFieldDouble(result, row, 5);
      attributes.methodId = DBGetFieldUInt32(result, row, 6);
      stored->push_back(entry);
   }
   DBFreeResult(result);
   return true;
}

// Both lists are newest first; attributes newer than the value that have
// no value row of their own are samples without value.
static void MergeValues(db_result_t *values, const std::vector<StoredAttributes> &stored, std::vector<AttributedSample> *samples)
{
   size_t next = 0;
   int rows = DBGetNumRows(values);
   for (int row = 0; row < rows; row++)
   {
      AttributedSample sample{DBGetFieldInt64(values, row, 0), DBGetFieldDouble(values, row, 1), {}};
      for (; next < stored.size() && stored[next].timestamp > sample.timestamp; next++)
      {
         if (CarriesNoValue(stored[next].attributes))
            samples->push_back({stored[next].timestamp, NAN, stored[next].attributes});
      }
      if (next < stored.size() && stored[next].timestamp == sample.timestamp)
      {
         sample.attributes = stored[next++].attributes;
         if (CarriesNoValue(sample.attributes))
            sample.value = NAN;
      }
      samples->push_back(sample);
   }
   for (; next < stored.size(); next++)
   {
      if (CarriesNoValue(stored[next].attributes))
         samples->push_back({stored[next].timestamp, NAN, stored[next].attributes});
   }
}

bool ReadAttributedSamples(const DCItem &dci, int64_t from, int64_t to, std::vector<AttributedSample> *samples)
{
   samples->clear();
   PooledConnection hdb;
   std::vector<StoredAttributes> stored;
   if (hdb.get() == nullptr || !ReadStoredAttributes(hdb.get(), dci.getId(), from, to, &stored))
      return false;
   db_result_t *values = SelectRange(PrepareDataSelect(hdb.get(), dci.getOwnerId(), DCO_TYPE_ITEM, dci.getStorageClass(), INT32_MAX,
                                                       HistoricalDataType::PROCESSED, HistoryTimeBounds{true, true}),
                                     dci.getId(), from, to);
   if (values == nullptr)
      return false;
   MergeValues(values, stored, samples);
   DBFreeResult(values);
   return true;
}
