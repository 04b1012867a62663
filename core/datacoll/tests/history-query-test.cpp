// History reads on a database made by the creation script: the tier chosen
// for a range, the statements of every dialect as text, and the statements
// run over thirty days of one-minute values rolled up into their hourly and
// daily tiers; values merged with their sample attributes.
#include "aggregation-fixture.h"
#include "datacoll/history-query-sql.h"

#include <ovcore-datacoll-history.h>
#include <ovcore-datacoll-tables.h>

#include <cmath>
#include <functional>
#include <limits>

namespace
{
// History reads are checked at three levels: the tier that ResolveDciTier picks, the exact
// statement text for each syntax, and the rows that come back when prepared statements run on the
// test database. For the last, storeThirtyDaysRolledUp stores raw values and then derives both
// tiers from them, and ReadRows binds, runs and frees a statement. Tier and table layout also
// depend on g_dbSyntax and the single-table server flag, so a test has to set the layout it means
// to read. Stored minutes stop one short of END: the newest is END - MINUTE.
constexpr int64_t END = EPOCH + 30 * DAY;
// The first two items differ in polling interval, 60 against 3600 seconds, and the third differs
// from the first in its string type, so a tier choice can be traced to a single property.
constexpr uint32_t EVERY_MINUTE = 911;
constexpr uint32_t EVERY_HOUR = 912;
constexpr uint32_t TEXT = 913;
constexpr uint32_t BOTH_TIERS = ODF_HAS_IDATA_1H_TABLE | ODF_HAS_IDATA_1D_TABLE;
// Puts a lower and an upper bound into a statement. ReadRows binds parameters 2 and 3 as these
// bounds, so what it is given must be prepared with both.
constexpr HistoryTimeBounds RANGE{true, true};

class HistoryQueryTest : public AggregationFixture
{
 protected:
   void SetUp() override
   {
      AggregationFixture::SetUp();
      addItem(EVERY_MINUTE, L"60");
      addItem(EVERY_HOUR, L"3600");
      addItem(TEXT, L"60", DCI_DATA_TYPE_STRING);
   }

   // Turns what the node says about its own tables into the flags ResolveDciTier takes. The
   // argument true asks for the hourly table, false for the daily one.
   uint32_t aggregateTableFlags() const
   {
      return (node->hasAggregateTable(true) ? ODF_HAS_IDATA_1H_TABLE : 0) | (node->hasAggregateTable(false) ? ODF_HAS_IDATA_1D_TABLE : 0);
   }

   // Thirty days of values at every minute from EPOCH on, rolled up into
   // both tiers as the scheduled runs would.
   void storeThirtyDaysRolledUp()
   {
      // The raw rows must be there first, since the tiers are computed from them.
      storeMinutes(EVERY_MINUTE, 30);
      BackfillNonTSDBAggregates();
      // Both runs are given a time after END, when the last hour and the last day are complete.
      // The tests rely on this: they expect buckets that start at END - HOUR and END - DAY.
      HourlyDataAggregationRollup(END + 5 * MINUTE);
      DailyDataAggregationRollup(END + HOUR);
   }

   // Writes an attribute row for EVERY_MINUTE with a fixed completeness of 0.5 and method 7,
   // whether or not a value is stored at that time. std::to_wstring prints a double with six
   // decimals, so bounds such as 3.5 come back exactly while finer ones would be rounded.
   void storeAttributes(int64_t at, int quality, int flags, double lower, double upper)
   {
      ExecuteSQL(
          (L"INSERT INTO dci_sample_attributes (item_id,sample_timestamp,quality,flags,lower_bound,upper_bound,completeness,method_id) "
           L"VALUES (" +
           std::to_wstring(EVERY_MINUTE) + L"," + std::to_wstring(at) + L"," + std::to_wstring(quality) + L"," + std::to_wstring(flags) +
           L"," + std::to_wstring(lower) + L"," + std::to_wstring(upper) + L",0.5,7)")
              .c_str());
   }
};

// The meaning of second depends on the statement: the stored value for a raw read, the average for
// buckets, and the chosen aggregate for a tier read.
struct Row
{
   int64_t first;
   double second;
};

// The rows of a prepared read bound to the item and range: the first
// column and, where there is one, the second.
std::vector<Row> ReadRows(db_handle_t *hdb, db_statement_t *statement, uint32_t itemId, int64_t from, int64_t to)
{
   std::vector<Row> rows;
   // A null statement is recorded as a failure and gives no rows. The check is EXPECT because a
   // gtest ASSERT cannot be used in a function that returns a value; callers stop at their own
   // check of the row count.
   EXPECT_NE(statement, nullptr);
   if (statement == nullptr)
      return rows;
   // The row limit of the newest-first reads is a further placeholder after these three. It is not
   // bound here but comes from the maximum passed when the statement was prepared.
   DBBind(statement, 1, DB_SQLTYPE_INTEGER, itemId);
   DBBind(statement, 2, DB_SQLTYPE_BIGINT, from);
   DBBind(statement, 3, DB_SQLTYPE_BIGINT, to);
   db_result_t *result = DBSelectPrepared(statement);
   EXPECT_NE(result, nullptr);
   if (result != nullptr)
   {
      for (int row = 0; row < DBGetNumRows(result); row++)
         rows.push_back({DBGetFieldInt64(result, row, 0), DBGetFieldDouble(result, row, 1)});
      DBFreeResult(result);
   }
   // Ends the caller's use of the statement: the handle must not be used after this call, so
   // another read starts with another prepare.
   DBFreeStatement(statement);
   return rows;
}

// The order must be strict, so two rows with the same time fail. No rows or a single row pass,
// which is why callers check the number of rows first.
bool NewestFirst(const std::vector<Row> &rows)
{
   for (size_t i = 1; i < rows.size(); i++)
   {
      if (rows[i - 1].first <= rows[i].first)
         return false;
   }
   return true;
}
} // namespace

