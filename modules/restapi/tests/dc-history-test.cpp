// The history route on a node in the per-object layout: raw rows by range
// and limit, buckets of numeric ranges, the hourly and daily tiers rolled
// up from two days of values and what falls back to raw values, the one-row
// answer from the item's memory, and the refusals.
#include "datacoll-fixture.h"

#include "core-db-environment.h"

#include <ovcore-classes-container.h>
#include <ovcore-datacoll-aggregation.h>
#include <ovcore-kernel-configvars.h>

#include <ovtext.h>

#include <string>
#include <vector>

namespace
{
constexpr int64_t MINUTE = 60000;
// Two days after 2026-01-01 00:00 UTC. The start repeats the fixture's EPOCH, a protected member
// that cannot be reached from here, so the two must stay equal.
constexpr int64_t END = 1767225600000 + 2 * AGGREGATE_DAY_MS;

// The route takes times in whole seconds, while the tests count in milliseconds. Any remainder is
// cut off.
std::string Seconds(int64_t ms)
{
   return std::to_string(ms / 1000);
}

class HistoryApiTest : public DataCollectionApiTest
{
 protected:
   // Does not call the base SetUp, which would switch to the single-table layout. The flag is
   // cleared before the node is inserted, because store() writes to the node's own table, idata_
   // followed by its id.
   void SetUp() override
   {
      ClearServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      ConfigWriteStr(L"DataCollection.Aggregation.Enabled", L"1", true);
      node = Insert(std::make_shared<Node>(L"history-node", Address(L"10.62.0.1"), 0));
      id = std::to_wstring(node->getId());
      reader = NewUser();
      node->setUserAccess(reader.id, OBJECT_ACCESS_READ);
      numeric = addSavedItem(L"60", DCI_DATA_TYPE_INT32);
      text = addSavedItem(L"60", DCI_DATA_TYPE_STRING);
   }
   void TearDown() override
   {
      // The result of each DROP is not looked at, so a table that does not exist does not fail the
      // test.
      for (const wchar_t *table : {L"idata_", L"tdata_", L"idata_1h_", L"idata_1d_"})
      {
         db_handle_t *hdb = DBConnectionPoolAcquireConnection();
         DBQuery(hdb, (L"DROP TABLE " + std::wstring(table) + id).c_str());
         DBConnectionPoolReleaseConnection(hdb);
      }
      // The rollups read their items from this table, so rows left here would be picked up by the
      // next test that rolls up.
      ExecuteSQL(L"DELETE FROM items");
      // This row lives in the database and would outlast the test, so it is removed for the next
      // test's backfill to start afresh.
      ExecuteSQL(L"DELETE FROM metadata WHERE var_name='DCIAggregationNonTSDBBackfilled'");
      ConfigWriteStr(L"DataCollection.Aggregation.Enabled", L"0", true);
      ResetObjectStore();
      // The flag is server-wide and was cleared in SetUp. It is put back for the tests that run
      // afterwards.
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
   }

   // An item polled at the interval (seconds) and saved, as the rollups
   // read the items they aggregate from the database.
   std::shared_ptr<DCObject> addSavedItem(const wchar_t *interval, int dataType)
   {
      // The interval goes in as text under a custom schedule. It matters for the tiers: an item
      // polled every 3600 seconds is answered from raw values even when hourly ones are asked for.
      auto item = new DCItem(CreateUniqueId(IDG_ITEM), L"Metric", DCI_ORIGIN_AGENT, dataType, DCI_SCHEDULE_CUSTOM, interval,
                             DCI_RETENTION_DEFAULT, nullptr, node, L"metric");
      EXPECT_TRUE(node->addDCObject(item, false, false));
      db_handle_t *hdb = DBConnectionPoolAcquireConnection();
      EXPECT_TRUE(item->saveToDatabase(hdb));
      DBConnectionPoolReleaseConnection(hdb);
      return node->getDCObjectById(item->getId(), 0);
   }

