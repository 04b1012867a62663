// "get-historical-data" on values stored in the single values table: raw
// rows newest first, buckets aligned from time 0, values of an item kept
// in another storage class, the relative default range, ranges that hold
// nothing or run backwards, and times that cannot be read.
#include "aikit-fixture.h"
#include "datacoll-functions.h"

#include <ovcore-datacoll-table.h>

#include <string>

namespace
{
// 2026-01-01 00:00 UTC.
constexpr int64_t EPOCH = 1767225600000;
// In milliseconds, like EPOCH and the stored timestamps; the function itself is given seconds.
constexpr int64_t MINUTE = 60000;

// SetUp gives one node two items with ten rows apiece, one a minute from EPOCH. The tests query
// them as a user who was granted nothing but the read right on that node.
class HistoryFunctionTest : public AIKitTest
{
 protected:
   void SetUp() override
   {
      AIKitTest::SetUp();
      node = AddNode(L"history-web-1");
      reader = NewUser();
      node->setUserAccess(reader, OBJECT_ACCESS_READ);
      numeric = addItem(L"Load", DCI_DATA_TYPE_FLOAT, DCI_RETENTION_DEFAULT, nullptr);
      text = addItem(L"Banner", DCI_DATA_TYPE_STRING, DCI_RETENTION_DEFAULT, nullptr);
      // The value equals the minute, so an expected point can be read off its time: 00:07 holds 7
      // in Load and v7 in Banner.
      for (int n = 0; n < 10; n++)
      {
         store(numeric, EPOCH + n * MINUTE, std::to_wstring(n));
         store(text, EPOCH + n * MINUTE, L"v" + std::to_wstring(n));
      }
   }
   void TearDown() override
   {
      // store() writes its rows by plain SQL, so they are cleared here by table name.
      ClearTables({L"idata"});
      AIKitTest::TearDown();
   }

   // Returns the ID under which store() files rows for the item.
   uint32_t addItem(const wchar_t *name, int dataType, int retentionType, const wchar_t *retention)
   {
      auto item = new DCItem(CreateUniqueId(IDG_ITEM), name, DCI_ORIGIN_PUSH, dataType, DCI_SCHEDULE_DEFAULT, nullptr, retentionType,
                             retention, node, L"stored values");
      EXPECT_TRUE(node->addDCObject(item, false, false));
      return item->getId();
   }
   // Writes the row straight into the table instead of pushing a value. That lets a test pick the
   // timestamp, and even give a float item a word as its value.
   void store(uint32_t itemId, int64_t at, const std::wstring &value)
   {
      ExecuteSQL((L"INSERT INTO idata (item_id,idata_timestamp,idata_value,raw_value) VALUES (" + std::to_wstring(itemId) + L"," + std::to_wstring(at) + L",'" + value + L"','')")
                     .c_str());
   }

   // The members come without braces and must not be empty, as a comma precedes them. An "Error:
   // ..." answer is no JSON object and fails the check with its text shown, so refusals are tested
   // through Call instead.
   JsonDocument history(const std::string &members)
   {
      std::string arguments = "{\"object\": \"history-web-1\", " + members + "}";
      std::string result = Call(F_GetHistoricalData, arguments.c_str(), reader);
      JsonDocument json = Parse(result);
      EXPECT_TRUE(json_is_object(json.get())) << result;
      return json;
   }
   // Times go out as quoted whole seconds; EPOCH becomes "1767225600".
   static std::string Seconds(int64_t ms) { return "\"" + std::to_string(ms / 1000) + "\""; }
   // "timestamp=value" of each point, in answer order.
   static std::string Points(json_t *answer, const char *member = "value")
   {
      std::string points;
      json_t *list = json_object_get(answer, "dataPoints");
      // json_array_size gives 0 for a missing list as well as for an empty one, so both yield an
      // empty string.
      for (size_t i = 0; i < json_array_size(list); i++)
      {
         json_t *point = json_array_get(list, i);
         json_t *value = json_object_get(point, member);
         // Characters 11 to 15 of "2026-01-01T00:07:00.000Z" are "00:07". A string value is shown
         // as it stands, a real one with six decimals. A JSON integer would show as 0.000000,
         // because json_real_value reads reals only.
         points += (points.empty() ? "" : " ") + Text(point, "timestamp").substr(11, 5) + "=" +
                   (json_is_string(value) ? json_string_value(value) : std::to_string(json_real_value(value)));
      }
      return points;
   }