// The point limit is 5000 in these calls. One-minute polling gives 2 * 1440 = 2880 points in two
// days, which fit, but 43200 in thirty days, where 720 hourly buckets fit instead. Over 730 days
// even the 17520 hours are too many and the daily tier is left. A tier asked for by name is still
// refused if its table is missing or the item gains nothing from it.
TEST_F(HistoryQueryTest, TierFollowsTheRangeTheItemAndWhereTiersAreKept)
{
   // The second and third layouts set the same server flag; what tells storage classes apart is
   // the TimescaleDB syntax of the case.
   enum Layout
   {
      PER_OBJECT,
      SINGLE_TABLE,
      STORAGE_CLASSES
   };
   struct Case
   {
      const char *label;
      DciTier requested;
      uint32_t itemId;
      // Length of the range counted back from END, in milliseconds. A negative length puts the
      // start after the end: -30 * DAY starts thirty days past END.
      int64_t range;
      // Handed straight to the call, whatever tables the node really has. The storage class case
      // passes 0 and still expects the daily tier, so there the flags do not decide.
      uint32_t flags;
      int syntax;
      Layout layout;
      DciTier expected;
   } cases[] = {
       {"2 days: 2880 raw points", DciTier::AUTOMATIC, EVERY_MINUTE, 2 * DAY, BOTH_TIERS, DB_SYNTAX_SQLITE, PER_OBJECT, DciTier::RAW},
       {"30 days: 43200 points, 720 hours", DciTier::AUTOMATIC, EVERY_MINUTE, 30 * DAY, BOTH_TIERS, DB_SYNTAX_SQLITE, PER_OBJECT,
        DciTier::HOURLY},
       {"2 years: 17520 hours", DciTier::AUTOMATIC, EVERY_MINUTE, 730 * DAY, BOTH_TIERS, DB_SYNTAX_SQLITE, PER_OBJECT, DciTier::DAILY},
       {"2 years without daily table", DciTier::AUTOMATIC, EVERY_MINUTE, 730 * DAY, ODF_HAS_IDATA_1H_TABLE, DB_SYNTAX_PGSQL, PER_OBJECT,
        DciTier::HOURLY},
       {"30 days without tables", DciTier::AUTOMATIC, EVERY_MINUTE, 30 * DAY, 0, DB_SYNTAX_PGSQL, PER_OBJECT, DciTier::RAW},
       {"daily asked without daily table", DciTier::DAILY, EVERY_MINUTE, 2 * DAY, ODF_HAS_IDATA_1H_TABLE, DB_SYNTAX_SQLITE, PER_OBJECT,
        DciTier::RAW},
       {"hourly asked", DciTier::HOURLY, EVERY_MINUTE, 2 * DAY, ODF_HAS_IDATA_1H_TABLE, DB_SYNTAX_SQLITE, PER_OBJECT, DciTier::HOURLY},
       {"raw asked", DciTier::RAW, EVERY_MINUTE, 730 * DAY, BOTH_TIERS, DB_SYNTAX_SQLITE, PER_OBJECT, DciTier::RAW},
       {"string item", DciTier::AUTOMATIC, TEXT, 730 * DAY, BOTH_TIERS, DB_SYNTAX_SQLITE, PER_OBJECT, DciTier::RAW},
       {"string item asking daily", DciTier::DAILY, TEXT, 730 * DAY, BOTH_TIERS, DB_SYNTAX_SQLITE, PER_OBJECT, DciTier::RAW},
       {"hourly polled asks hourly", DciTier::HOURLY, EVERY_HOUR, 30 * DAY, BOTH_TIERS, DB_SYNTAX_SQLITE, PER_OBJECT, DciTier::RAW},
       {"hourly polled, 2 years", DciTier::AUTOMATIC, EVERY_HOUR, 730 * DAY, BOTH_TIERS, DB_SYNTAX_SQLITE, PER_OBJECT, DciTier::DAILY},
       {"range that runs backwards", DciTier::AUTOMATIC, EVERY_MINUTE, -30 * DAY, BOTH_TIERS, DB_SYNTAX_SQLITE, PER_OBJECT, DciTier::RAW},
       {"TimescaleDB storage classes", DciTier::AUTOMATIC, EVERY_MINUTE, 730 * DAY, 0, DB_SYNTAX_TSDB, STORAGE_CLASSES, DciTier::DAILY},
       {"TimescaleDB per-object tables", DciTier::AUTOMATIC, EVERY_MINUTE, 30 * DAY, BOTH_TIERS, DB_SYNTAX_TSDB, PER_OBJECT, DciTier::RAW},
       {"TimescaleDB per-object asks daily", DciTier::DAILY, EVERY_MINUTE, 30 * DAY, 0, DB_SYNTAX_TSDB, PER_OBJECT, DciTier::RAW},
       {"single table with a table left over", DciTier::AUTOMATIC, EVERY_MINUTE, 30 * DAY, BOTH_TIERS, DB_SYNTAX_PGSQL, SINGLE_TABLE,
        DciTier::RAW},
   };
   // The fixture's database keeps its real syntax throughout. The pretended one is in place just
   // for the call and is put back before the result is checked.
   int realSyntax = g_dbSyntax;
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.label);
      g_dbSyntax = c.syntax;
      if (c.layout == PER_OBJECT)
         ClearServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      else
         SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      DciTier tier = ResolveDciTier(c.requested, item(c.itemId), DCO_TYPE_ITEM, END - c.range, END, c.flags, 5000);
      g_dbSyntax = realSyntax;
      EXPECT_EQ(static_cast<int>(tier), static_cast<int>(c.expected));
   }
   // The last case leaves the flag set. Without clearing it, the checks below could get RAW
   // because of the layout and would prove nothing about table items or the switch.
   ClearServerFlag(AF_SINGLE_TABLE_PERF_DATA);
   EXPECT_EQ(ResolveDciTier(DciTier::DAILY, item(EVERY_MINUTE), DCO_TYPE_TABLE, EPOCH, END, BOTH_TIERS, 5000), DciTier::RAW)
       << "a table item";
   // The same request for an item with both tables and per-object layout, so the setting is what
   // turns the daily tier into RAW.
   ConfigWriteStr(L"DataCollection.Aggregation.Enabled", L"0", true);
   EXPECT_EQ(ResolveDciTier(DciTier::DAILY, item(EVERY_MINUTE), DCO_TYPE_ITEM, EPOCH, END, BOTH_TIERS, 5000), DciTier::RAW)
       << "switched off";
}

