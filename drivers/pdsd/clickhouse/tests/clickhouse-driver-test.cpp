// The ClickHouse driver: rows read back from a real ClickHouse server, the
// encoding of each column, the insert's table name quoted where needed, failures of the HTTP
// peer with their counters and the reconnection rule, and an overloaded queue.
#include "clickhouse-driver.h"
#include "clickhouse-encoding.h"

#include "log-capture.h"
#include "pdsd-test-support.h"
#include "wait-until.h"

#include <ovversion.h>
#include <curl/curl.h>

#include <cstring>

namespace
{
const SenderTiming FAST_TIMING = {3, 0, 60, TestClock};

class ClickHouseDriverTest : public StorageDriverTest
{
 protected:
   std::unique_ptr<ClickHouseStorageDriver> makeDriver(const std::string &settings, bool expectInit = true,
                                                       const SenderTiming &timing = FAST_TIMING)
   {
      auto driver = std::make_unique<ClickHouseStorageDriver>(timing);
      std::unique_ptr<Config> config = ConfigFromText("[ClickHouse]\n" + settings);
      EXPECT_EQ(driver->init(config.get()), expectInit) << settings;
      return driver;
   }

   static void save(PerfDataStorageDriver &driver, DCItem *item, const wchar_t *value, int64_t ms = 1798700000500)
   {
      EXPECT_TRUE(driver.saveDCItemValue(item, Timestamp::fromMilliseconds(ms), Timestamp::fromMilliseconds(0), value));
   }

   static std::string peerSettings(const HttpPeer &peer) { return "Hostname = 127.0.0.1\nPort = " + std::to_string(peer.port()) + "\n"; }
};

std::string Select(const std::string &query)
{
   const auto &env = PeerEnvironment();
   long status = 0;
   std::string answer = HttpRequest(
       "http://127.0.0.1:" + env.at("ORVANE_TEST_CLICKHOUSE_PORT") + "/", query,
       {"X-ClickHouse-User: " + env.at("ORVANE_TEST_CLICKHOUSE_USER"), "X-ClickHouse-Key: " + env.at("ORVANE_TEST_CLICKHOUSE_PASSWORD")},
       &status);
   EXPECT_EQ(status, 200) << answer;
   return answer;
}
} // namespace

