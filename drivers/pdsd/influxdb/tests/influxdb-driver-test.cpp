// The InfluxDB driver: its lines (names, tags, fields, escaping, values that
// would add a point), points read back from InfluxDB and VictoriaMetrics
// over HTTP and UDP, the write APIs' URLs and token, each answer's effect on
// a buffer, full buffers, values dropped for their content and the senders'
// settings.
#include "influxdb-driver.h"

#include "log-capture.h"
#include "pdsd-test-support.h"
#include "wait-until.h"

#include <ovversion.h>
#include <curl/curl.h>
#include <jansson.h>

#include <sstream>

namespace
{
// Drives the real driver through settings text and checks what arrives at a recording HTTP peer or
// in live databases. A typical case builds a driver, saves values, calls shutdown to push out the
// buffer and then compares the recorded lines. Many cases set a large flush threshold and a long
// wait, so that nothing is sent before shutdown and one buffer makes one request. The short timing
// lets retries happen quickly.
const SenderTiming FAST_TIMING = {3, 50, 60, TestClock};

// Joins the bodies of all requests in the order given. The line feed that ends a body adds no
// empty line, because getline stops at the end of the text.
std::vector<std::string> Lines(const std::vector<RecordedRequest> &requests)
{
   std::vector<std::string> lines;
   for (const RecordedRequest &request : requests)
   {
      std::istringstream in(request.body);
      std::string line;
      while (std::getline(in, line))
         lines.push_back(line);
   }
   return lines;
}

// Has whole-second resolution, so the result is a multiple of 1000.
int64_t NowMs()
{
   return static_cast<int64_t>(time(nullptr)) * 1000;
}

class InfluxDBDriverTest : public StorageDriverTest
{
 protected:
   // The settings land in the [InfluxDB] section. The driver is returned even when init was
   // expected to fail, and the configuration is destroyed on return, so the driver must not depend
   // on it later.
   std::unique_ptr<InfluxDBStorageDriver> makeDriver(const std::string &settings, bool expectInit = true)
   {
      auto driver = std::make_unique<InfluxDBStorageDriver>(FAST_TIMING);
      std::unique_ptr<Config> config = ConfigFromText("[InfluxDB]\n" + settings);
      EXPECT_EQ(driver->init(config.get()), expectInit) << settings;
      return driver;
   }

   // Expects true for dropped values too, since the driver reports them as handled. The default
   // time has a millisecond part of 123, so a conversion that lost it would show in the lines.
   static void save(PerfDataStorageDriver &driver, DCItem *item, const wchar_t *value, int64_t ms = 1798700000123)
   {
      EXPECT_TRUE(driver.saveDCItemValue(item, Timestamp::fromMilliseconds(ms), Timestamp::fromMilliseconds(0), value));
   }