// The size is rounded up so that the points suffice: 1000 ms in 3 points gives 334, and 3 * 334 =
// 1002 covers the range. It does not fall below 1 ms however many points are asked for. Zero
// points give one bucket over the whole range instead of a division by zero, and a range that runs
// backwards gives the largest int64 value.
TEST(HistoryBucketSize, RoundsUpCapsThePointsAndSaturates)
{
   struct Case
   {
      int64_t from, to;
      uint32_t points;
      int64_t expected;
   } cases[] = {{0, 1000, 3, 334},
                {0, 1000, 1000000, 1},
                {1000, 0, 1, std::numeric_limits<int64_t>::max()},
                {0, 3600000, 60, 60000},
                {0, 3600000, 0, 3600000}};
   for (const Case &c : cases)
      EXPECT_EQ(CalculateAggregationBucketSize(c.from, c.to, c.points), c.expected) << c.from << ".." << c.to << " in " << c.points;
}

// The builders return text and nothing is run, so a syntax can be checked without a database of
// that kind.
TEST(HistoryStatements, EveryDatabaseReadsItsOwnWay)
{
   using DataType = HistoricalDataType;
   using Storage = DCObjectStorageClass;
   const HistoryTimeBounds from{true, false}, none{false, false};
   // Bucket starts come from integer division: with 60000, a time of 150000 gives 2 and so the
   // start 120000. The bucket statements also filter out texts that are no number, because a cast
   // could fail on them or distort the aggregate.
   struct Case
   {
      const char *label;
      std::function<String()> build;
      // Compared character by character, spaces included. An empty text means that the builder
      // makes no statement for that syntax.
      const wchar_t *expected;
   } cases[] = {
       {"raw, MS SQL per object",
        [=] {
           // Placeholders come in the order item, lower bound, upper bound, limit. Leaving out
           // bounds moves the limit forward: it is parameter 4 here, 3 with one bound and 2 with
           // none.
           return DataSelectQuery(DB_SYNTAX_MSSQL, StorageLayout::PerObject, 7, DCO_TYPE_ITEM, Storage::DEFAULT, DataType::PROCESSED,
                                  RANGE);
        },
        L"SELECT idata_timestamp,idata_value FROM idata_7 WHERE item_id=? AND idata_timestamp>=? AND idata_timestamp<=? ORDER BY "
        L"idata_timestamp DESC OFFSET 0 ROWS FETCH NEXT ? ROWS ONLY"},
       {"raw, Oracle single table, table item",
        [=] {
           // Oracle numbers rows before it sorts them, so ROWNUM has to be tested outside the
           // ordered subquery to keep the newest rows. The object ID 7 does not appear, since the
           // table is shared.
           return DataSelectQuery(DB_SYNTAX_ORACLE, StorageLayout::SingleTable, 7, DCO_TYPE_TABLE, Storage::DEFAULT, DataType::FULL_TABLE,
                                  from);
        },
        L"SELECT * FROM (SELECT tdata_timestamp,tdata_value FROM tdata WHERE item_id=? AND tdata_timestamp>=? ORDER BY tdata_timestamp "
        L"DESC) "
        L"WHERE ROWNUM<=?"},
       {"raw, DB2 per object, both values",
        [=] {
           // Asking for both values adds a third column, with the processed value ahead of the raw
           // one.
           return DataSelectQuery(DB_SYNTAX_DB2, StorageLayout::PerObject, 7, DCO_TYPE_ITEM, Storage::DEFAULT, DataType::RAW_AND_PROCESSED,
                                  none);
        },
        L"SELECT idata_timestamp,idata_value,raw_value FROM idata_7 WHERE item_id=? ORDER BY idata_timestamp DESC FETCH FIRST ? ROWS "
        L"ONLY"},
       {"raw, TimescaleDB storage class",
        [=] {
           // Times are stored as timestamptz here: the selected column is converted to
           // milliseconds, while in the conditions the parameters are converted and the column
           // stays bare.
           return DataSelectQuery(DB_SYNTAX_TSDB, StorageLayout::StorageClasses, 7, DCO_TYPE_ITEM, Storage::BELOW_30, DataType::RAW, RANGE);
        },
        L"SELECT timestamptz_to_ms(idata_timestamp),raw_value FROM idata_sc_30 WHERE item_id=? AND idata_timestamp>=ms_to_timestamptz(?) "
        L"AND "
        L"idata_timestamp<=ms_to_timestamptz(?) ORDER BY idata_timestamp DESC LIMIT ?"},
       {"raw, Informix",
        [=] {
           return DataSelectQuery(DB_SYNTAX_INFORMIX, StorageLayout::PerObject, 7, DCO_TYPE_ITEM, Storage::DEFAULT, DataType::PROCESSED,
                                  RANGE);
        },
        L""},
       {"buckets, MySQL per object",
        [=] { return AggregatedDataSelectQuery(DB_SYNTAX_MYSQL, StorageLayout::PerObject, 7, Storage::DEFAULT, 60000, RANGE); },
        L"SELECT (idata_timestamp DIV 60000)*60000,AVG(CAST(idata_value AS DECIMAL(30,10))),MIN(CAST(idata_value AS DECIMAL(30,10))),"
        L"MAX(CAST(idata_value AS DECIMAL(30,10))) FROM idata_7 WHERE item_id=? AND idata_timestamp>=? AND idata_timestamp<=? AND "
        L"idata_value "
        L"REGEXP '^[-+]?[0-9]*\\\\.?[0-9]+([eE][-+]?[0-9]+)?$' GROUP BY 1 ORDER BY 1 DESC"},
       {"buckets, MS SQL single table",
        [=] { return AggregatedDataSelectQuery(DB_SYNTAX_MSSQL, StorageLayout::SingleTable, 7, Storage::DEFAULT, 60000, none); },
        L"SELECT (idata_timestamp/CAST(60000 AS bigint))*CAST(60000 AS bigint),AVG(CAST(idata_value AS float)),MIN(CAST(idata_value AS "
        L"float)),"
        L"MAX(CAST(idata_value AS float)) FROM idata WHERE item_id=? AND TRY_CAST(idata_value AS float) IS NOT NULL GROUP BY "
        L"(idata_timestamp/CAST(60000 AS bigint))*CAST(60000 AS bigint) ORDER BY 1 DESC"},
       {"buckets, DB2 per object",
        [=] { return AggregatedDataSelectQuery(DB_SYNTAX_DB2, StorageLayout::PerObject, 7, Storage::DEFAULT, 60000, from); },
        L"SELECT (idata_timestamp/60000)*60000,AVG(CAST(idata_value AS DOUBLE)),MIN(CAST(idata_value AS DOUBLE)),MAX(CAST(idata_value AS "
        L"DOUBLE)) "
        L"FROM idata_7 WHERE item_id=? AND idata_timestamp>=? AND REGEXP_LIKE(idata_value, '^[-+]?[0-9]*\\.?[0-9]+([eE][-+]?[0-9]+)?$') "
        L"GROUP BY (idata_timestamp/60000)*60000 ORDER BY 1 DESC"},
       {"buckets, TimescaleDB storage class",
        [=] { return AggregatedDataSelectQuery(DB_SYNTAX_TSDB, StorageLayout::StorageClasses, 7, Storage::OTHER, 60000, RANGE); },
        L"SELECT timestamptz_to_ms(time_bucket(60000*interval '1 millisecond',idata_timestamp)),AVG(idata_value::double precision),"
        L"MIN(idata_value::double precision),MAX(idata_value::double precision) FROM idata_sc_other WHERE item_id=? AND "
        L"idata_timestamp>=ms_to_timestamptz(?) AND idata_timestamp<=ms_to_timestamptz(?) AND idata_value ~ "
        L"'^[-+]?[0-9]*[.]?[0-9]+([eE][-+]?[0-9]+)?$' GROUP BY 1 ORDER BY 1 DESC"},
       {"bucket source, SQLite single table", [=] { return BucketSourceQuery(StorageLayout::SingleTable, 7, RANGE); },
        L"SELECT idata_timestamp,idata_value,CAST(idata_value AS double precision) FROM idata WHERE item_id=? AND idata_timestamp>=? AND "
        L"idata_timestamp<=? ORDER BY idata_timestamp"},
       {"bucket page, PostgreSQL per object, no cast that could refuse a text", [=] { return BucketPageQuery(StorageLayout::PerObject, 7); },
        L"SELECT idata_timestamp,idata_value FROM idata_7 WHERE item_id=? AND idata_timestamp>=? AND idata_timestamp<=? ORDER BY "
        L"idata_timestamp LIMIT 16384"},
       {"tier, MS SQL hourly mean",
        [=] { return TieredDataSelectQuery(DB_SYNTAX_MSSQL, 7, DciTier::HOURLY, DciAggregationFunction::AVERAGE, RANGE); },
        L"SELECT bucket_start,avg_value,sample_count FROM idata_1h_7 WHERE item_id=? AND bucket_start>=? AND bucket_start<=? ORDER BY "
        L"bucket_start DESC OFFSET 0 ROWS FETCH NEXT ? ROWS ONLY"},
       {"tier, Oracle daily minimum and maximum",
        [=] { return TieredDataSelectQuery(DB_SYNTAX_ORACLE, 7, DciTier::DAILY, DciAggregationFunction::MIN_MAX, none); },
        L"SELECT * FROM (SELECT bucket_start,avg_value,min_value,max_value,sample_count FROM idata_1d_7 WHERE item_id=? ORDER BY "
        L"bucket_start "
        L"DESC) WHERE ROWNUM<=?"},
       {"tier, DB2 hourly minimum",
        [=] { return TieredDataSelectQuery(DB_SYNTAX_DB2, 7, DciTier::HOURLY, DciAggregationFunction::MINIMUM, from); },
        L"SELECT bucket_start,min_value,sample_count FROM idata_1h_7 WHERE item_id=? AND bucket_start>=? ORDER BY bucket_start DESC FETCH "
        L"FIRST "
        L"? ROWS ONLY"},
       {"tier, TimescaleDB daily maximum",
        [=] { return TieredDataSelectQuery(DB_SYNTAX_TSDB, 7, DciTier::DAILY, DciAggregationFunction::MAXIMUM, RANGE); },
        L"SELECT timestamptz_to_ms(bucket_start),max_value,sample_count FROM idata_1d WHERE item_id=? AND "
        L"bucket_start>=ms_to_timestamptz(?) AND "
        L"bucket_start<=ms_to_timestamptz(?) ORDER BY bucket_start DESC LIMIT ?"},
       {"tier, MySQL daily",
        [=] { return TieredDataSelectQuery(DB_SYNTAX_MYSQL, 7, DciTier::DAILY, DciAggregationFunction::AVERAGE, none); },
        L"SELECT bucket_start,avg_value,sample_count FROM idata_1d_7 WHERE item_id=? ORDER BY bucket_start DESC LIMIT ?"},
       {"tier, unknown database", [=] { return TieredDataSelectQuery(8, 7, DciTier::DAILY, DciAggregationFunction::AVERAGE, none); }, L""},
   };
   for (const Case &c : cases)
      EXPECT_STREQ(c.build().cstr(), c.expected) << c.label;
}