   // Writes the row straight into the table, past the collector, so the item in memory learns
   // nothing of it. The one-row test depends on that difference. The value is put between quotes
   // as it is and must hold no quote itself.
   void store(const DCObject &item, int64_t at, const std::wstring &value)
   {
      ExecuteSQL((L"INSERT INTO idata_" + id + L" (item_id,idata_timestamp,idata_value,raw_value) VALUES (" +
                  std::to_wstring(item.getId()) + L"," + std::to_wstring(at) + L",'" + value + L"','')")
                     .c_str());
   }
   // Values 0 to count - 1 at the minutes from EPOCH on.
   void storeMinutes(const DCObject &item, int count)
   {
      // A count of 10 fills minutes 0 to 9, so the newest row is at EPOCH + 9 minutes and has the
      // value 9.
      for (int n = 0; n < count; n++)
         store(item, EPOCH + n * MINUTE, std::to_wstring(n));
   }
   // Two days of values at every minute, the minute of the hour, rolled up
   // into both tiers as the scheduled runs would.
   void storeTwoDaysRolledUp(const DCObject &item)
   {
      // One statement makes all 2880 rows, n from 0 to 2879, instead of as many inserts. Row n has
      // the value n % 60, so each full hour holds 0 to 59 with an average of 29.5. The last row
      // lies one minute before END.
      ExecuteSQL((L"WITH RECURSIVE m(n) AS (SELECT CAST(0 AS bigint) UNION ALL SELECT n+1 FROM m WHERE n<2879) INSERT INTO idata_" + id +
                  L" (item_id,idata_timestamp,idata_value,raw_value) SELECT " + std::to_wstring(item.getId()) + L"," +
                  std::to_wstring(EPOCH) + L"+n*60000,CAST(n%60 AS varchar(8)),'' FROM m")
                     .c_str());
      BackfillNonTSDBAggregates();
      // Both rollups are given a time shortly after END, when the last hour and the second day are
      // complete. An earlier time could leave the newest bucket out of the answers.
      HourlyDataAggregationRollup(END + 5 * MINUTE);
      DailyDataAggregationRollup(END + AGGREGATE_HOUR_MS);
   }

   ApiReply history(const DCObject &item, const std::string &query)
   {
      return Get(reader, ObjectPath(node->getId(), std::to_string(item.getId()) + "/history" + query));
   }

   // The node's id as text, the ending of its table names. TearDown uses it as well.
   std::wstring id;
   std::shared_ptr<DCObject> numeric;
   std::shared_ptr<DCObject> text;
};

// The array still belongs to the reply, so the pointer is good only as long as the reply lives.
json_t *Values(const ApiReply &reply)
{
   return json_object_get(reply.json.get(), "values");
}

// Copies the texts, so a temporary reply may be passed. A row whose "value" is null, missing or
// not a string becomes "<null>", which keeps the number of rows right.
std::vector<std::string> ValueTexts(const ApiReply &reply)
{
   std::vector<std::string> texts;
   size_t i;
   json_t *row;
   json_array_foreach(Values(reply), i, row)
   {
      const char *value = json_string_value(json_object_get(row, "value"));
      texts.push_back((value != nullptr) ? value : "<null>");
   }
   return texts;
}
} // namespace