   // Ends with a line feed so that a caller can append further settings directly.
   static std::string apiSettings(const HttpPeer &peer, const char *protocol = "api-v2")
   {
      return std::string("Protocol = ") + protocol + "\nHostname = 127.0.0.1\nPort = " + std::to_string(peer.port()) + "\n";
   }
};

// Asks for times as nanosecond numbers, which lets a test compare them with the timestamps it
// wrote. The query text needs escaping because it holds spaces and quotes.
std::string InfluxQuery(const std::string &database, const std::string &query)
{
   const auto &env = PeerEnvironment();
   char *escaped = curl_easy_escape(nullptr, query.c_str(), 0);
   std::string url = "http://127.0.0.1:" + env.at("ORVANE_TEST_INFLUXDB_PORT") + "/query?epoch=ns&db=" + database +
                     "&u=" + env.at("ORVANE_TEST_INFLUXDB_USER") + "&p=" + env.at("ORVANE_TEST_INFLUXDB_PASSWORD") + "&q=" + escaped;
   // The URL already holds a copy, so cURL's text can be released before the request.
   curl_free(escaped);
   return HttpRequest(url, "", {});
}

// The rows of the first series of an InfluxQL answer as "v1|v2|...", one per row.
std::vector<std::string> SeriesRows(const std::string &answer)
{
   std::vector<std::string> rows;
   json_t *root = json_loads(answer.c_str(), 0, nullptr);
   // The jansson getters return null when given null, so an answer without a series gives no rows
   // instead of a crash. The values are borrowed from the root, which is therefore released last.
   json_t *values =
       json_object_get(json_array_get(json_object_get(json_array_get(json_object_get(root, "results"), 0), "series"), 0), "values");
   size_t i;
   json_t *row;
   json_array_foreach(values, i, row)
   {
      std::string text;
      size_t j;
      json_t *cell;
      json_array_foreach(row, j, cell)
      {
         // A cell is a bare number or string, which json_dumps accepts just with JSON_ENCODE_ANY.
         // Strings keep their quotes, so a row can read 42|"cpu0".
         char *dumped = json_dumps(cell, JSON_ENCODE_ANY);
         text += (j > 0 ? "|" : "") + std::string(dumped);
         free(dumped);
      }
      rows.push_back(text);
   }
   json_decref(root);
   return rows;
}

std::string VictoriaExport(const std::string &match)
{
   const auto &env = PeerEnvironment();
   std::string base = "http://127.0.0.1:" + env.at("ORVANE_TEST_VM_PORT");
   // Makes recently written samples visible to the export that follows; without it they could be
   // missing for a while.
   HttpRequest(base + "/internal/force_flush", "", {});
   char *escaped = curl_easy_escape(nullptr, match.c_str(), 0);
   std::string answer = HttpRequest(base + "/api/v1/export?match[]=" + escaped, "", {});
   curl_free(escaped);
   return answer;
}
} // namespace