// Reads the same thirty days through each kind of statement. The value is the minute of the hour,
// so a full hour or day has minimum 0, maximum 59 and average 29.5.
TEST_F(HistoryQueryTest, ThirtyDaysReadNewestFirstFromRawValuesBucketsAndTiers)
{
   storeThirtyDaysRolledUp();
   uint32_t flags = aggregateTableFlags();
   ASSERT_EQ(flags, BOTH_TIERS);
   // Only the length of the range counts here, as nothing is read: 730 days reach far back before
   // the first stored row.
   for (auto [range, expected] : {std::pair{2 * DAY, DciTier::RAW}, {30 * DAY, DciTier::HOURLY}, {730 * DAY, DciTier::DAILY}})
      EXPECT_EQ(ResolveDciTier(DciTier::AUTOMATIC, item(EVERY_MINUTE), DCO_TYPE_ITEM, END - range, END, flags, 5000), expected)
          << range / DAY;

   PooledConnection hdb;
   uint32_t target = node->getId();
   // The upper bound is one millisecond before midnight, so the newest match is the minute before
   // it, with value 59. The range holds 28 * 1440 = 40320 rows, of which the limit keeps the
   // newest 1000.
   std::vector<Row> raw = ReadRows(
       hdb, PrepareDataSelect(hdb, target, DCO_TYPE_ITEM, DCObjectStorageClass::DEFAULT, 1000, HistoricalDataType::PROCESSED, RANGE),
       EVERY_MINUTE, EPOCH, END - 2 * DAY - 1);
   ASSERT_EQ(raw.size(), 1000u);
   EXPECT_TRUE(NewestFirst(raw));
   EXPECT_EQ(raw.front().first, END - 2 * DAY - MINUTE);
   EXPECT_EQ(raw.front().second, 59);

   // Thirty days in 30 points make buckets of exactly one day, and EPOCH lies on a day's start, so
   // buckets and days coincide. The upper bound END is inclusive but no row is stored there,
   // otherwise a 31st bucket would appear.
   std::vector<Row> buckets = ReadRows(
       hdb, PrepareAggregatedDataSelect(hdb, target, DCObjectStorageClass::DEFAULT, CalculateAggregationBucketSize(EPOCH, END, 30), RANGE),
       EVERY_MINUTE, EPOCH, END);
   ASSERT_EQ(buckets.size(), 30u);
   EXPECT_TRUE(NewestFirst(buckets));
   EXPECT_EQ(buckets.front().first, END - DAY);
   EXPECT_NEAR(buckets.back().second, 29.5, 1e-6);

   // The limit cuts the 720 hours down to the newest 100, beginning with the last full hour before
   // END.
   std::vector<Row> hours = ReadRows(
       hdb, PrepareTieredDataSelect(hdb, target, DciTier::HOURLY, DciAggregationFunction::MAXIMUM, 100, RANGE), EVERY_MINUTE, EPOCH, END);
   ASSERT_EQ(hours.size(), 100u);
   EXPECT_TRUE(NewestFirst(hours));
   EXPECT_EQ(hours.front().first, END - HOUR);
   EXPECT_EQ(hours.front().second, 59);

   // The lower bound is inclusive: the bucket starting exactly at EPOCH + DAY is the oldest
   // returned. With 29 days left, the limit of 5000 has no effect.
   std::vector<Row> days = ReadRows(hdb, PrepareTieredDataSelect(hdb, target, DciTier::DAILY, DciAggregationFunction::MINIMUM, 5000, RANGE),
                                    EVERY_MINUTE, EPOCH + DAY, END);
   ASSERT_EQ(days.size(), 29u) << "the first day starts before the range";
   EXPECT_TRUE(NewestFirst(days));
   EXPECT_EQ(days.back().first, EPOCH + DAY);
   EXPECT_EQ(days.back().second, 0);

   // Raw values have no tier table, so there is no statement to prepare and the caller has to
   // expect null.
   EXPECT_EQ(PrepareTieredDataSelect(hdb, target, DciTier::RAW, DciAggregationFunction::AVERAGE, 100, RANGE), nullptr);
}

