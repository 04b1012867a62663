// The stored history of a single-value item as a web client reads it: the
// newest raw values of a range, the range's raw values grouped into
// buckets, the hourly or daily tier, or the cached last value alone when
// only that is asked for. Rows go from the unbuffered select straight into
// the answer's array, so a read of the full row limit is never held twice.
#include "datacoll.h"

#include <ovcore-datacoll-history.h>
#include <ovcore-datacoll-item.h>
#include <ovcore-datacoll-target.h>
#include <ovcore-kernel-configvars.h>

#include <ovdb.h>
#include <ovjson.h>

#include <strings.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// What the client asked for, normalized; times in ms, 0 is no bound.
struct HistoryRequest
{
   int32_t historicalDataType;
   uint32_t rowLimit;
   uint32_t maxDataPoints;
   int64_t from;
   int64_t to;
   DciTier tier;
   DciAggregationFunction function;
};

// Choices given by name or by code; anything else is the default.
int NamedChoice(const char *text, const char *const names[3])
{
   if (text == nullptr)
      return 0;
   for (int i = 0; i < 3; i++)
   {
      char code[2] = {static_cast<char>('1' + i), 0};
      if ((strcasecmp(text, names[i]) == 0) || (strcmp(text, code) == 0))
         return i + 1;
   }
   return 0;
}

DciTier RequestedTier(const char *text)
{
   static const char *const names[3] = {"raw", "hourly", "daily"};
   return static_cast<DciTier>(NamedChoice(text, names));
}

DciAggregationFunction RequestedFunction(const char *text)
{
   static const char *const names[3] = {"min", "max", "minmax"};
   return static_cast<DciAggregationFunction>(NamedChoice(text, names));
}

const char *TierName(DciTier tier)
{
   switch (tier)
   {
   case DciTier::RAW:
      return "raw";
   case DciTier::HOURLY:
      return "hourly";
   case DciTier::DAILY:
      return "daily";
   default:
      return "auto";
   }
}

// Seconds as milliseconds, clamped where the product would overflow.
int64_t SecondsToMs(int64_t seconds)
{
   constexpr int64_t LIMIT = INT64_MAX / 1000;
   if (seconds > LIMIT)
      return LIMIT * 1000;
   if (seconds < -LIMIT)
      return -LIMIT * 1000;
   return seconds * 1000;
}

HistoryRequest ReadRequest(Context *context)
{
   HistoryRequest request;
   request.historicalDataType = context->getQueryParameterAsInt32("historicalDataType", 0);
   uint32_t maxRows = context->getQueryParameterAsUInt32("maxRows", 0);
   request.rowLimit = ((maxRows >= 1) && (maxRows <= HISTORY_MAX_ROWS)) ? maxRows : HISTORY_MAX_ROWS;
   request.maxDataPoints = context->getQueryParameterAsUInt32("maxDataPoints", 0);
   request.from = SecondsToMs(context->getQueryParameterAsTime("timeFrom", 0));
   request.to = SecondsToMs(context->getQueryParameterAsTime("timeTo", 0));
   request.tier = RequestedTier(context->getQueryParameter("tier"));
   request.function = RequestedFunction(context->getQueryParameter("function"));
   return request;
}

uint32_t AggregateTableFlags(const DataCollectionTarget &target)
{
   return (target.hasAggregateTable(true) ? ODF_HAS_IDATA_1H_TABLE : 0) | (target.hasAggregateTable(false) ? ODF_HAS_IDATA_1D_TABLE : 0);
}

// The width (ms) of the buckets that raw values are grouped into, or 0 when
// they go out as they are stored.
int64_t BucketSize(const HistoryRequest &request, const DCItem &item)
{
   bool bucketed = (request.from != 0) && (request.maxDataPoints != 0) && (item.getTransformedDataType() != DCI_DATA_TYPE_STRING) &&
                   (request.tier == DciTier::RAW) && (request.to != 0) && (request.from < request.to);
   return bucketed ? CalculateAggregationBucketSize(request.from, request.to, request.maxDataPoints) : 0;
}

bool IsCachedValueRead(const HistoryRequest &request, int64_t bucketSize)
{
   return (request.tier == DciTier::RAW) && (request.rowLimit == 1) && (bucketSize == 0) && (request.to == 0) &&
          (request.historicalDataType == 0);
}

json_t *NumberOrNull(double value)
{
   return std::isfinite(value) ? json_real(value) : json_null();
}

json_t *ValueRow(int64_t timestamp)
{
   json_t *row = json_object();
   json_object_set_new(row, "timestamp", json_timestamp_ms_or_null(timestamp));
   return row;
}

