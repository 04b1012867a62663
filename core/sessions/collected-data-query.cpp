// The history of a data collection item or table as a client draws it: the
// newest raw values of a range, the range's values grouped into buckets on
// the fly, the hourly and daily tiers, one table cell's history or the
// stored tables themselves, in the compact binary stream of CMD_DCI_DATA,
// or the cached last value alone when only that is asked for. Rows are read
// unbuffered and go into one stream, so that a read of the full row limit
// never holds the result set and the stream in memory twice.
#include "ovcore-datacoll-history.h"
#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-table.h"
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
#include <ovtable.h>

#include <algorithm>
#include <memory>
#include <string>

namespace
{
// The larger stream takes all the rows of a database read, the smaller one the single row of a
// cached value.
constexpr size_t STREAM_CAPACITY = 32768;
constexpr size_t CACHED_STREAM_CAPACITY = 4096;
constexpr size_t RAW_VALUE_LENGTH = 256;
constexpr size_t COLUMN_LENGTH = 64;
constexpr size_t INSTANCE_LENGTH = 256;

// Stream header flags.
constexpr uint16_t ROWS_WITH_RAW_VALUE = 1;
// A row is a timestamp and three doubles, 8 + 24 = 32 bytes, with no count of values.
constexpr uint16_t AGGREGATED_ROWS = 2;
// A row is a timestamp, one double and a 32-bit count, 8 + 8 + 4 = 20 bytes.
constexpr uint16_t TIER_ROWS = 8;
// The two flags above combined, 8 + 2: a row has three doubles and the count, 8 + 24 + 4 = 36
// bytes.
constexpr uint16_t TIER_ROWS_MIN_MAX = 10;

// Bits 16 and 17 of the item's flags, a number from 0 to 3 once shifted down.
constexpr uint32_t MULTIPLIERS_SELECTION_MASK = 0x00030000;
constexpr int MULTIPLIERS_SELECTION_SHIFT = 16;

// What the client asked for, normalized.
struct HistoryQuery
{
   // Between 1 and HISTORY_MAX_ROWS after ReadQuery.
   uint32_t maxRows;
   bool onlyLastValue;
   // Number of buckets wanted; 0 asks for ungrouped values.
   uint32_t points;
   // A 0 in from or to leaves that end of the range open.
   int64_t from;
   int64_t to;
   DciTier tier;
   DciAggregationFunction function;
   HistoricalDataType kind;
   int dciType;
   std::wstring column;   // table cell history
   std::wstring instance; // table cell history
   int dataType;          // of the stream's values
};

DciAggregationFunction AggregationFunctionOfCode(int16_t code)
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
      // A code outside 1 to 3, including the 0 of an absent field, means the average.
      return DciAggregationFunction::AVERAGE;
   }
}

std::wstring TextField(const OVCPMessage &request, uint32_t field, size_t length)
{
   std::wstring text(length, L'\0');
   request.getFieldAsString(field, text.data(), length);
   // The string was created at full buffer length, so it is cut at the terminator; otherwise its
   // size would count the padding. At most length - 1 characters of the field fit.
   text.resize(wcslen(text.c_str()));
   return text;
}

// Raw values are read as collected; the others as transformed; a table's
// stream carries the values of the requested column.
int StreamDataType(const DCObject &dci, const HistoryQuery &query)
{
   // The cast relies on CheckCompatibility having matched dciType with the object's real type
   // before the query is read.
   if (query.dciType == DCO_TYPE_TABLE)
      return static_cast<const DCTable &>(dci).getColumnDataType(query.column.c_str());
   const DCItem &item = static_cast<const DCItem &>(dci);
   return (query.kind == HistoricalDataType::RAW) ? item.getDataType() : item.getTransformedDataType();
}