// The reads of the newest rows are kept on the connection: each use binds
// its own limit and sees the rows as they are now, also once the table was
// dropped and made again.
TEST_F(HistoryQueryTest, KeptStatementsReadTheCurrentRowsWithTheLimitOfEachUse)
{
   storeThirtyDaysRolledUp();
   PooledConnection hdb;
   uint32_t target = node->getId();
   // Prepares anew on each call, on the same connection, which is what lets a kept statement be
   // found again; ReadRows gives it up after the read.
   auto hours = [&](uint32_t maxRows)
   {
      return ReadRows(hdb, PrepareTieredDataSelect(hdb, target, DciTier::HOURLY, DciAggregationFunction::MAXIMUM, maxRows, RANGE),
                      EVERY_MINUTE, EPOCH, END);
   };
   auto newest = [&](uint32_t maxRows, int64_t to)
   {
      return ReadRows(
          hdb, PrepareDataSelect(hdb, target, DCO_TYPE_ITEM, DCObjectStorageClass::DEFAULT, maxRows, HistoricalDataType::PROCESSED, RANGE),
          EVERY_MINUTE, EPOCH, to);
   };
   // The limit goes up and then down, so a value left from an earlier use would show. With 1000
   // allowed, the 720 stored hours are returned.
   for (auto [maxRows, expected] : {std::pair{5u, 5u}, {1000u, 720u}, {2u, 2u}})
      EXPECT_EQ(hours(maxRows).size(), expected) << maxRows;

   // The bucket at EPOCH + DAY itself stays, which leaves 25 hours. A kept statement that held old
   // rows would still begin at END - HOUR.
   ExecuteSQL((L"DELETE FROM idata_1h_" + id + L" WHERE bucket_start>" + std::to_wstring(EPOCH + DAY)).c_str());
   std::vector<Row> left = hours(3);
   ASSERT_EQ(left.size(), 3u);
   EXPECT_EQ(left.front().first, EPOCH + DAY);

   // Makes sure the raw read has been used once on this connection before the row is added, so
   // that the next read can meet a kept statement.
   ASSERT_EQ(newest(3, END).size(), 3u);
   // Exactly at the inclusive upper bound and newer than the rolled up minutes, so a limit of 1
   // must return this row.
   store(EVERY_MINUTE, END, L"77");
   std::vector<Row> latest = newest(1, END);
   ASSERT_EQ(latest.size(), 1u);
   EXPECT_EQ(latest.front().second, 77);

   // The kept raw statement was prepared against the table dropped here. After the table is made
   // again, its one row must be the whole result, although the limit allows 10.
   ExecuteSQL((L"DROP TABLE idata_" + id).c_str());
   CreateObjectDataTables(target);
   store(EVERY_MINUTE, EPOCH, L"5");
   std::vector<Row> remade = newest(10, END);
   ASSERT_EQ(remade.size(), 1u);
   EXPECT_EQ(remade.front().second, 5);
}