// The tier's columns after the bucket start follow the function; the
// sample count comes last.
void AppendTierRows(db_unbuffered_result_t *result, json_t *values, DciAggregationFunction function)
{
   static const char *const minMaxColumns[] = {"avg", "min", "max"};
   const char *singleColumn =
       (function == DciAggregationFunction::MINIMUM) ? "min" : ((function == DciAggregationFunction::MAXIMUM) ? "max" : "avg");
   bool minMax = (function == DciAggregationFunction::MIN_MAX);
   int countColumn = minMax ? 4 : 2;
   while (DBFetch(result))
   {
      json_t *row = ValueRow(DBGetFieldInt64(result, 0));
      for (int column = 1; column < countColumn; column++)
         json_object_set_new(row, minMax ? minMaxColumns[column - 1] : singleColumn, NumberOrNull(DBGetFieldDouble(result, column)));
      json_object_set_new(row, "sampleCount", json_integer(DBGetFieldInt64(result, countColumn)));
      json_array_append_new(values, row);
   }
}

// Prepares the statement of the tier or raw read asked for on the read's
// connection and runs it; false when it cannot be prepared or run.
bool RunHistoryRead(HistoryRead *read, const DataCollectionTarget &target, const DCItem &item, const HistoryRequest &request)
{
   HistoryTimeBounds bounds{request.from != 0, request.to != 0};
   db_statement_t *statement;
   if (request.tier != DciTier::RAW)
      statement = PrepareTieredDataSelect(read->connection(), target.getId(), request.tier, request.function, request.rowLimit, bounds);
   else
      statement = PrepareDataSelect(read->connection(), target.getId(), DCO_TYPE_ITEM, item.getStorageClass(), request.rowLimit,
                                    static_cast<HistoricalDataType>(request.historicalDataType), bounds);
   return read->run(statement, item.getId(), request.from, request.to);
}

// The read's rows appended to the array; false when they cannot be read.
bool ReadHistoryRows(const DataCollectionTarget &target, const DCItem &item, const HistoryRequest &request, int64_t bucketSize,
                     json_t *values)
{
   HistoryRead read;
   if (bucketSize != 0)
   {
      std::vector<HistoryBucket> buckets;
      if (!ReadHistoryBuckets(&read, target.getId(), item, bucketSize, request.from, request.to, &buckets))
         return false;
      AppendBucketHistoryRows(buckets, values);
      return true;
   }
   if (!RunHistoryRead(&read, target, item, request))
      return false;
   if (request.tier != DciTier::RAW)
      AppendTierRows(read.result(), values, request.function);
   else
      AppendRawHistoryRows(read.result(), values);
   return true;
}

json_t *HistoryResponse(const DCItem &item, DciTier tier, json_t *values)
{
   json_t *response = json_object();
   json_object_set_new(response, "description", json_string_w(item.getDescription().cstr()));
   json_object_set_new(response, "unitName", json_string_w(item.getUnitName().cstr()));
   json_object_set_new(response, "tierServed", json_string(TierName(tier)));
   json_object_set_new(response, "values", values);
   return response;
}

// The one-row answer from memory; null when the item holds no value. A
// placeholder stands for a value the cache has not loaded yet, which the
// database holds.
json_t *CachedValueRows(const DCItem &item)
{
   std::unique_ptr<ItemValue> value = item.getInternalLastValue();
   if ((value == nullptr) || value->isPlaceholder())
      return nullptr;
   json_t *row = ValueRow(value->getTimestamp().asMilliseconds());
   json_object_set_new(row, "value", json_string_w(value->getString()));
   json_t *values = json_array();
   json_array_append_new(values, row);
   return values;
}

int ReadItemHistory(Context *context, const DataCollectionTarget &target, const DCItem &item)
{
   HistoryRequest request = ReadRequest(context);
   int32_t maxPoints = ConfigReadInt(L"DataCollection.Aggregation.MaxAutoSelectPoints", 5000);
   request.tier = ResolveDciTier(request.tier, item, DCO_TYPE_ITEM, request.from, request.to, AggregateTableFlags(target), maxPoints);
   int64_t bucketSize = BucketSize(request, item);

   if (IsCachedValueRead(request, bucketSize))
   {
      json_t *values = CachedValueRows(item);
      if (values != nullptr)
         return AnswerWithDocument(context, HistoryResponse(item, DciTier::RAW, values), 200);
   }

   json_t *values = json_array();
   if (!ReadHistoryRows(target, item, request, bucketSize, values))
   {
      json_decref(values);
      context->setErrorResponse("Database failure");
      return 500;
   }

   json_t *response = HistoryResponse(item, request.tier, values);
   if ((request.tier != DciTier::RAW) || (bucketSize != 0))
      json_object_set_new(response, "aggregated", json_true());
   if (bucketSize != 0)
      json_object_set_new(response, "bucketSize", json_integer(bucketSize));
   return AnswerWithDocument(context, response, 200);
}
} // namespace

int H_DataCollectionHistory(Context *context)
{
   std::shared_ptr<NetObj> object;
   int status = OpenDataCollectionObject(context, true, &object);
   std::shared_ptr<DCObject> dci;
   if (status == 0)
      status = FindRequestedDci(context, *object, DCO_TYPE_ITEM, "This endpoint can be used only for single-value DCIs", &dci);
   return (status != 0) ? status
                        : ReadItemHistory(context, static_cast<const DataCollectionTarget &>(*object), static_cast<const DCItem &>(*dci));
}
