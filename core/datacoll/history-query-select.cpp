// The history read statements of every dialect and layout. The time
// bounds are written here from their fixed forms, so nothing but "?"
// placeholders reaches the statements from the caller.
#include "history-query-sql.h"

#include <ovdb.h>
#include <ovlog.h>

#include <initializer_list>

// Informix reads no history, nor do dialects this server does not know.
static bool ReadsHistory(int syntax)
{
   return syntax >= DB_SYNTAX_MYSQL && syntax <= DB_SYNTAX_TSDB && syntax != DB_SYNTAX_INFORMIX;
}

// A timestamptz column takes milliseconds through the schema's conversion.
static String TimeCondition(const wchar_t *column, HistoryTimeBounds bounds, bool timestamptz)
{
   const wchar_t *parameter = timestamptz ? L"ms_to_timestamptz(?)" : L"?";
   StringBuffer condition;
   if (bounds.from)
      condition.appendFormattedString(L" AND %ls>=%ls", column, parameter);
   if (bounds.to)
      condition.appendFormattedString(L" AND %ls<=%ls", column, parameter);
   return String(condition);
}

// The newest rows of a select ("SELECT " columns " FROM " source " WHERE
// item_id=?" condition " ORDER BY " order " DESC"), limited the dialect's
// way. The limit is the last parameter, so one statement serves every
// limit a client asks for.
static String NewestRows(int syntax, const String &columns, const String &source, const String &condition, const wchar_t *order)
{
   switch (syntax)
   {
   case DB_SYNTAX_MSSQL:
      return String::format(L"SELECT %ls FROM %ls WHERE item_id=?%ls ORDER BY %ls DESC OFFSET 0 ROWS FETCH NEXT ? ROWS ONLY",
                            columns.cstr(), source.cstr(), condition.cstr(), order);
   case DB_SYNTAX_ORACLE:
      return String::format(L"SELECT * FROM (SELECT %ls FROM %ls WHERE item_id=?%ls ORDER BY %ls DESC) WHERE ROWNUM<=?", columns.cstr(),
                            source.cstr(), condition.cstr(), order);
   case DB_SYNTAX_DB2:
      return String::format(L"SELECT %ls FROM %ls WHERE item_id=?%ls ORDER BY %ls DESC FETCH FIRST ? ROWS ONLY", columns.cstr(),
                            source.cstr(), condition.cstr(), order);
   default:
      return String::format(L"SELECT %ls FROM %ls WHERE item_id=?%ls ORDER BY %ls DESC LIMIT ?", columns.cstr(), source.cstr(),
                            condition.cstr(), order);
   }
}

static const wchar_t *ValueColumns(HistoricalDataType dataType)
{
   switch (dataType)
   {
   case HistoricalDataType::RAW:
      return L"raw_value";
   case HistoricalDataType::RAW_AND_PROCESSED:
      return L"_value,raw_value";
   default:
      return L"_value";
   }
}

static String ValueTable(const wchar_t *family, StorageLayout layout, uint32_t targetId, DCObjectStorageClass storageClass)
{
   switch (layout)
   {
   case StorageLayout::SingleTable:
      return String(family);
   case StorageLayout::StorageClasses:
      return String::format(L"%ls_sc_%ls", family, DCObject::getStorageClassName(storageClass));
   default:
      return String::format(L"%ls_%u", family, targetId);
   }
}

String DataSelectQuery(int syntax, StorageLayout layout, uint32_t targetId, int dciType, DCObjectStorageClass storageClass,
                       HistoricalDataType dataType, HistoryTimeBounds bounds)
{
   if (!ReadsHistory(syntax))
      return String();
   const wchar_t *family = (dciType == DCO_TYPE_ITEM) ? L"idata" : L"tdata";
   const wchar_t *valueColumns = ValueColumns(dataType);
   const wchar_t *valuePrefix = (dataType == HistoricalDataType::RAW) ? L"" : family;
   String timestamp = String::format(L"%ls_timestamp", family);
   bool timestamptz = (layout == StorageLayout::StorageClasses);
   String columns =
       String::format(timestamptz ? L"timestamptz_to_ms(%ls),%ls%ls" : L"%ls,%ls%ls", timestamp.cstr(), valuePrefix, valueColumns);
   return NewestRows(syntax, columns, ValueTable(family, layout, targetId, storageClass),
                     TimeCondition(timestamp.cstr(), bounds, timestamptz), timestamp.cstr());
}