HistoryQuery ReadQuery(const OVCPMessage &request, const DCObject &dci, const DataCollectionTarget &target, int dciType,
                       HistoricalDataType kind)
{
   HistoryQuery query;
   uint32_t maxRows = request.getFieldAsUInt32(VID_MAX_ROWS);
   // Taken from the client's number before it is normalized: only an explicit 1 asks for the last
   // value alone.
   query.onlyLastValue = (maxRows == 1);
   // No limit and a limit that is too high both become HISTORY_MAX_ROWS; a request for 500 rows
   // stays 500 if that is within the maximum.
   query.maxRows = ((maxRows == 0) || (maxRows > HISTORY_MAX_ROWS)) ? HISTORY_MAX_ROWS : maxRows;
   query.points = request.getFieldAsUInt32(VID_AGGREGATION_POINTS);
   query.from = request.getFieldAsInt64(VID_TIME_FROM);
   query.to = request.getFieldAsInt64(VID_TIME_TO);
   query.function = AggregationFunctionOfCode(request.getFieldAsInt16(VID_AGGREGATION_FUNCTION));
   query.kind = kind;
   query.dciType = dciType;
   query.column = TextField(request, VID_DATA_COLUMN, COLUMN_LENGTH);
   query.instance = TextField(request, VID_INSTANCE, INSTANCE_LENGTH);
   // Tells the tier choice which aggregate tables this target has, hourly and daily.
   uint32_t tierFlags =
       (target.hasAggregateTable(true) ? ODF_HAS_IDATA_1H_TABLE : 0) | (target.hasAggregateTable(false) ? ODF_HAS_IDATA_1D_TABLE : 0);
   query.tier = ResolveDciTier(static_cast<DciTier>(request.getFieldAsInt16(VID_DATA_FORMAT)), dci, dciType, query.from, query.to,
                               tierFlags, ConfigReadInt(L"DataCollection.Aggregation.MaxAutoSelectPoints", 5000));
   // Must stay last, as StreamDataType reads the kind, type and column set above.
   query.dataType = StreamDataType(dci, query);
   return query;
}

bool IsAggregatedRead(const HistoryQuery &query)
{
   // PrepareRead and StreamRows both ask this, so the statement's columns and the row reader
   // always agree. Both ends of the range must be set and in order, since the bucket size is
   // computed from them, and strings have no average. The kind is not tested: a request for raw
   // and processed values that also gives points gets buckets without raw values.
   return (query.dciType == DCO_TYPE_ITEM) && (query.points != 0) && (query.tier == DciTier::RAW) && (query.from != 0) &&
          (query.to != 0) && (query.from < query.to) && (query.dataType != DCI_DATA_TYPE_STRING);
}

// RCC_SUCCESS when the DCI's type and the history kind fit together.
uint32_t CheckCompatibility(const OVCPMessage &request, const DCObject &dci, int dciType, HistoricalDataType kind)
{
   // The static casts to DCItem and DCTable in this file depend on this check.
   if (dci.getType() != dciType)
      return RCC_INCOMPATIBLE_OPERATION;
   if (dciType == DCO_TYPE_ITEM)
      return (kind == HistoricalDataType::PROCESSED) || (kind == HistoricalDataType::RAW) || (kind == HistoricalDataType::RAW_AND_PROCESSED)
                 ? RCC_SUCCESS
                 : RCC_INCOMPATIBLE_OPERATION;
   // Whole tables need no column or instance, so the field test below is skipped.
   if (kind == HistoricalDataType::FULL_TABLE)
      return RCC_SUCCESS;
   if (kind != HistoricalDataType::PROCESSED)
      return RCC_INCOMPATIBLE_OPERATION;
   // Only the presence of the fields is tested; an empty column or instance name passes.
   return (request.isFieldExist(VID_DATA_COLUMN) && request.isFieldExist(VID_INSTANCE)) ? RCC_SUCCESS : RCC_INVALID_ARGUMENT;
}

void WriteHeader(ByteStream &stream, int dataType, uint16_t flags)
{
   // Placeholder for the row count, which SendStream overwrites. The header is 8 bytes: 4 for the
   // count, 2 for the type and 2 for the flags.
   stream.writeB(static_cast<uint32_t>(0));
   stream.writeB(static_cast<uint16_t>(dataType));
   stream.writeB(flags);
}