TEST_F(InfluxDBDriverTest, LinesNameTagAndEscapeWhatTheObjectsAndItemsGive)
{
   HttpPeer peer("secret-token");
   // The organization holds a space and the bucket an ampersand, to show that both are encoded in
   // the URL.
   auto driver = makeDriver(apiSettings(peer) + "Token = secret-token\nOrganization = my org\nBucket = b&c\nQueueFlushThreshold = 100000\n"
                                                "MaxCacheWaitTime = 600000\n");
   auto related = Insert(std::make_shared<Node>(L"switch 7", Address(L"10.7.0.9"), 0));
   auto oddHost = Insert(std::make_shared<Node>(L"rack=3, unit 2", Address(L"10.7.0.8"), 0));
   oddHost->setCustomAttribute(L"tag:Site", SharedString(L"Main Hall"), 0, StateChange::IGNORE);
   oddHost->setCustomAttribute(L"tag:Owner", SharedString(L"a=b"), 0, StateChange::IGNORE);
   // This value is cut at its bracket and becomes empty, so the expected line has no "empty" tag.
   oddHost->setCustomAttribute(L"tag:Empty", SharedString(L"(none)"), 0, StateChange::IGNORE);
   DCItem *cpu = addItem(10, L"CPU Usage (5 min)", DCI_ORIGIN_AGENT, DCI_DATA_TYPE_INT32);
   DCItem *octets = addItem(11, L"Octets", DCI_ORIGIN_SNMP, DCI_DATA_TYPE_COUNTER64, L"Interface eth0 traffic");
   // The description contains the instance, which the expected measurement "interfacetraffic" no
   // longer does.
   octets->setInstanceName(L"eth0");
   octets->setRelatedObject(related->getId());
   octets->setDeltaCalculation(DCM_SIMPLE);
   DCItem *load = addItem(12, L"System.Load", DCI_ORIGIN_AGENT, DCI_DATA_TYPE_FLOAT);
   DCItem *text = addItem(13, L"Agent.Version", DCI_ORIGIN_AGENT, DCI_DATA_TYPE_STRING);
   DCItem *tagged = addItem(14, L"Temperature", DCI_ORIGIN_PUSH, DCI_DATA_TYPE_INT64, L"", oddHost);

   save(*driver, cpu, L"42");
   save(*driver, octets, L"12345");
   save(*driver, octets, L"18446744073709551615"); // beyond the signed range of an "i" field
   save(*driver, load, L"3.5");
   save(*driver, text, L"7.0 \"beta\" c:\\x");
   save(*driver, tagged, L"21");
   // What would end the line or the field and write a point of its own.
   save(*driver, cpu, L"1 0\nforged,host=x value=9");
   // Without the numeric check, the second number would be read as the timestamp of the point.
   save(*driver, cpu, L"1 1798700000123000000");
   save(*driver, text, L"a\"\nforged,host=x value=9 0");
   save(*driver, cpu, L"");
   // Has to come before the records are read: the buffer is still below its threshold, and the
   // stop is what sends it.
   driver->shutdown();

   std::vector<RecordedRequest> requests = peer.records();
   ASSERT_EQ(requests.size(), 1u);
   EXPECT_EQ(requests[0].path, "/api/v2/write");
   EXPECT_EQ(requests[0].query, "precision=ns&org=my%20org&bucket=b%26c");
   EXPECT_EQ(requests[0].headers["Authorization"], "Token secret-token");
   EXPECT_EQ(requests[0].headers["Content-Type"], "text/plain; charset=utf-8");
   EXPECT_EQ(requests[0].headers["User-Agent"], "Orvane InfluxDB Driver/" ORVANE_VERSION_STRING_A);
   const char *tail = ",dataclass=item,datatype=";
   // Five of the ten saves give a line. The counter beyond the signed range, the two malformed
   // numbers, the text with a line break and the empty value are absent.
   std::vector<std::string> expected = {
       std::string("cpuusage,host=web_server_1,instance=none,datasource=agent") + tail +
           "signed-integer32,deltatype=none,relatedobjecttype=none value=42i 1798700000123000000",
       std::string("interfacetraffic,host=web_server_1,instance=eth0,datasource=snmp") + tail +
           "counter64,deltatype=simple,relatedobjecttype=Node value=12345i 1798700000123000000",
       std::string("system_load,host=web_server_1,instance=none,datasource=agent") + tail +
           "float,deltatype=none,relatedobjecttype=none value=3.5 1798700000123000000",
       std::string("agent_version,host=web_server_1,instance=none,datasource=agent") + tail +
           "string,deltatype=none,relatedobjecttype=none value=\"7.0 \\\"beta\\\" c:\\\\x\" 1798700000123000000",
       std::string("temperature,host=rack\\=3_unit_2,instance=none,datasource=push") + tail +
           "signed-integer64,deltatype=none,relatedobjecttype=none,site=mainhall,owner=a\\=b value=21i 1798700000123000000",
   };
   EXPECT_EQ(Lines(requests), expected);
   // This metric covers lines lost by the senders; values refused for their content are not part
   // of it.
   EXPECT_EQ(Metric(*driver, L"messageDrops"), "0");
}