static String BucketStart(int syntax, int64_t bucketSize)
{
   long long size = static_cast<long long>(bucketSize);
   switch (syntax)
   {
   case DB_SYNTAX_MYSQL:
      return String::format(L"(idata_timestamp DIV %lld)*%lld", size, size);
   case DB_SYNTAX_MSSQL:
      return String::format(L"(idata_timestamp/CAST(%lld AS bigint))*CAST(%lld AS bigint)", size, size);
   case DB_SYNTAX_ORACLE:
      return String::format(L"TRUNC(idata_timestamp/%lld)*%lld", size, size);
   default:
      return String::format(L"(idata_timestamp/%lld)*%lld", size, size);
   }
}

// MS SQL, Oracle and DB2 group by the expression, the others by position.
static String BucketGrouping(int syntax, const String &bucketStart)
{
   bool byExpression = (syntax == DB_SYNTAX_MSSQL) || (syntax == DB_SYNTAX_ORACLE) || (syntax == DB_SYNTAX_DB2);
   return byExpression ? bucketStart : String(L"1");
}

static String TimescaleBucketQuery(DCObjectStorageClass storageClass, int64_t bucketSize, HistoryTimeBounds bounds)
{
   return String::format(L"SELECT timestamptz_to_ms(time_bucket(%lld*interval '1 millisecond',idata_timestamp)),"
                         L"AVG(idata_value::double precision),MIN(idata_value::double precision),MAX(idata_value::double precision) "
                         L"FROM idata_sc_%ls WHERE item_id=?%ls%ls GROUP BY 1 ORDER BY 1 DESC",
                         static_cast<long long>(bucketSize), DCObject::getStorageClassName(storageClass),
                         TimeCondition(L"idata_timestamp", bounds, true).cstr(), NumericValueFilter(DB_SYNTAX_TSDB));
}

String AggregatedDataSelectQuery(int syntax, StorageLayout layout, uint32_t targetId, DCObjectStorageClass storageClass, int64_t bucketSize,
                                 HistoryTimeBounds bounds)
{
   if (!ReadsHistory(syntax))
      return String();
   if (layout == StorageLayout::StorageClasses)
      return TimescaleBucketQuery(storageClass, bucketSize, bounds);
   String bucketStart = BucketStart(syntax, bucketSize);
   const wchar_t *number = NumericValueExpression(syntax);
   String table = (layout == StorageLayout::SingleTable) ? String(L"idata") : String::format(L"idata_%u", targetId);
   return String::format(L"SELECT %ls,AVG(%ls),MIN(%ls),MAX(%ls) FROM %ls WHERE item_id=?%ls%ls GROUP BY %ls ORDER BY 1 DESC",
                         bucketStart.cstr(), number, number, number, table.cstr(), TimeCondition(L"idata_timestamp", bounds, false).cstr(),
                         NumericValueFilter(syntax), BucketGrouping(syntax, bucketStart).cstr());
}

// Each stored text beside its cast, in time order: the pass that groups
// them keeps the texts that are numbers and takes the cast, the number the
// database's own aggregate would have taken for them.
String BucketSourceQuery(StorageLayout layout, uint32_t targetId, HistoryTimeBounds bounds)
{
   String table = (layout == StorageLayout::SingleTable) ? String(L"idata") : String::format(L"idata_%u", targetId);
   return String::format(L"SELECT idata_timestamp,idata_value,CAST(idata_value AS double precision) FROM %ls WHERE item_id=?%ls "
                         L"ORDER BY idata_timestamp",
                         table.cstr(), TimeCondition(L"idata_timestamp", bounds, false).cstr());
}