   std::shared_ptr<Node> node;
   uint32_t reader = 0;
   uint32_t numeric = 0;
   uint32_t text = 0;
};
} // namespace

TEST_F(HistoryFunctionTest, RawValuesComeNewestFirstWithoutAggregation)
{
   // Both ends belong to the range: minutes 7 and 9 are among the points expected below.
   std::string range = "\"timeFrom\": " + Seconds(EPOCH + 7 * MINUTE) + ", \"timeTo\": " + Seconds(EPOCH + 9 * MINUTE);
   // "load" finds the item named "Load", and the answer gives the stored name back. A
   // maxDataPoints of 0 turns aggregation off.
   JsonDocument raw = history("\"metric\": \"load\", \"maxDataPoints\": 0, " + range);
   EXPECT_EQ(json_integer_value(json_object_get(raw.get(), "objectId")), node->getId());
   EXPECT_EQ(Text(raw.get(), "objectName"), "history-web-1");
   EXPECT_EQ(json_integer_value(json_object_get(raw.get(), "metricId")), numeric);
   EXPECT_EQ(Text(raw.get(), "metricName"), "Load");
   EXPECT_EQ(Text(raw.get(), "metricDescription"), "stored values");
   EXPECT_EQ(Text(raw.get(), "timeFrom"), "2026-01-01T00:07:00.000Z");
   EXPECT_EQ(Text(raw.get(), "timeTo"), "2026-01-01T00:09:00.000Z");
   EXPECT_EQ(json_object_get(raw.get(), "aggregated"), nullptr);
   // There are no decimals here because raw values arrive as strings, even for a float item.
   EXPECT_EQ(Points(raw.get()), "00:09=9 00:08=8 00:07=7");

   // A text item is never aggregated.
   JsonDocument texts = history("\"metric\": \"Banner\", " + range);
   // This request sets no maxDataPoints, so it is the data type alone that keeps the values raw.
   EXPECT_EQ(json_object_get(texts.get(), "aggregated"), nullptr);
   EXPECT_EQ(Points(texts.get()), "00:09=v9 00:08=v8 00:07=v7");
}

TEST_F(HistoryFunctionTest, BucketsAreAlignedFromTimeZeroNewestFirst)
{
   // Ten minutes split into two points give buckets of 5 minutes. The limit is accepted as a
   // string too.
   JsonDocument buckets = history("\"metric\": \"Load\", \"maxDataPoints\": \"2\", \"timeFrom\": " + Seconds(EPOCH) +
                                  ", \"timeTo\": " + Seconds(EPOCH + 10 * MINUTE));
   EXPECT_TRUE(json_is_true(json_object_get(buckets.get(), "aggregated")));
   EXPECT_EQ(json_integer_value(json_object_get(buckets.get(), "bucketSize")), 5 * MINUTE);
   // Minutes 5 to 9 sum to 35 and average 7; minutes 0 to 4 sum to 10 and average 2. A point
   // carries the start of its bucket.
   EXPECT_EQ(Points(buckets.get(), "avg"), "00:05=7.000000 00:00=2.000000");
   EXPECT_EQ(Points(buckets.get(), "min"), "00:05=5.000000 00:00=0.000000");
   EXPECT_EQ(Points(buckets.get(), "max"), "00:05=9.000000 00:00=4.000000");

   // With no limit given, the day's 86400000 ms are split into 500 points, hence 172800 ms for a
   // bucket.
   JsonDocument day = history("\"metric\": \"Load\", \"timeFrom\": " + Seconds(EPOCH) + ", \"timeTo\": " + Seconds(EPOCH + 1440 * MINUTE));
   EXPECT_EQ(json_integer_value(json_object_get(day.get(), "bucketSize")), 172800);
   // Ten minutes of values fall into four buckets of 2.88 minutes.
   EXPECT_EQ(json_array_size(json_object_get(day.get(), "dataPoints")), 4u);
}