TEST_F(ClickHouseDriverTest, RowsReachClickHouseWithTheirTypesHostInstanceTimeAndColumns)
{
   const auto &env = PeerEnvironment();
   ASSERT_FALSE(env.empty()) << "ORVANE_TEST_PDSD_ENV names no peer file";
   std::shared_ptr<Node> host = addUniqueNode("ch-rows");
   host->setCustomAttribute(L"column:site", SharedString(L"hall-a"), 0, StateChange::IGNORE);
   host->setCustomAttribute(L"column:rack", SharedString(L"12"), 0, StateChange::IGNORE);
   host->setCustomAttribute(L"column:weight", SharedString(L"1.5"), 0, StateChange::IGNORE);
   DCItem *cpu = addItem(100, L"CPU.Usage", DCI_ORIGIN_AGENT, DCI_DATA_TYPE_INT32, L"CPU usage", host);
   cpu->setInstanceName(L"cpu0");
   DCItem *load = addItem(101, L"System.Load", DCI_ORIGIN_AGENT, DCI_DATA_TYPE_FLOAT, L"", host);
   load->setDeltaCalculation(DCM_AVERAGE_PER_SECOND);
   DCItem *snmp = addItem(102, L".1.3.6.1.2.1.1.3.0", DCI_ORIGIN_SNMP, DCI_DATA_TYPE_COUNTER64, L"Uptime", host);
   DCItem *text = addItem(103, L"Agent.Version", DCI_ORIGIN_AGENT, DCI_DATA_TYPE_STRING, L"", host);

   auto driver = makeDriver("Hostname = 127.0.0.1\nPort = " + env.at("ORVANE_TEST_CLICKHOUSE_PROXY_PORT") + "\nUser = " +
                            env.at("ORVANE_TEST_CLICKHOUSE_USER") + "\nPassword = " + env.at("ORVANE_TEST_CLICKHOUSE_PASSWORD") +
                            "\nColumn.Tags = NONE\nColumn.AdditionalData = weight:float32\nColumn.AdditionalData = rack:UInt16\n"
                            "Column.AdditionalData = site\nQueueFlushThreshold = 3\n");
   save(*driver, cpu, L"42");
   save(*driver, load, L"3.7");
   save(*driver, snmp, L"18446744073709551615");
   save(*driver, text, L"7.0.5");

   std::string query =
       "SELECT toUnixTimestamp(timestamp), name, ivalue, fvalue, instance, data_type, data_source, delta_type, site, rack, weight "
       "FROM orvane.metrics WHERE host = '" +
       Utf8(host->getName()) + "' ORDER BY name FORMAT TSV";
   std::string rows;
   EXPECT_TRUE(WaitUntil(
       [&]()
       {
          rows = Select(query);
          return std::count(rows.begin(), rows.end(), '\n') == 3;
       },
       30000))
       << rows;
   EXPECT_EQ(rows, "1798700000\tCPU.Usage\t42\t42\tcpu0\tsigned-integer32\tagent\tnone\thall-a\t12\t1.5\n"
                   "1798700000\tSystem.Load\t3\t3.7\t\tfloat\tagent\tavg_sec\thall-a\t12\t1.5\n"
                   "1798700000\tUptime\t9223372036854775807\t18446744073709552000\t\tcounter64\tsnmp\tnone\thall-a\t12\t1.5\n");
   EXPECT_EQ(Metric(*driver, L"MESSAGEDROPS"), "0");
   driver->shutdown();

   // A table whose name needs quoting takes rows as well.
   Select("CREATE TABLE IF NOT EXISTS orvane.`per-site \\\\ rows` (timestamp DateTime, host String, name String) "
          "ENGINE = MergeTree ORDER BY (host, name, timestamp)");
   auto quoted = makeDriver("Hostname = 127.0.0.1\nPort = " + env.at("ORVANE_TEST_CLICKHOUSE_PROXY_PORT") + "\nUser = " +
                            env.at("ORVANE_TEST_CLICKHOUSE_USER") + "\nPassword = " + env.at("ORVANE_TEST_CLICKHOUSE_PASSWORD") +
                            "\nTable = per-site \\ rows\nColumn.Tags = none\nColumn.IntValue = none\nColumn.FloatValue = none\n"
                            "Column.Instance = none\nColumn.DataType = none\nColumn.DataSource = none\nColumn.DeltaType = none\n"
                            "QueueFlushThreshold = 1\n");
   save(*quoted, cpu, L"1");
   EXPECT_TRUE(WaitUntil([&]() { return Select("SELECT name FROM orvane.`per-site \\\\ rows` WHERE host = '" + Utf8(host->getName()) +
                                               "' FORMAT TSV") == "CPU.Usage\n"; },
                         30000));
   EXPECT_EQ(Metric(*quoted, L"MESSAGEDROPS"), "0");
   quoted->shutdown();

   // The server checks the user: a wrong key fails the batch, which is counted.
   auto refused = makeDriver("Hostname = 127.0.0.1\nPort = " + env.at("ORVANE_TEST_CLICKHOUSE_PROXY_PORT") +
                             "\nUser = ovtest\nPassword = wrong\nColumn.Tags = none\nQueueFlushThreshold = 1\n");
   save(*refused, cpu, L"1");
   EXPECT_TRUE(WaitUntil([&]() { return Metric(*refused, L"messageDrops") == "1"; }, 30000));
   refused->shutdown();
}

TEST_F(ClickHouseDriverTest, EachColumnIsEncodedFromTheRecordsTexts)
{
   std::vector<DataColumn> dataColumns = {{L"small", "Int8", 0}, {L"port", "UInt16", 5}, {L"ratio", "Float32", 8}, {L"site", "String", 10}};
   std::unique_ptr<Config> config = ConfigFromText("[ClickHouse]\nColumn.Tags = none\nColumn.Instance = None\nColumn.DataType = none\n"
                                                   "Column.DataSource = none\nColumn.DeltaType = none\n");
   std::vector<InsertColumn> columns = ReadInsertColumns(*config, dataColumns);
   ASSERT_EQ(columns.size(), 9u);
   MetricRecord record;
   record.timestamp = 1798700000999;
   record.host = "h";
   record.name = "n";
   record.value = "3.7";
   record.columnValues = {"300", "0x50", "0.5", "x"};
   std::string row;
   EncodeRow(&row, record, columns, dataColumns);
   uint32_t seconds = 1798700000; // the fraction dropped
   std::string expected(reinterpret_cast<const char *>(&seconds), 4);
   expected += std::string("\x01h\x01n", 4);
   int64_t ivalue = 3;
   double fvalue = 3.7;
   float ratio = 0.5f;
   expected.append(reinterpret_cast<const char *>(&ivalue), 8).append(reinterpret_cast<const char *>(&fvalue), 8);
   expected += std::string("\x2C", 1);     // 300 in one byte: its low byte, 44
   expected += std::string("\x50\x00", 2); // hexadecimal
   expected.append(reinterpret_cast<const char *>(&ratio), 4);
   expected += std::string("\x01x", 2);
   EXPECT_EQ(row, expected);

   record.value = "up";
   record.columnValues = {"", "", "", ""};
   row.clear();
   EncodeRow(&row, record, columns, dataColumns);
   EXPECT_EQ(row.substr(8, 16), std::string(16, '\0')) << "a text value gives 0 in both value columns";
   EXPECT_EQ(row.substr(24), std::string(8, '\0')) << "empty column values give 0 and an empty text";
}