TEST_F(InfluxDBDriverTest, UnsignedSuffixValidationAndTheTemplateSwitch)
{
   HttpPeer peer;
   auto templateObject = Insert(std::make_shared<TestTemplate>(L"Quiet servers"));
   // The flag sits on the template and not on the item or its owner, so it takes effect just when
   // template attributes are in use.
   templateObject->setCustomAttribute(L"pds:ignore", SharedString(L""), 0, StateChange::IGNORE);
   DCItem *octets = addItem(20, L"Octets", DCI_ORIGIN_AGENT, DCI_DATA_TYPE_COUNTER64);
   DCItem *quiet = addItem(21, L"Quiet", DCI_ORIGIN_AGENT, DCI_DATA_TYPE_INT32);
   quiet->setTemplateId(templateObject->getId(), 5);
   LogCapture log(9);
   // The protocol is written in capitals here to show that its case does not matter.
   auto driver =
       makeDriver(apiSettings(peer, "API-V1") + "EnableUnsignedType = yes\nValidateValues = yes\nCorrectValues = yes\n"
                                                "UseTemplateAttributes = yes\nQueueFlushThreshold = 100000\nMaxCacheWaitTime = 600000\n");
   save(*driver, octets, L"7");
   save(*driver, octets, L"12abc");
   save(*driver, quiet, L"1");
   driver->shutdown();
   // A second driver with default switches gets the same two kinds of value: now the quiet item
   // passes, and "12abc" is dropped instead of corrected.
   auto withoutTemplates = makeDriver(apiSettings(peer, "api-v1") + "QueueFlushThreshold = 100000\nMaxCacheWaitTime = 600000\n");
   save(*withoutTemplates, quiet, L"1");
   save(*withoutTemplates, octets, L"12abc");
   withoutTemplates->shutdown();

   std::vector<std::string> lines = Lines(peer.records());
   // Two lines come from the first driver, 7 and the corrected 12, and one from the second.
   ASSERT_EQ(lines.size(), 3u);
   EXPECT_NE(lines[0].find(" value=7u "), std::string::npos) << lines[0];
   EXPECT_NE(lines[1].find(" value=12u "), std::string::npos) << lines[1];
   EXPECT_NE(lines[2].find("quiet,"), std::string::npos) << lines[2];
   EXPECT_TRUE(log.contains(L"Value agent:web_server_1:octets=\"12abc\" corrected to \"12\""));
   EXPECT_TRUE(log.contains(L"Metric not sent: ignore flag set on template object Quiet servers"));
   // The item is an unsigned counter, but the second driver writes it as a signed field, so the
   // signed check applies.
   EXPECT_TRUE(
       log.contains(L"Metric not sent: value agent:web_server_1:octets=\"12abc\" did not pass signed integer validation (parse error)"));
}

TEST_F(InfluxDBDriverTest, ValuesDroppedForTheirContentAreCountedAndTheFirstOfEachItemIsAWarning)
{
   HttpPeer peer;
   DCItem *octets = addItem(30, L"Octets", DCI_ORIGIN_SNMP, DCI_DATA_TYPE_COUNTER64);
   DCItem *bytes = addItem(31, L"Bytes", DCI_ORIGIN_SNMP, DCI_DATA_TYPE_UINT64);
   DCItem *cpu = addItem(32, L"CPU", DCI_ORIGIN_AGENT, DCI_DATA_TYPE_INT32);
   DCItem *text = addItem(33, L"Agent.Version", DCI_ORIGIN_AGENT, DCI_DATA_TYPE_STRING);
   LogCapture log(9);
   auto driver = makeDriver(apiSettings(peer) + "QueueFlushThreshold = 100000\nMaxCacheWaitTime = 600000\n");
   save(*driver, octets, L"9223372036854775808"); // one past the signed range of an "i" field
   save(*driver, octets, L"18446744073709551615");
   // The largest signed value still fits, and it is the one line that gets queued.
   save(*driver, octets, L"9223372036854775807");
   save(*driver, bytes, L"18446744073709551615");
   save(*driver, cpu, L"12abc");
   save(*driver, text, L"a\nforged value=1");
   save(*driver, cpu, L"");
   // Two drops for Octets and one each for Bytes, CPU and Agent.Version make 5. The empty value is
   // not counted.
   EXPECT_EQ(Metric(*driver, L"valueDrops"), "5");
   EXPECT_EQ(Metric(*driver, L"queueSize.messages"), "1");
   std::vector<std::wstring> warnings = log.messagesStartingWith(L"W [pdsdrv.influxdb] Metric ");
   // Four warnings for five drops, because the second drop of Octets is just counted. CPU is a
   // signed type, so its message lacks the hint about unsigned values.
   EXPECT_EQ(warnings,
             (std::vector<std::wstring>{
                 L"W [pdsdrv.influxdb] Metric Octets [30]: value dropped (not a valid signed integer); EnableUnsignedType writes unsigned "
                 L"values beyond the signed range; further drops are counted in \"valueDrops\"",
                 L"W [pdsdrv.influxdb] Metric Bytes [31]: value dropped (not a valid signed integer); EnableUnsignedType writes unsigned "
                 L"values beyond the signed range; further drops are counted in \"valueDrops\"",
                 L"W [pdsdrv.influxdb] Metric CPU [32]: value dropped (not a valid signed integer); further drops are counted in \"valueDrops\"",
                 L"W [pdsdrv.influxdb] Metric Agent.Version [33]: value dropped (line break in a name, tag or value); further drops are "
                 L"counted in \"valueDrops\"",
             }));
   driver->shutdown();

   // Written as unsigned fields, the same values pass.
   auto unsignedOn = makeDriver(apiSettings(peer) + "EnableUnsignedType = yes\nQueueFlushThreshold = 100000\nMaxCacheWaitTime = 600000\n");
   save(*unsignedOn, octets, L"18446744073709551615");
   EXPECT_EQ(Metric(*unsignedOn, L"valueDrops"), "0");
   EXPECT_EQ(Metric(*unsignedOn, L"queueSize.messages"), "1");
   unsignedOn->shutdown();
}