// A connection keeps one statement for each shape of read and finds each
// again, in any order, without mistaking one for another.
TEST_F(HistoryQueryTest, KeptStatementsOfOneConnectionStayApartByShape)
{
   storeThirtyDaysRolledUp();
   PooledConnection hdb;
   uint32_t target = node->getId();
   // The returned function runs after this call has ended, so it copies tier, function and target.
   // The connection is held by reference and must outlive the list of reads.
   auto tier = [&](DciTier tier, DciAggregationFunction function)
   { return [=, &hdb] { return PrepareTieredDataSelect(hdb, target, tier, function, 1, RANGE); }; };
   auto raw = [&](HistoricalDataType dataType, bool singleTable)
   {
      return [=, &hdb]
      {
         // The layout is looked up when the statement is prepared, not when the list is built, so
         // the flag is set inside the function that runs later.
         if (singleTable)
            SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
         else
            ClearServerFlag(AF_SINGLE_TABLE_PERF_DATA);
         return PrepareDataSelect(hdb, target, DCO_TYPE_ITEM, DCObjectStorageClass::DEFAULT, 1, dataType, RANGE);
      };
   };
   // The limit is 1 throughout, so a read is told apart by its newest row. Processed and raw
   // values differ by a factor of ten, 59 against 590, and the shared table is empty because the
   // values went into the object's own table. With no rows expected, first and second are not
   // looked at.
   struct Read
   {
      const char *label;
      std::function<db_statement_t *()> prepare;
      size_t rows;
      int64_t first;
      double second;
   } reads[] = {
       {"hourly maximum", tier(DciTier::HOURLY, DciAggregationFunction::MAXIMUM), 1, END - HOUR, 59},
       {"hourly minimum", tier(DciTier::HOURLY, DciAggregationFunction::MINIMUM), 1, END - HOUR, 0},
       {"daily minimum", tier(DciTier::DAILY, DciAggregationFunction::MINIMUM), 1, END - DAY, 0},
       {"processed values", raw(HistoricalDataType::PROCESSED, false), 1, END - MINUTE, 59},
       {"raw values", raw(HistoricalDataType::RAW, false), 1, END - MINUTE, 590},
       {"the shared table", raw(HistoricalDataType::PROCESSED, true), 0, 0, 0},
   };
   for (int pass = 0; pass < 2; pass++)
   {
      for (size_t i = 0; i < countof(reads); i++)
      {
         // The second pass goes backwards: with six reads it starts at index 5 and ends at 0. Each
         // shape is thus asked for again after a different neighbour than in the first pass.
         const Read &read = reads[(pass == 0) ? i : countof(reads) - 1 - i];
         SCOPED_TRACE(std::string(read.label) + ((pass == 0) ? "" : ", kept"));
         std::vector<Row> rows = ReadRows(hdb, read.prepare(), EVERY_MINUTE, EPOCH, END);
         ASSERT_EQ(rows.size(), read.rows);
         if (read.rows > 0)
         {
            EXPECT_EQ(rows.front().first, read.first);
            EXPECT_EQ(rows.front().second, read.second);
         }
      }
   }
   ClearServerFlag(AF_SINGLE_TABLE_PERF_DATA);
}