TEST_F(HistoryFunctionTest, AnItemOfAnotherStorageClassReadsItsOwnValues)
{
   uint32_t kept = addItem(L"Kept", DCI_DATA_TYPE_INT32, DCI_RETENTION_CUSTOM, L"400");
   store(kept, EPOCH + MINUTE, L"41");
   store(kept, EPOCH + 2 * MINUTE, L"43");
   std::string range = "\"timeFrom\": " + Seconds(EPOCH) + ", \"timeTo\": " + Seconds(EPOCH + 10 * MINUTE);
   // Load has rows at the same two minutes with the values 1 and 2, so a mix-up of items would
   // show here.
   EXPECT_EQ(Points(history("\"metric\": \"Kept\", \"maxDataPoints\": 0, " + range).get()), "00:02=43 00:01=41");
   // The single bucket averages 41 and 43, and is stamped 00:00, its own start, not 00:01, the
   // time of its first value.
   EXPECT_EQ(Points(history("\"metric\": \"Kept\", \"maxDataPoints\": 1, " + range).get(), "avg"), "00:00=42.000000");
}

TEST_F(HistoryFunctionTest, TheDefaultRangeIsTheLastDay)
{
   int64_t now = GetCurrentTimeMs();
   // Raw answers return the stored text, so words can label the two rows: one is an hour old, the
   // other two days.
   store(numeric, now - 60 * MINUTE, L"recent");
   store(numeric, now - 2 * 1440 * MINUTE, L"old");
   JsonDocument answer = history(R"("metric": "Load", "maxDataPoints": 0)");
   json_t *points = json_object_get(answer.get(), "dataPoints");
   // Stops the test here on a wrong count, since the next check reads element 0.
   ASSERT_EQ(json_array_size(points), 1u);
   EXPECT_EQ(Text(json_array_get(points, 0), "value"), "recent");
   // Signed offsets count from the current time; "recent" lies within the three hours, "old" does
   // not.
   JsonDocument hours = history(R"("metric": "Load", "maxDataPoints": 0, "timeFrom": "-3h", "timeTo": "+1h")");
   EXPECT_EQ(json_array_size(json_object_get(hours.get(), "dataPoints")), 1u);
}

TEST_F(HistoryFunctionTest, RangesWithoutValuesAndUnreadableTimes)
{
   // The start lies eight minutes after the end. The answer is an empty list without the
   // "aggregated" member, not an error.
   JsonDocument backwards =
       history("\"metric\": \"Load\", \"timeFrom\": " + Seconds(EPOCH + 9 * MINUTE) + ", \"timeTo\": " + Seconds(EPOCH + MINUTE));
   EXPECT_EQ(json_object_get(backwards.get(), "aggregated"), nullptr);
   EXPECT_EQ(json_array_size(json_object_get(backwards.get(), "dataPoints")), 0u);
   JsonDocument empty =
       history("\"metric\": \"Load\", \"timeFrom\": " + Seconds(EPOCH - 60 * MINUTE) + ", \"timeTo\": " + Seconds(EPOCH - 30 * MINUTE));
   // A proper range that ends before the first value still counts as aggregated, unlike the
   // backward one.
   EXPECT_TRUE(json_is_true(json_object_get(empty.get(), "aggregated")));
   EXPECT_TRUE(json_is_array(json_object_get(empty.get(), "dataPoints")));
   EXPECT_EQ(json_array_size(json_object_get(empty.get(), "dataPoints")), 0u);

   // A table is found by its name like an item but holds no single values, which earns it an error
   // of its own in the cases below.
   auto table = new DCTable(CreateUniqueId(IDG_ITEM), L"Disks", DCI_ORIGIN_PUSH, DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_DEFAULT,
                            nullptr, node, L"disks");
   ASSERT_TRUE(node->addDCObject(table, false, false));
   // When both times are unreadable the error names "soon", so timeTo is checked before timeFrom.
   // An item's ID sent as the metric is looked up as a name and not found.
   const struct
   {
      std::string arguments;
      const char *expected;
   } cases[] = {
       {R"("metric": "Load", "timeFrom": "yesterday", "timeTo": "soon")", "Error: Invalid time format: \"soon\""},
       {R"("metric": "Load", "timeFrom": "yesterday")", "Error: Invalid time format: \"yesterday\""},
       {R"("metric": ")" + std::to_string(numeric) + R"(")", "Error: Metric not found"},
       {R"("metric": "Disks")", "Error: Metric \"Disks\" is not a data collection item"},
       {R"("metric": "")", "Error: Metric name must be provided"},
   };
   for (const auto &c : cases)
      EXPECT_EQ(Call(F_GetHistoricalData, ("{\"object\": \"history-web-1\", " + c.arguments + "}").c_str(), reader), c.expected)
          << c.arguments;
}
