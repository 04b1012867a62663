// The stored history of a single-value item as a web client reads it: the
// newest raw values of a range, the range's raw values grouped into
// buckets, the hourly or daily tier, or the cached last value alone when
// only that is asked for. Rows go from the unbuffered select straight into
// the answer's text, so a read of the full row limit is never held twice
// and no row is built as a document.
#include "datacoll.h"

#include <ovcore-datacoll-history.h>
#include <ovcore-datacoll-item.h>
#include <ovcore-datacoll-target.h>
#include <ovcore-kernel-configvars.h>

#include <ovdb.h>
#include <ovjson-writer.h>

#include <strings.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Stored values are texts of at most this many characters.
constexpr size_t STORED_VALUE_SIZE = 256;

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

// Rows go out as they are fetched: each row's members are written into the
// answer's text, so no row is built as a document and freed.
void WriteRawRows(db_unbuffered_result_t *result, JsonTextWriter &out)
{
   wchar_t text[STORED_VALUE_SIZE];
   while (DBFetch(result))
   {
      out.beginObject().name("timestamp").timestampMs(DBGetFieldInt64(result, 0)).name("value");
      if (DBIsNull(result, 1))
         out.null();
      else
         out.text(DBGetField(result, 1, text, STORED_VALUE_SIZE));
      out.endObject();
   }
}

void WriteBucketRows(const std::vector<HistoryBucket> &buckets, JsonTextWriter &out)
{
   for (const HistoryBucket &bucket : buckets)
   {
      out.beginObject().name("timestamp").timestampMs(bucket.start);
      out.name("avg").real(bucket.average).name("min").real(bucket.minimum);
      out.name("max").real(bucket.maximum).endObject();
   }
}

// The tier's columns after the bucket start follow the function; the
// sample count comes last.
void WriteTierRows(db_unbuffered_result_t *result, JsonTextWriter &out, DciAggregationFunction function)
{
   static const char *const minMaxColumns[] = {"avg", "min", "max"};
   const char *singleColumn =
       (function == DciAggregationFunction::MINIMUM) ? "min" : ((function == DciAggregationFunction::MAXIMUM) ? "max" : "avg");
   bool minMax = (function == DciAggregationFunction::MIN_MAX);
   int countColumn = minMax ? 4 : 2;
   while (DBFetch(result))
   {
      out.beginObject().name("timestamp").timestampMs(DBGetFieldInt64(result, 0));
      for (int column = 1; column < countColumn; column++)
         out.name(minMax ? minMaxColumns[column - 1] : singleColumn).real(DBGetFieldDouble(result, column));
      out.name("sampleCount").integer(DBGetFieldInt64(result, countColumn)).endObject();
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

// The members before the rows; the caller writes the rows and closes the
// array, then adds what follows it.
void BeginHistoryAnswer(JsonTextWriter &out, const DCItem &item, DciTier tier)
{
   out.beginObject().name("description").text(item.getDescription().cstr()).name("unitName").text(item.getUnitName().cstr());
   out.name("tierServed").textUTF8(TierName(tier)).name("values").beginArray();
}

// The one-row answer from memory; false when the item holds no value. A
// placeholder stands for a value the cache has not loaded yet, which the
// database holds.
bool WriteCachedValueAnswer(JsonTextWriter &out, const DCItem &item)
{
   std::unique_ptr<ItemValue> value = item.getInternalLastValue();
   if ((value == nullptr) || value->isPlaceholder())
      return false;
   BeginHistoryAnswer(out, item, DciTier::RAW);
   out.beginObject().name("timestamp").timestampMs(value->getTimestamp().asMilliseconds()).name("value").text(value->getString());
   out.endObject().endArray().endObject();
   return true;
}

// Room for the rows a read of a day or a thousand buckets gives, so that
// the text grows seldom.
size_t ExpectedAnswerBytes(const HistoryRequest &request)
{
   return std::min<size_t>(request.rowLimit, 2000) * 64 + 256;
}

int ReadItemHistory(Context *context, const DataCollectionTarget &target, const DCItem &item)
{
   HistoryRequest request = ReadRequest(context);
   int32_t maxPoints = ConfigReadInt(L"DataCollection.Aggregation.MaxAutoSelectPoints", 5000);
   request.tier = ResolveDciTier(request.tier, item, DCO_TYPE_ITEM, request.from, request.to, AggregateTableFlags(target), maxPoints);
   int64_t bucketSize = BucketSize(request, item);

   JsonTextWriter out(ExpectedAnswerBytes(request));
   if (IsCachedValueRead(request, bucketSize) && WriteCachedValueAnswer(out, item))
      return AnswerWithText(context, out, 200);

   // A failed read answers before any of the answer is written.
   HistoryRead read;
   std::vector<HistoryBucket> buckets;
   bool readDone = (bucketSize != 0) ? ReadHistoryBuckets(&read, target.getId(), item, bucketSize, request.from, request.to, &buckets)
                                     : RunHistoryRead(&read, target, item, request);
   if (!readDone)
   {
      context->setErrorResponse("Database failure");
      return 500;
   }
   BeginHistoryAnswer(out, item, request.tier);
   if (request.tier != DciTier::RAW)
      WriteTierRows(read.result(), out, request.function);
   else if (bucketSize != 0)
      WriteBucketRows(buckets, out);
   else
      WriteRawRows(read.result(), out);
   out.endArray();
   if ((request.tier != DciTier::RAW) || (bucketSize != 0))
      out.name("aggregated").boolean(true);
   if (bucketSize != 0)
      out.name("bucketSize").integer(bucketSize);
   out.endObject();
   return AnswerWithText(context, out, 200);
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