TEST_F(InfluxDBDriverTest, PointsReachInfluxDBAndVictoriaMetricsOverHttpAndUdp)
{
   const auto &env = PeerEnvironment();
   ASSERT_FALSE(env.empty()) << "ORVANE_TEST_PDSD_ENV names no peer file";
   // The queries below select by host, so a name of its own keeps other points out of the results.
   std::shared_ptr<Node> host = addUniqueNode("ifx");
   // Compared directly with the stored host tag, so the node's name must be one that
   // InfluxHostName leaves unchanged.
   std::string hostTag = Utf8(host->getName());
   DCItem *cpu = addItem(30, L"CPU.Usage", DCI_ORIGIN_AGENT, DCI_DATA_TYPE_INT32, L"", host);
   cpu->setInstanceName(L"cpu0");
   DCItem *load = addItem(31, L"System.Load", DCI_ORIGIN_AGENT, DCI_DATA_TYPE_FLOAT, L"", host);
   DCItem *text = addItem(32, L"Agent.Version", DCI_ORIGIN_AGENT, DCI_DATA_TYPE_STRING, L"", host);
   int64_t now = NowMs();

   struct Peer
   {
      const char *what;
      std::string settings;
   } peers[] = {
       {"InfluxDB write API", "Protocol = api-v1\nHostname = 127.0.0.1\nPort = " + env.at("ORVANE_TEST_INFLUXDB_PORT") + "\nUser = " +
                                  env.at("ORVANE_TEST_INFLUXDB_USER") + "\nPassword = " + env.at("ORVANE_TEST_INFLUXDB_PASSWORD") + "\n"},
       {"InfluxDB UDP", "Protocol = udp\nHostname = 127.0.0.1\nPort = " + env.at("ORVANE_TEST_INFLUXDB_UDP_PORT") + "\n"},
       {"VictoriaMetrics write", "Protocol = api-v1\nHostname = 127.0.0.1\nPort = " + env.at("ORVANE_TEST_VM_PORT") + "\n"},
       {"VictoriaMetrics UDP", "Protocol = udp\nHostname = 127.0.0.1\nPort = " + env.at("ORVANE_TEST_VM_LINE_PORT") + "\n"},
   };
   // The same points go to each input, so the two products can be checked over both transports
   // with the same expectations.
   for (const Peer &p : peers)
   {
      SCOPED_TRACE(p.what);
      auto driver = makeDriver(p.settings + "QueueFlushThreshold = 100000\nMaxCacheWaitTime = 600000\n");
      save(*driver, cpu, L"42", now);
      save(*driver, load, L"3.5", now);
      save(*driver, text, L"7.0.5", now);
      // Dropped by the driver before it reaches a buffer; the queries for "forged" below confirm
      // that no such point was stored.
      save(*driver, cpu, L"1 0\nforged,host=x value=9", now);
      driver->shutdown();
      // For UDP this shows just that the datagram was handed to the network, so arrival is checked
      // by the queries below.
      EXPECT_EQ(Metric(*driver, L"messageDrops"), "0");
   }

   std::string ns = std::to_string(now * 1000000);
   // The first database is the HTTP sender's default and the second is read for the points sent
   // over UDP.
   for (const char *database : {"orvane", "orvane_udp"})
   {
      SCOPED_TRACE(database);
      // Over UDP each point is written on its own, so all three are waited for.
      std::vector<std::string> rows, loads, versions;
      EXPECT_TRUE(WaitUntil(
          [&]()
          {
             rows = SeriesRows(
                 InfluxQuery(database, "SELECT value, instance, datasource, datatype FROM cpu_usage WHERE host = '" + hostTag + "'"));
             loads = SeriesRows(InfluxQuery(database, "SELECT value FROM system_load WHERE host = '" + hostTag + "'"));
             versions = SeriesRows(InfluxQuery(database, "SELECT value FROM agent_version WHERE host = '" + hostTag + "'"));
             return !rows.empty() && !loads.empty() && !versions.empty();
          },
          20000));
      // Exactly one row is expected, so a point that was split or written under other tags would
      // fail here.
      EXPECT_EQ(rows, std::vector<std::string>{ns + "|42|\"cpu0\"|\"agent\"|\"signed-integer32\""});
      EXPECT_EQ(loads, std::vector<std::string>{ns + "|3.5"});
      EXPECT_EQ(versions, std::vector<std::string>{ns + "|\"7.0.5\""});
      // The "i" suffix is what makes the field an integer; without it InfluxDB would store a
      // float.
      EXPECT_EQ(SeriesRows(InfluxQuery(database, "SHOW FIELD KEYS FROM cpu_usage")), std::vector<std::string>{"\"value\"|\"integer\""});
      EXPECT_TRUE(SeriesRows(InfluxQuery(database, "SELECT * FROM forged")).empty()) << "the forged value wrote a point";
   }

   // VictoriaMetrics keeps numbers only; both of its inputs fill one series.
   std::string exported;
   EXPECT_TRUE(WaitUntil(
       [&]()
       {
          // VictoriaMetrics joins measurement and field name with an underscore, so "cpu_usage"
          // and "value" are found as cpu_usage_value.
          exported = VictoriaExport("{__name__=\"cpu_usage_value\",host=\"" + hostTag + "\"}");
          return exported.find("\"instance\":\"cpu0\"") != std::string::npos;
       },
       20000))
       << exported;
   // The bracket is left open because the series may hold a second sample from the other input.
   EXPECT_NE(exported.find("\"values\":[42"), std::string::npos) << exported;
   EXPECT_NE(exported.find("\"timestamps\":[" + std::to_string(now)), std::string::npos) << exported;
   EXPECT_NE(VictoriaExport("{__name__=\"system_load_value\",host=\"" + hostTag + "\"}").find("3.5"), std::string::npos);
   EXPECT_EQ(VictoriaExport("{__name__=~\"forged.*\"}"), "");
}