void WriteValue(ByteStream &stream, int dataType, const wchar_t *text)
{
   // The client learns the width of each value only from the type in the header, so the type
   // passed here must be the one given to WriteHeader. Number parsing stops at the first character
   // that does not fit: "12abc" gives 12 and text without a number gives 0.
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
      // Float values go out as 8-byte doubles, the same width as the values of aggregated and tier
      // rows.
      stream.writeB(wcstod(text, nullptr));
      break;
   case DCI_DATA_TYPE_STRING:
      stream.writeString(text);
      break;
   default:
      // Nothing is written for other types, which is why the row readers return early on
      // DCI_DATA_TYPE_NULL.
      break;
   }
}

// The row count goes over the header's placeholder once the rows are known.
void SendStream(ClientSession &session, uint32_t requestId, ByteStream &stream, uint32_t rows)
{
   stream.seek(0);
   // Must have the width of the placeholder, a uint32_t: a wider value would run over the data
   // type behind it.
   stream.writeB(rows);
   OVCPMessage msg(CMD_DCI_DATA, requestId);
   msg.setBinaryData(stream.buffer(), stream.size());
   session.sendMessage(msg);
}

// The cell of the row for the instance in the named column; empty (read as
// 0 by number types) when the table has no such row.
const wchar_t *CellOf(const Table &table, int column, const wchar_t *instance)
{
   return table.getAsString(table.findRowByInstance(instance), column, L"");
}

std::unique_ptr<Table> UnpackTable(db_unbuffered_result_t *result, int column)
{
   // Without a buffer the field comes back in allocated memory, which is freed once the table has
   // been built from it. A null field gives a null table, and the callers skip that row.
   char *packed = DBGetFieldUTF8(result, column, nullptr, 0);
   std::unique_ptr<Table> table((packed != nullptr) ? Table::createFromPackedXML(packed) : nullptr);
   MemFree(packed);
   return table;
}

// A row without an encodable value would leave the client unable to parse
// the rows after it, so such rows are left out and not counted.
uint32_t ReadItemRows(db_unbuffered_result_t *result, ByteStream &stream, int dataType, bool withRawValue)
{
   // Nothing is fetched, and the client gets a valid stream whose header says 0 rows.
   if (dataType == DCI_DATA_TYPE_NULL)
      return 0;
   uint32_t rows = 0;
   wchar_t text[RAW_VALUE_LENGTH];
   while (DBFetch(result))
   {
      stream.writeB(DBGetFieldInt64(result, 0));
      // The value is in the stream before the next line reuses the same buffer for the raw value.
      WriteValue(stream, dataType, DBGetField(result, 1, text, RAW_VALUE_LENGTH));
      if (withRawValue)
         stream.writeString(DBGetField(result, 2, text, RAW_VALUE_LENGTH));
      // Counts exactly the rows written, since the client reads as many rows as the header says.
      rows++;
   }
   return rows;
}

uint32_t ReadTableCellRows(db_unbuffered_result_t *result, ByteStream &stream, const HistoryQuery &query)
{
   if (query.dataType == DCI_DATA_TYPE_NULL)
      return 0;
   uint32_t rows = 0;
   while (DBFetch(result))
   {
      std::unique_ptr<Table> table = UnpackTable(result, 1);
      // Tested before the timestamp is written: a timestamp without a value behind it would shift
      // everything that follows in the stream.
      if (table == nullptr)
         continue;
      stream.writeB(DBGetFieldInt64(result, 0));
      // The column is looked up by name in each stored table, as its position may differ between
      // tables saved at different times.
      WriteValue(stream, query.dataType, CellOf(*table, table->getColumnIndex(query.column.c_str()), query.instance.c_str()));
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
      // Columns 1 to 3 hold the bucket's three values, sent in the order the statement selects
      // them.
      for (int column = 1; column <= 3; column++)
         stream.writeB(DBGetFieldDouble(result, column));
      rows++;
   }
   return rows;
}