TEST_F(HistoryApiTest, RawRowsComeNewestFirstWithinTheRangeAndTheRowLimit)
{
   storeMinutes(*numeric, 10);
   struct Case
   {
      std::string query;
      std::vector<std::string> values;
   };
   // Both ends of the range count: minutes 2 to 5 give four rows. Times may be seconds or ISO 8601
   // text, and a limit of one keeps the newest row, here minute 1. Neither maxRows=0 nor 300000
   // cuts the ten rows. With tier=raw, maxDataPoints is not applied, so all ten come back instead
   // of five.
   const Case cases[] = {
       {"", {"9", "8", "7", "6", "5", "4", "3", "2", "1", "0"}},
       {"?maxRows=3", {"9", "8", "7"}},
       {"?maxRows=0", {"9", "8", "7", "6", "5", "4", "3", "2", "1", "0"}},
       {"?maxRows=300000", {"9", "8", "7", "6", "5", "4", "3", "2", "1", "0"}},
       {"?timeFrom=" + Seconds(EPOCH + 2 * MINUTE) + "&timeTo=" + Seconds(EPOCH + 5 * MINUTE), {"5", "4", "3", "2"}},
       {"?timeFrom=" + Seconds(EPOCH + 8 * MINUTE), {"9", "8"}},
       {"?timeTo=2026-01-01T00:01:00Z&maxRows=1", {"1"}},
       {"?tier=raw&maxDataPoints=5", {"9", "8", "7", "6", "5", "4", "3", "2", "1", "0"}},
   };
   for (const Case &c : cases)
   {
      ApiReply reply = history(*numeric, c.query);
      ASSERT_EQ(reply.status, 200) << c.query << " " << reply.body;
      EXPECT_EQ(ValueTexts(reply), c.values) << c.query;
      EXPECT_EQ(Text(reply.json.get(), "tierServed"), "raw") << c.query;
      EXPECT_EQ(json_object_get(reply.json.get(), "aggregated"), nullptr) << c.query;
   }
   // The end of the range makes this a database read, since one row without an end may be answered
   // from the item's memory.
   ApiReply reply = history(*numeric, "?maxRows=1&timeTo=" + Seconds(END));
   EXPECT_EQ(Text(reply.json.get(), "description"), "metric");
   EXPECT_EQ(Text(reply.json.get(), "unitName"), "");
   EXPECT_EQ(Text(json_array_get(Values(reply), 0), "timestamp"), FormatISO8601TimestampMs(EPOCH + 9 * MINUTE));
}

TEST_F(HistoryApiTest, NumericRangesWithPointsComeInBucketsAndOthersRaw)
{
   storeMinutes(*numeric, 10);
   storeMinutes(*text, 10);
   std::string range = "&timeFrom=" + Seconds(EPOCH) + "&timeTo=" + Seconds(EPOCH + 10 * MINUTE);

   // Ten minutes over 5 points give buckets of 2 minutes, or 120000 ms. The newest starts at
   // minute 8 and holds 8 and 9, hence the average of 8.5.
   ApiReply buckets = history(*numeric, "?maxDataPoints=5" + range);
   ASSERT_EQ(buckets.status, 200) << buckets.body;
   EXPECT_EQ(json_object_get(buckets.json.get(), "aggregated"), json_true());
   EXPECT_EQ(json_integer_value(json_object_get(buckets.json.get(), "bucketSize")), 2 * MINUTE);
   ASSERT_EQ(json_array_size(Values(buckets)), 5u);
   json_t *newest = json_array_get(Values(buckets), 0);
   EXPECT_EQ(Text(newest, "timestamp"), FormatISO8601TimestampMs(EPOCH + 8 * MINUTE));
   EXPECT_DOUBLE_EQ(json_number_value(json_object_get(newest, "avg")), 8.5);
   EXPECT_DOUBLE_EQ(json_number_value(json_object_get(newest, "min")), 8);
   EXPECT_DOUBLE_EQ(json_number_value(json_object_get(newest, "max")), 9);

   struct Case
   {
      const char *label;
      const DCObject &item;
      std::string query;
      size_t rows;
   };
   // Buckets need a numeric item and a range with both ends and a positive length. When one of
   // these fails, maxDataPoints is passed over and raw rows come back: one for a range that is
   // just EPOCH, none for a backwards range, all ten without an end.
   const Case rawCases[] = {
       {"string item", *text, "?maxDataPoints=5" + range, 10},
       {"range of no length", *numeric, "?maxDataPoints=5&timeFrom=" + Seconds(EPOCH) + "&timeTo=" + Seconds(EPOCH), 1},
       {"range backwards", *numeric, "?maxDataPoints=5&timeFrom=" + Seconds(EPOCH + MINUTE) + "&timeTo=" + Seconds(EPOCH), 0},
       {"no end", *numeric, "?maxDataPoints=5&timeFrom=" + Seconds(EPOCH), 10},
   };
   for (const Case &c : rawCases)
   {
      ApiReply reply = history(c.item, c.query);
      ASSERT_EQ(reply.status, 200) << c.label;
      EXPECT_EQ(json_object_get(reply.json.get(), "aggregated"), nullptr) << c.label;
      EXPECT_EQ(json_object_get(reply.json.get(), "bucketSize"), nullptr) << c.label;
      EXPECT_EQ(ValueTexts(reply).size(), c.rows) << c.label;
   }
}

