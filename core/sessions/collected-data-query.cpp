// The history of a single-value item as a client draws it: the newest raw
// values of a range, the range's values grouped into buckets on the fly, or
// the hourly and daily tiers, in the compact binary stream of CMD_DCI_DATA,
// or the cached last value alone when only that is asked for. Rows are
// read unbuffered and go into one stream, so that a read of the full row
// limit never holds the result set and the stream in memory twice.
#include "ovcore-datacoll-history.h"
#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-target.h"
#include "ovcore-datacoll-value.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-sessions.h"

#include <ovbytestream.h>
#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovdb.h>
#include <ovrcc.h>

#include <algorithm>
#include <memory>

namespace
{
constexpr size_t STREAM_CAPACITY = 32768;
constexpr size_t CACHED_STREAM_CAPACITY = 4096;
constexpr size_t RAW_VALUE_LENGTH = 256;

// Stream header flags.
constexpr uint16_t ROWS_WITH_RAW_VALUE = 1;
constexpr uint16_t AGGREGATED_ROWS = 2;
constexpr uint16_t TIER_ROWS = 8;
constexpr uint16_t TIER_ROWS_MIN_MAX = 10;

// What the client asked for, normalized.
struct HistoryQuery
{
   uint32_t maxRows;
   bool onlyLastValue;
   uint32_t points;
   int64_t from;
   int64_t to;
   DciTier tier;
   DciAggregationFunction function;
};

DciAggregationFunction AggregationFunction(int16_t code)
{
   switch (code)
   {
   case 1:
      return DciAggregationFunction::MINIMUM;
   case 2:
      return DciAggregationFunction::MAXIMUM;
   case 3:
      return DciAggregationFunction::MIN_MAX;
   default:
      return DciAggregationFunction::AVERAGE;
   }
}

HistoryQuery ReadQuery(const OVCPMessage &request, const DCItem &item, const DataCollectionTarget &target)
{
   HistoryQuery query;
   uint32_t maxRows = request.getFieldAsUInt32(VID_MAX_ROWS);
   query.onlyLastValue = (maxRows == 1);
   query.maxRows = ((maxRows == 0) || (maxRows > HISTORY_MAX_ROWS)) ? HISTORY_MAX_ROWS : maxRows;
   query.points = request.getFieldAsUInt32(VID_AGGREGATION_POINTS);
   query.from = request.getFieldAsInt64(VID_TIME_FROM);
   query.to = request.getFieldAsInt64(VID_TIME_TO);
   query.function = AggregationFunction(request.getFieldAsInt16(VID_AGGREGATION_FUNCTION));
   uint32_t tierFlags =
       (target.hasAggregateTable(true) ? ODF_HAS_IDATA_1H_TABLE : 0) | (target.hasAggregateTable(false) ? ODF_HAS_IDATA_1D_TABLE : 0);
   query.tier = ResolveDciTier(static_cast<DciTier>(request.getFieldAsInt16(VID_DATA_FORMAT)), item, DCO_TYPE_ITEM, query.from, query.to,
                               tierFlags, ConfigReadInt(L"DataCollection.Aggregation.MaxAutoSelectPoints", 5000));
   return query;
}

// Raw values are read as collected; the others as transformed.
int StreamDataType(const DCItem &item, HistoricalDataType kind)
{
   if (kind == HistoricalDataType::RAW)
      return item.getDataType();
   int transformed = item.getTransformedDataType();
   return (transformed == DCI_DATA_TYPE_NULL) ? item.getDataType() : transformed;
}

bool IsAggregatedRead(const HistoryQuery &query, int dataType)
{
   return (query.points != 0) && (query.tier == DciTier::RAW) && (query.from != 0) && (query.to != 0) && (query.from < query.to) &&
          (dataType != DCI_DATA_TYPE_STRING);
}

void WriteHeader(ByteStream &stream, int dataType, uint16_t flags)
{
   stream.writeB(static_cast<uint32_t>(0));
   stream.writeB(static_cast<uint16_t>(dataType));
   stream.writeB(flags);
}

void WriteValue(ByteStream &stream, int dataType, const wchar_t *text)
{
   switch (dataType)
   {
   case DCI_DATA_TYPE_INT32:
      stream.writeB(static_cast<int32_t>(wcstol(text, nullptr, 10)));
      break;
   case DCI_DATA_TYPE_UINT32:
   case DCI_DATA_TYPE_COUNTER32:
      stream.writeB(static_cast<uint32_t>(wcstoul(text, nullptr, 10)));
      break;
   case DCI_DATA_TYPE_INT64:
      stream.writeB(static_cast<int64_t>(wcstoll(text, nullptr, 10)));
      break;
   case DCI_DATA_TYPE_UINT64:
   case DCI_DATA_TYPE_COUNTER64:
      stream.writeB(static_cast<uint64_t>(wcstoull(text, nullptr, 10)));
      break;
   case DCI_DATA_TYPE_FLOAT:
      stream.writeB(wcstod(text, nullptr));
      break;
   case DCI_DATA_TYPE_STRING:
      stream.writeString(text);
      break;
   default:
      break;
   }
}

// The row count goes over the header's placeholder once the rows are known.
void SendStream(ClientSession &session, uint32_t requestId, ByteStream &stream, uint32_t rows)
{
   stream.seek(0);
   stream.writeB(rows);
   OVCPMessage msg(CMD_DCI_DATA, requestId);
   msg.setBinaryData(stream.buffer(), stream.size());
   session.sendMessage(msg);
}

uint32_t ReadRawRows(db_unbuffered_result_t *result, ByteStream &stream, int dataType, bool withRawValue)
{
   uint32_t rows = 0;
   wchar_t text[RAW_VALUE_LENGTH];
   while (DBFetch(result))
   {
      stream.writeB(DBGetFieldInt64(result, 0));
      WriteValue(stream, dataType, DBGetField(result, 1, text, RAW_VALUE_LENGTH));
      if (withRawValue)
         stream.writeString(DBGetField(result, 2, text, RAW_VALUE_LENGTH));
      rows++;
   }
   return rows;
}

uint32_t ReadAggregatedRows(db_unbuffered_result_t *result, ByteStream &stream)
{
   uint32_t rows = 0;
   while (DBFetch(result))
   {
      stream.writeB(DBGetFieldInt64(result, 0));
      for (int column = 1; column <= 3; column++)
         stream.writeB(DBGetFieldDouble(result, column));
      rows++;
   }
   return rows;
}

uint32_t ReadTierRows(db_unbuffered_result_t *result, ByteStream &stream, bool minMax)
{
   uint32_t rows = 0;
   int countColumn = minMax ? 4 : 2;
   while (DBFetch(result))
   {
      stream.writeB(DBGetFieldInt64(result, 0));
      for (int column = 1; column < countColumn; column++)
         stream.writeB(DBGetFieldDouble(result, column));
      stream.writeB(DBGetFieldInt32(result, countColumn));
      rows++;
   }
   return rows;
}

int32_t EffectivePollingInterval(const DCItem &item)
{
   int origin = item.getOrigin();
   if ((origin == DCI_ORIGIN_PUSH) || (origin == DCI_ORIGIN_OTLP) || (origin == DCI_ORIGIN_COMPUTED))
      return 0;
   if (item.getPollingScheduleType() == DCI_SCHEDULE_CUSTOM)
      return std::max(item.getPollingInterval(), 1);
   return static_cast<int32_t>(DCObject::m_defaultPollingInterval);
}

void FillReply(OVCPMessage *reply, const DCItem &item, DciTier tier)
{
   reply->setField(VID_RCC, RCC_SUCCESS);
   item.fillMessageWithThresholds(reply);
   reply->setField(VID_CURRENT_SEVERITY, static_cast<int32_t>(item.getThresholdSeverity()));
   reply->setField(VID_UNITS_NAME, item.getUnitName().cstr());
   reply->setField(VID_MULTIPLIER, item.getMultiplier());
   reply->setField(VID_DCI_NAME_PATTERN, item.getName().cstr());
   reply->setField(VID_DESCRIPTION, item.getDescription().cstr());
   reply->setField(VID_POLLING_INTERVAL, EffectivePollingInterval(item));
   reply->setField(VID_DCI_STATUS, static_cast<int16_t>(item.getStatus()));
   reply->setField(VID_DATA_TIER, static_cast<int16_t>(tier));
}

db_statement_t *PrepareRead(db_handle_t *hdb, const DataCollectionTarget &target, const DCItem &item, const HistoryQuery &query,
                            HistoricalDataType kind, int dataType)
{
   HistoryTimeBounds bounds{query.from != 0, query.to != 0};
   DCObjectStorageClass storageClass = (item.getRetentionType() == DCI_RETENTION_CUSTOM)
                                           ? DCObject::storageClassFromRetentionTime(item.getRetentionTime())
                                           : DCObjectStorageClass::DEFAULT;
   db_statement_t *statement;
   if (query.tier != DciTier::RAW)
      statement = PrepareTieredDataSelect(hdb, target.getId(), query.tier, query.function, query.maxRows, bounds);
   else if (IsAggregatedRead(query, dataType))
      statement = PrepareAggregatedDataSelect(hdb, target.getId(), storageClass,
                                              CalculateAggregationBucketSize(query.from, query.to, query.points), bounds);
   else
      statement = PrepareDataSelect(hdb, target.getId(), DCO_TYPE_ITEM, storageClass, query.maxRows, kind, bounds);
   if (statement == nullptr)
      return nullptr;
   int parameter = 1;
   DBBind(statement, parameter++, DB_SQLTYPE_INTEGER, item.getId());
   if (bounds.from)
      DBBind(statement, parameter++, DB_SQLTYPE_BIGINT, query.from);
   if (bounds.to)
      DBBind(statement, parameter++, DB_SQLTYPE_BIGINT, query.to);
   return statement;
}

uint32_t ReadRows(db_unbuffered_result_t *result, ByteStream &stream, const HistoryQuery &query, HistoricalDataType kind, int dataType)
{
   if (query.tier != DciTier::RAW)
   {
      bool minMax = (query.function == DciAggregationFunction::MIN_MAX);
      WriteHeader(stream, DCI_DATA_TYPE_FLOAT, minMax ? TIER_ROWS_MIN_MAX : TIER_ROWS);
      return ReadTierRows(result, stream, minMax);
   }
   if (IsAggregatedRead(query, dataType))
   {
      WriteHeader(stream, DCI_DATA_TYPE_FLOAT, AGGREGATED_ROWS);
      return ReadAggregatedRows(result, stream);
   }
   bool withRawValue = (kind == HistoricalDataType::RAW_AND_PROCESSED);
   WriteHeader(stream, dataType, withRawValue ? ROWS_WITH_RAW_VALUE : 0);
   return ReadRawRows(result, stream, dataType, withRawValue);
}

bool IsKindOfItems(HistoricalDataType kind)
{
   return (kind == HistoricalDataType::PROCESSED) || (kind == HistoricalDataType::RAW) || (kind == HistoricalDataType::RAW_AND_PROCESSED);
}
} // namespace