uint32_t ReadTierRows(db_unbuffered_result_t *result, ByteStream &stream, bool minMax)
{
   uint32_t rows = 0;
   // The count follows the values, so its column depends on their number: three values put it in
   // column 4, a single one in column 2. It must match the function the statement was prepared
   // with.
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

// Whole tables go out one message each, then a message with timestamp 0
// marks the end.
void SendFullTables(ClientSession &session, uint32_t requestId, db_unbuffered_result_t *result)
{
   while (DBFetch(result))
   {
      std::unique_ptr<Table> table = UnpackTable(result, 1);
      // An unreadable table is left out without notice; the messages carry no total that it could
      // upset.
      if (table == nullptr)
         continue;
      OVCPMessage msg(CMD_DCI_DATA, requestId);
      msg.setField(VID_TIMESTAMP_MS, DBGetFieldInt64(result, 0));
      table->fillMessage(&msg, 0, -1);
      session.sendMessage(msg);
   }
   // Sent even when there were no rows, since this message is what tells the client to stop
   // waiting.
   OVCPMessage end(CMD_DCI_DATA, requestId);
   end.setField(VID_TIMESTAMP_MS, static_cast<int64_t>(0));
   session.sendMessage(end);
}

int32_t EffectivePollingInterval(const DCObject &dci)
{
   int origin = dci.getOrigin();
   // Values of these origins are not fetched on a schedule, which the client sees as interval 0.
   if ((origin == DCI_ORIGIN_PUSH) || (origin == DCI_ORIGIN_OTLP) || (origin == DCI_ORIGIN_COMPUTED))
      return 0;
   // At least 1, so that a custom schedule is never taken for the 0 of an item without polling.
   if (dci.getPollingScheduleType() == DCI_SCHEDULE_CUSTOM)
      return std::max(dci.getPollingInterval(), 1);
   return static_cast<int32_t>(DCObject::m_defaultPollingInterval);
}

void FillReply(OVCPMessage *reply, const DCObject &dci, DciTier tier)
{
   reply->setField(VID_RCC, RCC_SUCCESS);
   if (dci.getType() == DCO_TYPE_ITEM)
   {
      const DCItem &item = static_cast<const DCItem &>(dci);
      item.fillMessageWithThresholds(reply);
      reply->setField(VID_CURRENT_SEVERITY, static_cast<int32_t>(item.getThresholdSeverity()));
      reply->setField(VID_UNITS_NAME, item.getUnitName().cstr());
      reply->setField(VID_MULTIPLIER, item.getMultiplier());
      // With flags 0x00020000, for example, the mask keeps bit 17 and the shift gives 2.
      reply->setField(VID_MULTIPLIERS_SELECTION,
                      static_cast<int32_t>((item.getFlags() & MULTIPLIERS_SELECTION_MASK) >> MULTIPLIERS_SELECTION_SHIFT));
      reply->setField(VID_MAPPING_TABLE_ID, item.getMappingTableId());
   }
   reply->setField(VID_DCI_NAME_PATTERN, dci.getName().cstr());
   reply->setField(VID_DESCRIPTION, dci.getDescription().cstr());
   reply->setField(VID_POLLING_INTERVAL, EffectivePollingInterval(dci));
   reply->setField(VID_STORE_CHANGES_ONLY, static_cast<int16_t>((dci.getFlags() & DCObject::STORE_CHANGES_ONLY) ? 1 : 0));
   reply->setField(VID_DCI_STATUS, static_cast<int16_t>(dci.getStatus()));
   reply->setField(VID_ERROR_COUNT, dci.getErrorCount());
   reply->setField(VID_DCI_LAST_COLLECTION_ERROR, static_cast<int16_t>(dci.getLastCollectionError()));
   // The tier really read, which can differ from the one requested; an answer from the cache
   // reports RAW.
   reply->setField(VID_DATA_TIER, static_cast<int16_t>(tier));
}

// The cached last value as a one-row stream, or false when there is none
// to answer from.
bool ReadCachedValue(const DCObject &dci, const HistoryQuery &query, ByteStream &stream)
{
   if (query.dciType == DCO_TYPE_TABLE)
   {
      Timestamp timestamp;
      std::shared_ptr<Table> table = static_cast<const DCTable &>(dci).getLastValue(&timestamp);
      // A table with no last value and a table without the column both end up as -1, and the
      // caller then reads the database instead.
      int column = (table != nullptr) ? table->getColumnIndex(query.column.c_str()) : -1;
      if (column < 0)
         return false;
      // Written only once a value is certain, so a false return leaves the stream empty.
      WriteHeader(stream, query.dataType, 0);
      stream.writeB(timestamp.asMilliseconds());
      WriteValue(stream, query.dataType, CellOf(*table, column, query.instance.c_str()));
      return true;
   }
   std::unique_ptr<ItemValue> value = static_cast<const DCItem &>(dci).getInternalLastValue();
   if (value == nullptr)
      return false;
   WriteHeader(stream, query.dataType, 0);
   stream.writeB(value->getTimestamp().asMilliseconds());
   WriteValue(stream, query.dataType, value->getString());
   return true;
}

db_statement_t *PrepareRead(db_handle_t *hdb, const DataCollectionTarget &target, const DCObject &dci, const HistoryQuery &query)
{
   // One pair of flags decides both which time conditions the statement contains and which
   // parameters are bound below; the two must not diverge.
   HistoryTimeBounds bounds{query.from != 0, query.to != 0};
   // Only a custom retention time selects a storage class of its own; other items use the default
   // one.
   DCObjectStorageClass storageClass = (dci.getRetentionType() == DCI_RETENTION_CUSTOM)
                                           ? DCObject::storageClassFromRetentionTime(dci.getRetentionTime())
                                           : DCObjectStorageClass::DEFAULT;
   db_statement_t *statement;
   // The order of these cases is repeated in StreamRows, where each statement meets the reader
   // that knows its columns. Change both together. The aggregated select takes no row limit, as
   // the bucket size already bounds the number of rows.
   if (query.tier != DciTier::RAW)
      statement = PrepareTieredDataSelect(hdb, target.getId(), query.tier, query.function, query.maxRows, bounds);
   else if (IsAggregatedRead(query))
      statement = PrepareAggregatedDataSelect(hdb, target.getId(), storageClass,
                                              CalculateAggregationBucketSize(query.from, query.to, query.points), bounds);
   else
      statement = PrepareDataSelect(hdb, target.getId(), query.dciType, storageClass, query.maxRows, query.kind, bounds);
   if (statement == nullptr)
      return nullptr;
   // Parameters are numbered in the order id, from, to, and an open end takes no number: with only
   // the end time set, the id is 1 and the end time is 2.
   int parameter = 1;
   DBBind(statement, parameter++, DB_SQLTYPE_INTEGER, dci.getId());
   if (bounds.from)
      DBBind(statement, parameter++, DB_SQLTYPE_BIGINT, query.from);
   if (bounds.to)
      DBBind(statement, parameter++, DB_SQLTYPE_BIGINT, query.to);
   return statement;
}

void StreamRows(ClientSession &session, uint32_t requestId, db_unbuffered_result_t *result, const HistoryQuery &query)
{
   // Whole tables go out as messages of their own and need neither a stream nor a row count.
   if (query.kind == HistoricalDataType::FULL_TABLE)
   {
      SendFullTables(session, requestId, result);
      return;
   }
   ByteStream stream(STREAM_CAPACITY);
   uint32_t rows;
   if (query.tier != DciTier::RAW)
   {
      bool minMax = (query.function == DciAggregationFunction::MIN_MAX);
      // Tier values are doubles whatever type the item has, so the header says float and not
      // query.dataType.
      WriteHeader(stream, DCI_DATA_TYPE_FLOAT, minMax ? TIER_ROWS_MIN_MAX : TIER_ROWS);
      rows = ReadTierRows(result, stream, minMax);
   }
   else if (IsAggregatedRead(query))
   {
      WriteHeader(stream, DCI_DATA_TYPE_FLOAT, AGGREGATED_ROWS);
      rows = ReadAggregatedRows(result, stream);
   }
   else if (query.dciType == DCO_TYPE_TABLE)
   {
      WriteHeader(stream, query.dataType, 0);
      rows = ReadTableCellRows(result, stream, query);
   }
   else
   {
      bool withRawValue = (query.kind == HistoricalDataType::RAW_AND_PROCESSED);
      // The flag and the reader's last argument come from the same variable, because the client
      // expects a raw value string in each row exactly when the flag is set.
      WriteHeader(stream, query.dataType, withRawValue ? ROWS_WITH_RAW_VALUE : 0);
      rows = ReadItemRows(result, stream, query.dataType, withRawValue);
   }
   SendStream(session, requestId, stream, rows);
}
} // namespace