TEST_F(HistoryApiTest, TiersServeTheirBucketsAndFallBackToRawValues)
{
   auto hourlyPolled = addSavedItem(L"3600", DCI_DATA_TYPE_INT32);
   storeTwoDaysRolledUp(*numeric);
   storeMinutes(*text, 10);
   std::string range = "&timeFrom=" + Seconds(EPOCH) + "&timeTo=" + Seconds(END);

   // Two days give 48 hourly buckets, newest first, so the first starts an hour before END.
   // Without a function only the average is given, so min must be absent.
   ApiReply hourly = history(*numeric, "?tier=hourly" + range);
   ASSERT_EQ(hourly.status, 200) << hourly.body;
   EXPECT_EQ(Text(hourly.json.get(), "tierServed"), "hourly");
   EXPECT_EQ(json_object_get(hourly.json.get(), "aggregated"), json_true());
   ASSERT_EQ(json_array_size(Values(hourly)), 48u);
   json_t *hour = json_array_get(Values(hourly), 0);
   EXPECT_EQ(Text(hour, "timestamp"), FormatISO8601TimestampMs(END - AGGREGATE_HOUR_MS));
   EXPECT_DOUBLE_EQ(json_number_value(json_object_get(hour, "avg")), 29.5);
   EXPECT_EQ(json_integer_value(json_object_get(hour, "sampleCount")), 60);
   EXPECT_EQ(json_object_get(hour, "min"), nullptr);

   // The tier can also be given as a number, and the function name is accepted in capitals here
   // and in small letters below. Asking for MAX replaces the average instead of adding to it.
   ApiReply maximum = history(*numeric, "?tier=2&function=MAX&maxRows=1" + range);
   ASSERT_EQ(json_array_size(Values(maximum)), 1u) << maximum.body;
   EXPECT_DOUBLE_EQ(json_number_value(json_object_get(json_array_get(Values(maximum), 0), "max")), 59);
   EXPECT_EQ(json_object_get(json_array_get(Values(maximum), 0), "avg"), nullptr);

   // Unlike MAX, minmax keeps the average beside both extremes. Each day holds 24 * 60 = 1440
   // samples.
   ApiReply daily = history(*numeric, "?tier=daily&function=minmax" + range);
   ASSERT_EQ(daily.status, 200) << daily.body;
   EXPECT_EQ(Text(daily.json.get(), "tierServed"), "daily");
   ASSERT_EQ(json_array_size(Values(daily)), 2u);
   json_t *day = json_array_get(Values(daily), 0);
   EXPECT_EQ(Text(day, "timestamp"), FormatISO8601TimestampMs(EPOCH + AGGREGATE_DAY_MS));
   EXPECT_DOUBLE_EQ(json_number_value(json_object_get(day, "avg")), 29.5);
   EXPECT_DOUBLE_EQ(json_number_value(json_object_get(day, "min")), 0);
   EXPECT_DOUBLE_EQ(json_number_value(json_object_get(day, "max")), 59);
   EXPECT_EQ(json_integer_value(json_object_get(day, "sampleCount")), 1440);

   struct Case
   {
      const char *label;
      const DCObject &item;
      const char *tier;
   };
   // None of these items is served from a tier: two hold strings, and the third is polled only
   // once an hour. The request still succeeds, and tierServed tells the client that it got raw
   // values.
   const Case fallbacks[] = {
       {"string item asks hourly", *text, "hourly"},
       {"string item asks daily", *text, "3"},
       {"hourly polled item asks hourly", *hourlyPolled, "hourly"},
   };
   for (const Case &c : fallbacks)
   {
      ApiReply reply = history(c.item, std::string("?maxRows=5&tier=") + c.tier + range);
      ASSERT_EQ(reply.status, 200) << c.label;
      EXPECT_EQ(Text(reply.json.get(), "tierServed"), "raw") << c.label;
      EXPECT_EQ(json_object_get(reply.json.get(), "aggregated"), nullptr) << c.label;
   }
   // The rolled-up rows are still in their tables, so the raw answer comes from the setting alone.
   // The five newest values are the last minutes of the second day, 59 down to 55.
   ConfigWriteStr(L"DataCollection.Aggregation.Enabled", L"0", true);
   ApiReply off = history(*numeric, "?maxRows=5&tier=daily" + range);
   EXPECT_EQ(Text(off.json.get(), "tierServed"), "raw") << "aggregation switched off";
   EXPECT_EQ(ValueTexts(off), (std::vector<std::string>{"59", "58", "57", "56", "55"}));
}