// Values 0, 10, 20, 30 and 40 lie one minute apart, with a text one millisecond after the third.
// Both reads must name the shared table and pick the item by its ID alone.
TEST_F(HistoryQueryTest, SingleTableReadsTheTargetsItemsFromTheSharedTable)
{
   SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
   for (int minute = 0; minute < 5; minute++)
      ExecuteSQL((L"INSERT INTO idata (item_id,idata_timestamp,idata_value,raw_value) VALUES (" +
                  std::to_wstring(EVERY_MINUTE) + L"," + std::to_wstring(EPOCH + minute * MINUTE) + L",'" + std::to_wstring(minute * 10) +
                  L"','')")
                     .c_str());
   ExecuteSQL((L"INSERT INTO idata (item_id,idata_timestamp,idata_value,raw_value) VALUES (" +
               std::to_wstring(EVERY_MINUTE) + L"," + std::to_wstring(EPOCH + 2 * MINUTE + 1) + L",'abc','')")
                  .c_str());
   PooledConnection hdb;
   std::vector<Row> raw = ReadRows(
       hdb, PrepareDataSelect(hdb, node->getId(), DCO_TYPE_ITEM, DCObjectStorageClass::DEFAULT, 3, HistoricalDataType::PROCESSED, RANGE),
       EVERY_MINUTE, EPOCH, EPOCH + 3 * MINUTE);
   // Buckets of two minutes hold {0, 10}, {20, 30} and {40}, so the middle one averages 25. Had
   // the text been counted as 0, it would be 50 / 3.
   std::vector<Row> buckets =
       ReadRows(hdb, PrepareAggregatedDataSelect(hdb, node->getId(), DCObjectStorageClass::DEFAULT, 2 * MINUTE, RANGE), EVERY_MINUTE, EPOCH,
                EPOCH + 4 * MINUTE);
   // Done before the first ASSERT, which would leave the test on failure and the rows in the
   // shared table.
   ExecuteSQL(L"DELETE FROM idata");
   ASSERT_EQ(raw.size(), 3u);
   EXPECT_EQ(raw.front().first, EPOCH + 3 * MINUTE);
   ASSERT_EQ(buckets.size(), 3u) << "a text takes no part";
   EXPECT_EQ(buckets[1].first, EPOCH + 2 * MINUTE);
   EXPECT_EQ(buckets[1].second, 25);
}

// SQLite's plan of each read of raw values (its fourth column is the step):
// every step searches the table's key from the item on, none scans a table
// or sorts the rows.
TEST_F(HistoryQueryTest, RawReadsOnSQLiteSearchTheItemsKeyOnBothLayouts)
{
   if (g_dbSyntax != DB_SYNTAX_SQLITE)
      GTEST_SKIP() << "the plan is SQLite's";
   PooledConnection hdb;
   // The layout is passed to the builders directly, so the server flag plays no part.
   for (StorageLayout layout : {StorageLayout::PerObject, StorageLayout::SingleTable})
   {
      const String reads[] = {DataSelectQuery(DB_SYNTAX_SQLITE, layout, node->getId(), DCO_TYPE_ITEM, DCObjectStorageClass::DEFAULT,
                                              HistoricalDataType::PROCESSED, RANGE),
                              BucketSourceQuery(layout, node->getId(), RANGE)};
      for (const String &read : reads)
      {
         SCOPED_TRACE(read.cstr());
         // The placeholders stay unbound: EXPLAIN QUERY PLAN describes the steps without running
         // the read.
         db_statement_t *plan = DBPrepare(hdb, (L"EXPLAIN QUERY PLAN " + std::wstring(read.cstr())).c_str());
         ASSERT_NE(plan, nullptr);
         db_result_t *steps = DBSelectPrepared(plan);
         ASSERT_NE(steps, nullptr);
         // Without at least one step the loop below would check nothing and the test would pass.
         ASSERT_GT(DBGetNumRows(steps), 0);
         for (int row = 0; row < DBGetNumRows(steps); row++)
         {
            wchar_t step[256];
            DBGetField(steps, row, 3, step, 256);
            // A table scan is reported as SCAN and sorting as a temporary B-tree; neither text
            // contains SEARCH, so either one fails here.
            EXPECT_NE(wcsstr(step, L"SEARCH"), nullptr) << step;
            EXPECT_NE(wcsstr(step, L"(item_id=?"), nullptr) << step;
         }
         DBFreeResult(steps);
         DBFreeStatement(plan);
      }
   }
}