TEST_F(InfluxDBDriverTest, EachAnswerOfTheWriteApisRetriesOrDropsTheBuffer)
{
   struct Case
   {
      const char *what;
      const char *protocol;
      int status;
      double delay;
      // True when the buffer must be offered again, false when it is dropped after the first
      // answer.
      bool retried;
      const wchar_t *logLine;
   } cases[] = {
       {"v1 401", "api-v1", 401, 0, true, L"E [pdsdrv.influxdb] InfluxDB server answered HTTP 401, data will be sent again"},
       {"v2 403", "api-v2", 403, 0, true, L"E [pdsdrv.influxdb] InfluxDB server answered HTTP 403, data will be sent again"},
       {"v1 404", "api-v1", 404, 0, false, L"W [pdsdrv.influxdb] InfluxDB server refused data with HTTP 404, "},
       {"v2 400", "api-v2", 400, 0, false, L"W [pdsdrv.influxdb] InfluxDB server refused data with HTTP 400, "},
       {"v1 500", "api-v1", 500, 0, true, L"E [pdsdrv.influxdb] InfluxDB server answered HTTP 500, data will be sent again"},
       {"v2 503", "api-v2", 503, 0, true, L"D [pdsdrv.influxdb] Data block send failed"},
       {"v1 429", "api-v1", 429, 0, true, L"D [pdsdrv.influxdb] Data block send failed"},
       {"v2 time-out", "api-v2", 200, 8, true, L"D [pdsdrv.influxdb] Call to curl_easy_perform() failed"},
   };
   DCItem *item = addItem(40, L"Ping", DCI_ORIGIN_INTERNAL, DCI_DATA_TYPE_INT32);
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.what);
      HttpPeer peer;
      peer.setScript({c.status}, c.delay);
      LogCapture log(9);
      // With a threshold of one byte, each queued line wakes the thread, so delivery starts
      // without a shutdown.
      auto driver = makeDriver(apiSettings(peer, c.protocol) + "QueueFlushThreshold = 1\nMaxCacheWaitTime = 100\nUser = u\nPassword = p\n");
      for (int i = 0; i < 3; i++)
         save(*driver, item, L"1");
      // A retried buffer shows as a second request; a refused one needs just the first.
      size_t expectedRequests = c.retried ? 2 : 1;
      EXPECT_TRUE(WaitUntil([&]() { return peer.records().size() >= expectedRequests; }, 20000));
      std::vector<RecordedRequest> requests = peer.records();
      if (c.retried)
      {
         ASSERT_GE(requests.size(), expectedRequests);
         EXPECT_EQ(requests[1].body, requests[0].body) << "the same text is offered again";
         // Lines waiting for another attempt are still held by the sender and do not count as
         // lost.
         EXPECT_EQ(Metric(*driver, L"messageDrops"), "0");
      }
      else
      {
         // How many of the three lines share the first buffer depends on timing, so the expected
         // count is taken from the recorded body.
         EXPECT_TRUE(WaitUntil([&]() { return Metric(*driver, L"messageDrops") == std::to_string(Lines({requests[0]}).size()); }));
      }
      EXPECT_FALSE(log.messagesStartingWith(c.logLine).empty()) << log.dump();
      driver->shutdown();
   }
}