bool ClientSession::getCollectedDataFromDB(const OVCPMessage &request, OVCPMessage *reply, DataCollectionTarget &target, int dciType,
                                           HistoricalDataType kind)
{
   std::shared_ptr<DCObject> dci = target.getDCObjectById(request.getFieldAsUInt32(VID_DCI_ID), 0, true);
   if (dci == nullptr)
   {
      reply->setField(VID_RCC, RCC_INVALID_DCI_ID);
      return false;
   }
   if (!dci->hasAccess(getUserId()))
   {
      reply->setField(VID_RCC, RCC_ACCESS_DENIED);
      return false;
   }
   if ((dci->getType() != dciType) || (dciType != DCO_TYPE_ITEM) || !IsKindOfItems(kind))
   {
      reply->setField(VID_RCC, RCC_INCOMPATIBLE_OPERATION);
      return false;
   }

   const DCItem &item = static_cast<const DCItem &>(*dci);
   HistoryQuery query = ReadQuery(request, item, target);
   int dataType = StreamDataType(item, kind);
   uint32_t requestId = request.getId();

   if ((query.to == 0) && (kind == HistoricalDataType::PROCESSED) && query.onlyLastValue)
   {
      debugPrintf(7, L"getCollectedDataFromDB: maxRows set to 1, will try to read cached value");
      std::unique_ptr<ItemValue> value = item.getInternalLastValue();
      if (value != nullptr)
      {
         FillReply(reply, item, DciTier::RAW);
         sendMessage(*reply);
         ByteStream stream(CACHED_STREAM_CAPACITY);
         WriteHeader(stream, dataType, 0);
         stream.writeB(value->getTimestamp().asMilliseconds());
         WriteValue(stream, dataType, value->getString());
         SendStream(*this, requestId, stream, 1);
         return true;
      }
   }

   debugPrintf(7, L"getCollectedDataFromDB: will read from database (maxRows = %u, tier = %d)", query.maxRows,
               static_cast<int>(query.tier));
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_statement_t *statement = PrepareRead(hdb, target, item, query, kind, dataType);
   db_unbuffered_result_t *result = (statement != nullptr) ? DBSelectPreparedUnbuffered(statement) : nullptr;
   if (result == nullptr)
   {
      if (statement != nullptr)
         DBFreeStatement(statement);
      DBConnectionPoolReleaseConnection(hdb);
      reply->setField(VID_RCC, RCC_DB_FAILURE);
      return false;
   }
   FillReply(reply, item, query.tier);
   sendMessage(*reply);
   ByteStream stream(STREAM_CAPACITY);
   uint32_t rows = ReadRows(result, stream, query, kind, dataType);
   DBFreeResult(result);
   DBFreeStatement(statement);
   DBConnectionPoolReleaseConnection(hdb);
   SendStream(*this, requestId, stream, rows);
   return true;
}