TEST_F(HistoryApiTest, OneRowWithoutEndComesFromTheItemsMemory)
{
   int64_t now = GetCurrentTimeMs();
   // Stored an hour ahead of now, so any read of the database would put 11 first. Getting 42 shows
   // that the answer came from memory.
   store(*numeric, now + AGGREGATE_HOUR_MS, L"11");
   Collect(node, numeric, L"42", now);

   ApiReply cached = history(*numeric, "?maxRows=1");
   ASSERT_EQ(cached.status, 200) << cached.body;
   EXPECT_EQ(ValueTexts(cached), std::vector<std::string>{"42"}) << "the stored row is newer: it is not read";
   EXPECT_EQ(Text(json_array_get(Values(cached), 0), "timestamp"), FormatISO8601TimestampMs(now));
   EXPECT_EQ(Text(cached.json.get(), "tierServed"), "raw");

   // Each query has something the value in memory cannot answer: a second row, an end of the
   // range, or another data type. Only the first row is compared, as maxRows=2 may bring both.
   for (const std::string &query : std::vector<std::string>{"?maxRows=2", "?maxRows=1&timeTo=" + Seconds(now + 2 * AGGREGATE_HOUR_MS),
                                                            "?maxRows=1&historicalDataType=2"})
      EXPECT_EQ(ValueTexts(history(*numeric, query)).at(0), "11") << query;

   // The value in memory is a shortcut and not a condition: this item never collected one, so the
   // same query must find the stored row.
   store(*text, EPOCH, L"stored");
   EXPECT_EQ(ValueTexts(history(*text, "?maxRows=1")), std::vector<std::string>{"stored"}) << "an item holding no value reads the database";
}

TEST_F(HistoryApiTest, RefusalsNameTheirCause)
{
   auto table = AddTable(node, L"Table");
   auto box = Insert(std::make_shared<Container>(L"box"));
   box->setUserAccess(reader.id, OBJECT_ACCESS_READ);
   ApiUser stranger = NewUser();
   // The id of an existing item, so that the object cases are refused because of the object and
   // not the item.
   std::string item = std::to_string(numeric->getId());
   struct Case
   {
      const char *label;
      const ApiUser &user;
      std::string path;
      int status;
      const char *reason;
   };
   // Id 0 is malformed and gives 400, while an unknown id gives 404, for objects and items alike.
   // The table item sits on the readable node, so only its kind can be the cause. Cases with an
   // empty reason expect a refusal without any explanation.
   const Case cases[] = {
       {"table item", reader, ObjectPath(node->getId(), std::to_string(table->getId()) + "/history"), 400,
        "This endpoint can be used only for single-value DCIs"},
       {"item 0", reader, ObjectPath(node->getId(), "0/history"), 400, ""},
       {"no such item", reader, ObjectPath(node->getId(), "99999999/history"), 404, "Invalid DCI ID"},
       {"object 0", reader, ObjectPath(0, item + "/history"), 400, ""},
       {"no such object", reader, ObjectPath(99999999, item + "/history"), 404, ""},
       {"object not readable", stranger, ObjectPath(node->getId(), item + "/history"), 403, ""},
       {"no data collection", reader, ObjectPath(box->getId(), item + "/history"), 400, "Object is not data collection target"},
   };
   for (const Case &c : cases)
   {
      ApiReply reply = Get(c.user, c.path);
      EXPECT_EQ(reply.status, c.status) << c.label;
      EXPECT_EQ(Reason(reply), c.reason) << c.label;
   }
}