TEST_F(InfluxDBDriverTest, WriteApiUrlsAndHeadersFollowTheSettings)
{
   HttpPeer peer;
   DCItem *item = addItem(50, L"Ping", DCI_ORIGIN_INTERNAL, DCI_DATA_TYPE_INT32);
   LogCapture log(9);
   struct Case
   {
      const char *settings;
      const char *path;
      const char *query;
      const char *authorization;
   } cases[] = {
       {"Protocol = api-v1\nPassword = secret\n", "/write", "precision=ns&db=orvane", ""},
       {"Protocol = api-v1\nDatabase = my db&x\nUser = ops\nPassword = p&w=1\n", "/write", "precision=ns&db=my%20db%26x",
        "Basic b3BzOnAmdz0x"},
       {"Protocol = api-v2\n", "/api/v2/write", "precision=ns", ""},
   };
   for (const Case &c : cases)
   {
      auto driver = makeDriver(std::string(c.settings) + "Hostname = 127.0.0.1\nPort = " + std::to_string(peer.port()) + "\n");
      save(*driver, item, L"1");
      // Each driver delivers its line before the next one is built, so the requests arrive in the
      // order of the cases and can be compared by index.
      driver->shutdown();
   }
   std::vector<RecordedRequest> requests = peer.records();
   ASSERT_EQ(requests.size(), 3u);
   for (size_t i = 0; i < 3; i++)
   {
      EXPECT_EQ(requests[i].path, cases[i].path);
      EXPECT_EQ(requests[i].query, cases[i].query);
      EXPECT_EQ(requests[i].headers["Authorization"], cases[i].authorization);
   }
   EXPECT_FALSE(log.contains(L"p&w=1")) << "the password stays out of the log";
}