// A page of an item's stored texts in time order from a first timestamp to
// a last, both bound, for the pass that groups them on PostgreSQL: the pass
// reads the range page by page, each next page from just after the last
// row, so a read of any range holds one page at a time and learns of a
// failure at every page. The texts are cast in the pass, since PostgreSQL's
// cast refuses a text that is no number.
String BucketPageQuery(StorageLayout layout, uint32_t targetId)
{
   String table = (layout == StorageLayout::SingleTable) ? String(L"idata") : String::format(L"idata_%u", targetId);
   return String::format(L"SELECT idata_timestamp,idata_value FROM %ls WHERE item_id=? AND idata_timestamp>=? AND idata_timestamp<=? "
                         L"ORDER BY idata_timestamp LIMIT %d",
                         table.cstr(), BUCKET_PAGE_ROWS);
}

static const wchar_t *TierColumns(DciAggregationFunction function)
{
   switch (function)
   {
   case DciAggregationFunction::MINIMUM:
      return L"min_value,sample_count";
   case DciAggregationFunction::MAXIMUM:
      return L"max_value,sample_count";
   case DciAggregationFunction::MIN_MAX:
      return L"avg_value,min_value,max_value,sample_count";
   default:
      return L"avg_value,sample_count";
   }
}

// TimescaleDB reads the view over the continuous aggregates of every
// storage class, the others the target's own table.
String TieredDataSelectQuery(int syntax, uint32_t targetId, DciTier tier, DciAggregationFunction function, HistoryTimeBounds bounds)
{
   if (!ReadsHistory(syntax))
      return String();
   const wchar_t *tierName = (tier == DciTier::DAILY) ? L"1d" : L"1h";
   bool timestamptz = (syntax == DB_SYNTAX_TSDB);
   String columns = String::format(timestamptz ? L"timestamptz_to_ms(bucket_start),%ls" : L"bucket_start,%ls", TierColumns(function));
   String source = timestamptz ? String::format(L"idata_%ls", tierName) : String::format(L"idata_%ls_%u", tierName, targetId);
   return NewestRows(syntax, columns, source, TimeCondition(L"bucket_start", bounds, timestamptz), L"bucket_start");
}

// Null, logged under the builder's name, where the dialect has no form.
static bool HasForm(const String &query, const wchar_t *builder)
{
   if (!query.isEmpty())
      return true;
   ovlog_write_tag(OVLOG_WARNING, L"dc", L"INTERNAL ERROR: unsupported database in %ls", builder);
   return false;
}

// The kept statement of a newest-rows read under the shape of its text:
// everything the text is made from but the target, each a small code of four
// bits, above the target's ID. A code out of that range (a caller's fault)
// keeps the statement by its text instead.
static uint64_t ShapeOf(uint32_t targetId, std::initializer_list<int> codes, bool *valid)
{
   uint64_t shape = targetId;
   int shift = 32;
   *valid = true;
   for (int code : codes)
   {
      if (code < 0 || code > 15)
         *valid = false;
      shape |= static_cast<uint64_t>(code & 0xF) << shift;
      shift += 4;
   }
   return shape;
}

static int BoundsCode(HistoryTimeBounds bounds)
{
   return (bounds.from ? 1 : 0) | (bounds.to ? 2 : 0);
}

// The newest rows' statements differ only by target and shape, so each one
// is prepared once per connection, found again by its key without making
// its text, and bound to the row limit on every use.
template <typename MakeQuery>
static db_statement_t *PrepareNewestRows(db_handle_t *hdb, const void *family, uint32_t targetId, std::initializer_list<int> codes,
                                         MakeQuery makeQuery, const wchar_t *builder, uint32_t maxRows, HistoryTimeBounds bounds)
{
   bool valid;
   DBStatementKey key{family, ShapeOf(targetId, codes, &valid)};
   db_statement_t *statement = valid ? DBFindCachedStatement(hdb, key) : nullptr;
   if (statement == nullptr)
   {
      String query = makeQuery();
      if (!HasForm(query, builder))
         return nullptr;
      statement = valid ? DBPrepareCached(hdb, key, query.cstr()) : DBPrepareCached(hdb, query.cstr());
   }
   if (statement != nullptr)
      DBBind(statement, 2 + (bounds.from ? 1 : 0) + (bounds.to ? 1 : 0), DB_SQLTYPE_INTEGER, maxRows);
   return statement;
}