TEST_F(ClickHouseDriverTest, TheInsertNamesOnlyItsTableQuotedWhereNeededAndTheBodyNamesTheColumns)
{
   struct Case
   {
      const char *name;
      const char *quoted;
   } quoting[] = {{"metrics", "metrics"},
                {"_Rows_2", "_Rows_2"},
                {"node name", "`node name`"},
                {"2027", "`2027`"},
                {"per-site", "`per-site`"},
                {"a\\b", "`a\\\\b`"},
                {"a`b", "`a\\`b`"},
                {"m\xc3\xa9triques", "`m\xc3\xa9triques`"}};
   for (const Case &c : quoting)
      EXPECT_EQ(QuotedName(c.name), c.quoted) << c.name;

   HttpPeer peer;
   LogCapture log(9);
   auto driver = makeDriver(peerSettings(peer) +
                            "Database = stats\nTable = per-site rows\nColumn.Host = node name\nColumn.FloatValue = none\n"
                            "Column.AdditionalData = x:Decimal\nColumn.AdditionalData = rack:uint16\nColumn.AdditionalData = odd`name\n"
                            "Column.AdditionalData = site\nQueueFlushThreshold = 1\n");
   ASSERT_EQ(driver->getDataColumns().size(), 4u);
   EXPECT_EQ(driver->getDataColumns()[0].name, L"site");
   EXPECT_EQ(driver->getDataColumns()[1].name, L"odd`name");
   EXPECT_EQ(driver->getDataColumns()[2].typeName, std::string("UInt16"));
   EXPECT_EQ(driver->getDataColumns()[3].typeName, std::string("String"));
   EXPECT_TRUE(log.contains(L"Invalid data type \"Decimal\" for data column \"x\", will use \"String\" instead"));
   EXPECT_TRUE(log.contains(L"Using 1 queue"));
   EXPECT_EQ(Metric(*driver, L"senders"), "1");
   char *query = curl_easy_unescape(nullptr,
                                    driver->getSender(0)->getUrl().c_str() + strlen("http://127.0.0.1:") +
                                        std::to_string(peer.port()).size() + strlen("/?query="),
                                    0, nullptr);
   EXPECT_STREQ(query, "INSERT INTO stats.`per-site rows` FORMAT RowBinaryWithNamesAndTypes");
   curl_free(query);

   // The column names, however odd, travel as counted texts of the body.
   save(*driver, addItem(150, L"Ping", DCI_ORIGIN_INTERNAL, DCI_DATA_TYPE_INT32), L"1");
   ASSERT_TRUE(WaitUntil([&]() { return peer.records().size() == 1; }, 20000));
   std::string names = std::string("\x0D\x09timestamp\x09node name\x04name\x06ivalue\x08instance\x09" "data_type\x0B" "data_source\x0A"
                                   "delta_type\x04tags\x04site\x08odd`name\x04rack\x01x");
   EXPECT_EQ(peer.records()[0].body.substr(0, names.size()), names);
   driver->shutdown();

   // A database or table name that could end the quoting is refused.
   const char *refusedNames[] = {"Database = a`b\n", "Table = t\x01\n"};
   for (const char *settings : refusedNames)
   {
      auto refused = makeDriver(peerSettings(peer) + settings, false);
      wchar_t value[PDSDRV_METRIC_VALUE_SIZE];
      EXPECT_EQ(refused->getInternalMetric(L"senders", value), 0);
      EXPECT_STREQ(value, L"0") << settings;
   }
   auto many = makeDriver(peerSettings(peer) + "Queues = 100\n");
   EXPECT_EQ(Metric(*many, L"senders"), "32");
   EXPECT_TRUE(log.contains(L"Using 32 queues"));
   wchar_t value[PDSDRV_METRIC_VALUE_SIZE] = L"x";
   EXPECT_EQ(many->getInternalMetric(L"queueLength", value), 2);
   EXPECT_STREQ(value, L"");
   many->shutdown();
}