TEST_F(InfluxDBDriverTest, FullBuffersDropLinesAndShowInTheMetrics)
{
   HttpPeer peer;
   DCItem *item = addItem(60, L"Ping", DCI_ORIGIN_INTERNAL, DCI_DATA_TYPE_INT32);
   // A limit of 500 bytes holds just a few lines, and the large threshold keeps the thread from
   // emptying the buffer meanwhile.
   auto driver = makeDriver(apiSettings(peer, "api-v1") +
                            "QueueSizeLimit = 500\nQueueFlushThreshold = 100000\nMaxCacheWaitTime = 600000\nQueues = 3\n");
   EXPECT_EQ(Metric(*driver, L"senders"), "3");
   for (int i = 0; i < 10; i++)
      save(*driver, item, L"1");
   std::string queued = Metric(*driver, L"queueSize.messages");
   std::string bytes = Metric(*driver, L"queueSize.bytes");
   // Each saved line is either queued or dropped, so the two metrics add up to the ten saves.
   EXPECT_EQ(std::stoi(queued) + std::stoi(Metric(*driver, L"messageDrops")), 10);
   EXPECT_GT(std::stoi(Metric(*driver, L"messageDrops")), 0);
   // Stays below the limit because enqueue keeps room for the line feed and the closing zero byte.
   EXPECT_LT(std::stoul(bytes), 500u);
   // All ten lines belong to item 60, and 60 % 3 is 0, so just the first of the three buffers
   // overflows.
   EXPECT_EQ(Metric(*driver, L"overflowQueues"), "1");
   wchar_t value[PDSDRV_METRIC_VALUE_SIZE] = L"x";
   // Metric names must match in full; the common start of the two queueSize metrics is unknown and
   // gives 2.
   EXPECT_EQ(driver->getInternalMetric(L"queueSize", value), 2);
   driver->shutdown();
   std::vector<RecordedRequest> requests = peer.records();
   ASSERT_EQ(requests.size(), 1u);
   // The body is as long as the metric said, which shows that the closing zero byte is not sent.
   EXPECT_EQ(std::to_string(requests[0].body.size()), bytes);
   EXPECT_EQ(std::to_string(Lines(requests).size()), queued);
}

TEST_F(InfluxDBDriverTest, ProtocolAndUdpTargetsAreChecked)
{
   LogCapture log(9);
   // init must fail here instead of falling back to UDP.
   makeDriver("Protocol = tcp\n", false);
   EXPECT_FALSE(log.messagesStartingWith(L"E [pdsdrv.influxdb] Unknown protocol tcp").empty());

   // No protocol is given, so UDP is used, and its maximum lowers the requested 100000 bytes to
   // 64000.
   auto udp = makeDriver("Hostname = 127.0.0.1\nQueueSizeLimit = 100000\n");
   EXPECT_EQ(udp->getSender(0)->getSizeLimit(), 64000u);
   EXPECT_FALSE(log.contains(L"Invalid host name"));
   // A link-local, a multicast, the broadcast and the unspecified address. init still succeeds for
   // them, because the sender just logs the error and stays without a socket.
   for (const char *refused : {"169.254.1.1", "224.0.0.1", "255.255.255.255", "0.0.0.0"})
   {
      // Cleared for each address so that an earlier error cannot satisfy the check.
      log.clear();
      makeDriver(std::string("Hostname = ") + refused + "\n");
      EXPECT_FALSE(log.messagesStartingWith(L"E [pdsdrv.influxdb] Invalid host name").empty()) << refused;
   }
   // The HTTP senders keep the same setting of 100000, so the lower maximum belongs to UDP.
   auto api = makeDriver("Protocol = api-v1\nQueueSizeLimit = 100000\n");
   EXPECT_EQ(api->getSender(0)->getSizeLimit(), 100000u);
}