static const char s_dataSelects = 0;
static const char s_tieredDataSelects = 0;

db_statement_t *PrepareDataSelect(db_handle_t *hdb, uint32_t targetId, int dciType, DCObjectStorageClass storageClass, uint32_t maxRows,
                                  HistoricalDataType dataType, HistoryTimeBounds bounds)
{
   StorageLayout layout = CurrentStorageLayout();
   return PrepareNewestRows(
       hdb, &s_dataSelects, targetId,
       {g_dbSyntax + 1, static_cast<int>(layout), (dciType == DCO_TYPE_ITEM) ? 1 : 0, static_cast<int>(storageClass),
        static_cast<int>(dataType), BoundsCode(bounds)},
       [&] { return DataSelectQuery(g_dbSyntax, layout, targetId, dciType, storageClass, dataType, bounds); }, L"PrepareDataSelect",
       maxRows, bounds);
}

// The bucket width is part of the text and follows the client's range, so
// these statements are not kept.
db_statement_t *PrepareAggregatedDataSelect(db_handle_t *hdb, uint32_t targetId, DCObjectStorageClass storageClass, int64_t bucketSize,
                                            HistoryTimeBounds bounds)
{
   String query = AggregatedDataSelectQuery(g_dbSyntax, CurrentStorageLayout(), targetId, storageClass, bucketSize, bounds);
   return HasForm(query, L"PrepareAggregatedDataSelect") ? DBPrepare(hdb, query.cstr()) : nullptr;
}

static const char s_bucketSources = 0;

// Unlike the aggregate, the source of the pass does not follow the bucket
// width, so it is kept like the newest rows' reads.
db_statement_t *PrepareBucketSourceSelect(db_handle_t *hdb, uint32_t targetId, HistoryTimeBounds bounds)
{
   StorageLayout layout = CurrentStorageLayout();
   bool valid;
   DBStatementKey key{&s_bucketSources, ShapeOf(targetId, {static_cast<int>(layout), BoundsCode(bounds)}, &valid)};
   db_statement_t *statement = DBFindCachedStatement(hdb, key);
   return (statement != nullptr) ? statement : DBPrepareCached(hdb, key, BucketSourceQuery(layout, targetId, bounds).cstr());
}

static const char s_bucketPages = 0;

db_statement_t *PrepareBucketPageSelect(db_handle_t *hdb, uint32_t targetId)
{
   StorageLayout layout = CurrentStorageLayout();
   bool valid;
   DBStatementKey key{&s_bucketPages, ShapeOf(targetId, {static_cast<int>(layout)}, &valid)};
   db_statement_t *statement = DBFindCachedStatement(hdb, key);
   return (statement != nullptr) ? statement : DBPrepareCached(hdb, key, BucketPageQuery(layout, targetId).cstr());
}

db_statement_t *PrepareTieredDataSelect(db_handle_t *hdb, uint32_t targetId, DciTier tier, DciAggregationFunction function,
                                        uint32_t maxRows, HistoryTimeBounds bounds)
{
   if (tier != DciTier::HOURLY && tier != DciTier::DAILY)
   {
      ovlog_write_tag(OVLOG_WARNING, L"dc", L"INTERNAL ERROR: PrepareTieredDataSelect called with non-tier value");
      return nullptr;
   }
   return PrepareNewestRows(
       hdb, &s_tieredDataSelects, targetId, {g_dbSyntax + 1, static_cast<int>(tier), static_cast<int>(function), BoundsCode(bounds)},
       [&] { return TieredDataSelectQuery(g_dbSyntax, targetId, tier, function, bounds); }, L"PrepareTieredDataSelect", maxRows, bounds);
}