TEST_F(ClickHouseDriverTest, FailedBatchesAreDroppedCountedAndTheHandleWaitsForTheReconnectionInterval)
{
   struct Case
   {
      const char *what;
      int status;
      double delay;
   } cases[] = {{"401", 401, 0}, {"404", 404, 0}, {"500", 500, 0}, {"503", 503, 0}, {"time-out", 200, 8}};
   DCItem *item = addItem(200, L"Ping", DCI_ORIGIN_INTERNAL, DCI_DATA_TYPE_INT32);
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.what);
      HttpPeer peer;
      peer.setScript({c.status}, c.delay);
      SetTestClock(1000000);
      auto driver = makeDriver(peerSettings(peer) + "Column.Tags = none\nQueueFlushThreshold = 3\nMaxCacheWaitTime = 200\n");
      for (int i = 0; i < 3; i++)
         save(*driver, item, L"1");
      EXPECT_TRUE(WaitUntil([&]() { return Metric(*driver, L"messageDrops") == "3"; }, 20000));
      EXPECT_EQ(peer.records().size(), 1u);

      // Inside the interval the next batch fails without a connection.
      save(*driver, item, L"2");
      EXPECT_TRUE(WaitUntil([&]() { return Metric(*driver, L"messageDrops") == "4"; }, 20000));
      EXPECT_EQ(peer.records().size(), 1u);

      SetTestClock(1000061);
      save(*driver, item, L"3");
      EXPECT_TRUE(WaitUntil([&]() { return peer.records().size() == 2; }, 20000));
      EXPECT_TRUE(WaitUntil([&]() { return Metric(*driver, L"queueSize") == "0"; }, 20000));
      EXPECT_EQ(Metric(*driver, L"messageDrops"), "4");
      driver->shutdown();
   }
}

TEST_F(ClickHouseDriverTest, AFullQueueDropsAndCountsRecordsAndShutdownSendsTheRest)
{
   HttpPeer peer;
   DCItem *item = addItem(300, L"Ping", DCI_ORIGIN_INTERNAL, DCI_DATA_TYPE_INT32);
   auto driver =
       makeDriver(peerSettings(peer) + "Column.Tags = none\nQueueSizeLimit = 5\nQueueFlushThreshold = 100\nMaxCacheWaitTime = 600000\n"
                                       "Queues = 2\n");
   for (int i = 0; i < 8; i++)
      save(*driver, item, L"1");
   EXPECT_EQ(Metric(*driver, L"queueSize"), "5");
   EXPECT_EQ(Metric(*driver, L"messageDrops"), "3");
   EXPECT_EQ(Metric(*driver, L"overflowQueues"), "1");
   driver->shutdown();
   std::vector<RecordedRequest> requests = peer.records();
   ASSERT_EQ(requests.size(), 1u);
   EXPECT_EQ(requests[0].headers["Content-Type"], "application/octet-stream");
   EXPECT_EQ(requests[0].headers.count("X-ClickHouse-User"), 0u);
   EXPECT_EQ(requests[0].headers["User-Agent"], "Orvane ClickHouse Driver/" ORVANE_VERSION_STRING_A);
}

TEST_F(ClickHouseDriverTest, ValuesAreDroppedBeforeTheQueueForTheirReasons)
{
   HttpPeer peer;
   LogCapture log(9);
   auto driver =
       makeDriver(peerSettings(peer) + "Column.Tags = none\nValidateValues = yes\nEnableUnsignedType = no\nQueueFlushThreshold = 1000\n"
                                       "MaxCacheWaitTime = 600000\n");
   DCItem *text = addItem(400, L"Agent.Version", DCI_ORIGIN_AGENT, DCI_DATA_TYPE_STRING);
   DCItem *number = addItem(401, L"Disk.Free", DCI_ORIGIN_AGENT, DCI_DATA_TYPE_INT64);
   DCItem *big = addItem(402, L"Octets", DCI_ORIGIN_AGENT, DCI_DATA_TYPE_UINT64);
   save(*driver, text, L"7.0");
   save(*driver, number, L"");
   save(*driver, number, L"12abc");
   save(*driver, big, L"18446744073709551615");
   save(*driver, number, L"12");
   EXPECT_TRUE(log.contains(L"Metric Agent.Version [400] not sent: string data type is ignored"));
   EXPECT_TRUE(log.contains(L"Metric Disk.Free [401] not sent: empty value"));
   EXPECT_TRUE(log.contains(L"did not pass signed integer validation (parse error)"));
   EXPECT_TRUE(log.contains(L"did not pass signed integer validation (value is out of range)"));
   EXPECT_EQ(Metric(*driver, L"queueSize"), "1");
   owner->setCustomAttribute(L"ch:ignore", SharedString(L""), 0, StateChange::IGNORE);
   save(*driver, number, L"13");
   EXPECT_TRUE(log.contains(L"Metric not sent: ignore flag set on owner object"));
   EXPECT_EQ(Metric(*driver, L"queueSize"), "1");
   driver->shutdown();
}