// Five times are involved and four samples come back: a stored value, with or without attributes,
// and an attribute row whose quality says that there is no value. The result is ordered newest
// first, whichever table a sample came from.
TEST_F(HistoryQueryTest, SamplesWithoutValueTakeTheirPlaceAmongTheValues)
{
   store(EVERY_MINUTE, EPOCH, L"1.5");
   store(EVERY_MINUTE, EPOCH + 2 * MINUTE, L"4");
   storeAttributes(EPOCH + MINUTE, SAMPLE_QUALITY_NO_VALUE, 0, 0, 0);
   storeAttributes(EPOCH + 2 * MINUTE, 2, 1, 3.5, 4.5);
   // Quality 1 claims a value but none is stored at this time, so this row must not become a
   // sample.
   storeAttributes(EPOCH + 3 * MINUTE, 1, 0, 0, 0);
   // Older than the oldest value, so the merge has to go on with attribute rows after the values
   // have run out.
   storeAttributes(EPOCH - MINUTE, SAMPLE_QUALITY_NO_VALUE, 0, 0, 0);
   std::vector<AttributedSample> samples;
   ASSERT_TRUE(ReadAttributedSamples(item(EVERY_MINUTE), EPOCH - MINUTE, EPOCH + 3 * MINUTE, &samples));
   ASSERT_EQ(samples.size(), 4u) << "an attribute row of no value's own and no value row is left out";

   EXPECT_EQ(samples[0].timestamp, EPOCH + 2 * MINUTE);
   EXPECT_EQ(samples[0].value, 4);
   EXPECT_EQ(samples[0].attributes.quality, 2);
   EXPECT_TRUE(samples[0].attributes.hasBounds);
   EXPECT_EQ(samples[0].attributes.upperBound, 4.5);
   EXPECT_EQ(samples[0].attributes.methodId, 7u);
   EXPECT_EQ(samples[1].timestamp, EPOCH + MINUTE);
   // NaN compares unequal even to itself, so the missing value is tested with isnan and not with
   // EXPECT_EQ.
   EXPECT_TRUE(std::isnan(samples[1].value));
   EXPECT_EQ(samples[1].attributes.quality, SAMPLE_QUALITY_NO_VALUE);
   EXPECT_EQ(samples[2].timestamp, EPOCH);
   EXPECT_EQ(samples[2].value, 1.5);
   // A value without an attribute row still yields a sample, with default attributes.
   EXPECT_TRUE(samples[2].attributes.isDefault());
   EXPECT_EQ(samples[3].timestamp, EPOCH - MINUTE);
   EXPECT_TRUE(std::isnan(samples[3].value));
}

TEST_F(HistoryQueryTest, AFailedReadLeavesNoSamples)
{
   store(EVERY_MINUTE, EPOCH, L"1");
   // The list starts with an entry, so finding it empty at the end shows that the failed read
   // cleared it.
   std::vector<AttributedSample> samples{{EPOCH, 1, {}}};
   ExecuteSQL((L"DROP TABLE idata_" + id).c_str());
   EXPECT_FALSE(ReadAttributedSamples(item(EVERY_MINUTE), EPOCH, END, &samples));
   EXPECT_TRUE(samples.empty());
}

// The buckets the server groups itself against the database's own aggregate
// over the same thirty days of whole numbers, whose sums no order of adding
// changes: the 43,200 rows span pages on PostgreSQL, texts that are no number
// lie on the first page's last row, the next page's first and the last row,
// and the ranges start and end off the buckets' grid or are open.
TEST_F(HistoryQueryTest, GroupedBucketsAreTheDatabasesAggregateAcrossPages)
{
   storeMinutes(EVERY_MINUTE, 30);
   // Rows count from 0 at EPOCH: BUCKET_PAGE_ROWS - 1 ends the first page, BUCKET_PAGE_ROWS begins
   // the second, and 30 * 1440 - 1 = 43199 is the last row stored. A page that ends on a skipped
   // row must still be followed by the next.
   for (int64_t row : {int64_t{BUCKET_PAGE_ROWS - 1}, int64_t{BUCKET_PAGE_ROWS}, int64_t{30 * 1440 - 1}})
      ExecuteSQL((L"UPDATE idata_" + id + L" SET idata_value='abc' WHERE idata_timestamp=" + std::to_wstring(EPOCH + row * MINUTE)).c_str());
   struct Case
   {
      const char *label;
      // Zero for from or to means that side is open. A bucket can start before from: with
      // seven-minute buckets and a range beginning just after minute 7, the first row is minute 8,
      // yet its bucket starts at minute 7.
      int64_t from, to, bucketSize;
   } cases[] = {
       {"a thousand buckets", EPOCH, END, CalculateAggregationBucketSize(EPOCH, END, 1000)},
       {"off the grid", EPOCH + 7 * MINUTE + 1, END - 3 * MINUTE, 7 * MINUTE},
       {"open range", 0, 0, DAY},
       {"open end", EPOCH + BUCKET_PAGE_ROWS * MINUTE, 0, 11 * MINUTE},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.label);
      std::vector<HistoryBucket> grouped;
      {
         // The inner block ends this HistoryRead before the comparison opens its own.
         HistoryRead read;
         ASSERT_TRUE(ReadHistoryBuckets(&read, node->getId(), item(EVERY_MINUTE), c.bucketSize, c.from, c.to, &grouped));
      }
      HistoryRead read;
      // The statement has a placeholder only for a bound that is set, and the same test against
      // zero decides it here, so the text matches the range being run.
      ASSERT_TRUE(read.run(PrepareAggregatedDataSelect(read.connection(), node->getId(), DCObjectStorageClass::DEFAULT, c.bucketSize,
                                                       {c.from != 0, c.to != 0}),
                           EVERY_MINUTE, c.from, c.to));
      size_t at = 0;
      while (DBFetch(read.result()))
      {
         // Must come before the element is taken: if the database returns more buckets than were
         // grouped, the test stops here instead of reading past the end.
         ASSERT_LT(at, grouped.size());
         const HistoryBucket &bucket = grouped[at++];
         EXPECT_EQ(bucket.start, DBGetFieldInt64(read.result(), 0));
         EXPECT_EQ(bucket.average, DBGetFieldDouble(read.result(), 1)) << bucket.start;
         EXPECT_EQ(bucket.minimum, DBGetFieldDouble(read.result(), 2)) << bucket.start;
         EXPECT_EQ(bucket.maximum, DBGetFieldDouble(read.result(), 3)) << bucket.start;
      }
      // Catches the opposite case, grouped buckets that the database does not have.
      EXPECT_EQ(at, grouped.size());
      // Guards against two empty results agreeing. The open range has the fewest buckets, one for
      // each of the thirty days.
      EXPECT_GT(at, 10u);
   }
}