// The reply goes out once, before the data, on both paths: a client reads
// the DCI's description first and never sees a second answer behind it.
bool ClientSession::getCollectedDataFromDB(const OVCPMessage &request, OVCPMessage *reply, DataCollectionTarget &target, int dciType,
                                           HistoricalDataType kind)
{
   // On false nothing has been sent and the reply holds only an error code; on true the reply and
   // the data have both gone to the client, so the reply must not be sent again.
   std::shared_ptr<DCObject> dci = target.getDCObjectById(request.getFieldAsUInt32(VID_DCI_ID), 0, true);
   if (dci == nullptr)
   {
      reply->setField(VID_RCC, RCC_INVALID_DCI_ID);
      return false;
   }
   // Comes before the compatibility check, so a user without access learns nothing about the
   // item's type.
   if (!dci->hasAccess(getUserId()))
   {
      reply->setField(VID_RCC, RCC_ACCESS_DENIED);
      return false;
   }
   uint32_t rcc = CheckCompatibility(request, *dci, dciType, kind);
   if (rcc != RCC_SUCCESS)
   {
      reply->setField(VID_RCC, rcc);
      return false;
   }

   HistoryQuery query = ReadQuery(request, *dci, target, dciType, kind);
   uint32_t requestId = request.getId();

   // The cache can answer only for processed values and a range without an end. A range that ends
   // in the past needs the value of that time, which only the database has.
   if ((query.to == 0) && (kind == HistoricalDataType::PROCESSED) && query.onlyLastValue)
   {
      debugPrintf(7, L"getCollectedDataFromDB: maxRows set to 1, will try to read cached value");
      ByteStream stream(CACHED_STREAM_CAPACITY);
      // When nothing usable is cached, control falls through to the database read, which then
      // returns at most one row.
      if (ReadCachedValue(*dci, query, stream))
      {
         FillReply(reply, *dci, DciTier::RAW);
         sendMessage(*reply);
         SendStream(*this, requestId, stream, 1);
         return true;
      }
   }

   debugPrintf(7, L"getCollectedDataFromDB: will read from database (maxRows = %u, tier = %d)", query.maxRows,
               static_cast<int>(query.tier));
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_statement_t *statement = PrepareRead(hdb, target, *dci, query);
   db_unbuffered_result_t *result = (statement != nullptr) ? DBSelectPreparedUnbuffered(statement) : nullptr;
   if (result == nullptr)
   {
      // Also reached when the statement could not be prepared, so there may be none to free. A
      // statement belongs to its connection and goes before the connection returns to the pool.
      if (statement != nullptr)
         DBFreeStatement(statement);
      DBConnectionPoolReleaseConnection(hdb);
      reply->setField(VID_RCC, RCC_DB_FAILURE);
      return false;
   }
   // The success reply is filled and sent only after the select has worked; once it is out, a
   // failure can no longer be reported under this request.
   FillReply(reply, *dci, query.tier);
   sendMessage(*reply);
   StreamRows(*this, requestId, result, query);
   // The result is unbuffered and reads from the connection while rows are fetched, so the
   // connection stays taken until all rows have been read and sent. Release goes in reverse order:
   // result, statement, connection.
   DBFreeResult(result);
   DBFreeStatement(statement);
   DBConnectionPoolReleaseConnection(hdb);
   return true;
}
