// The metric export against the fake collector: gauges and sums by item
// type and delta calculation, one resource per owner and one metric per
// name, kind and unit, values that cannot go (strings, ranges), unsigned
// values above the signed range, the ignore attributes, the bounded queue,
// partial success, three failed attempts, TLS verification, the settings,
// a flush thread that cannot start and the last flush at shutdown.
#include "export-test-support.h"
#include "log-capture.h"
#include "otlp-export.h"
#include "otlp-metric-export.h"

#include <ovversion.h>
#include <ovcore-datacoll-item.h>
#include <ovcore-dc-services-data-types.h>
#include <ovcore-dc-services-origins.h>
#include <ovunicode-string.h>

#include <map>

namespace
{
// In milliseconds and ending in 123, so an export that cut times to whole seconds would fail the
// nanosecond comparisons.
constexpr int64_t T0 = 1798700000123;

class MetricExportTest : public StorageDriverTest
{
 protected:
   // The section as an operator writes it in the configuration file.
   std::unique_ptr<OtlpMetricExportDriver> makeDriver(const FakeCollector &collector, std::map<std::string, std::string> values = {},
                                                      std::vector<std::string> headers = {})
   {
      // Settings come from a map and may stand in any order, but headers need a list of their own,
      // because the key "Header" is repeated and a map would keep one of them.
      std::string text = "[OpenTelemetry/MetricExport]\nEndpoint = " + collector.endpoint("/v1/metrics") + "\n";
      for (const auto &value : values)
         text += value.first + " = " + value.second + "\n";
      for (const std::string &header : headers)
         text += "Header = " + header + "\n";
      std::unique_ptr<Config> config = ConfigFromText(text);
      auto driver = std::make_unique<OtlpMetricExportDriver>();
      // A failed init is reported together with the section text, and the driver is still
      // returned, so the test goes on and may fail again further down.
      EXPECT_TRUE(driver->init(config.get())) << text;
      return driver;
   }

   // A previousMs of 0 means there is no earlier value, and a delta then goes out without a start
   // time.
   static void save(PerfDataStorageDriver &driver, DCItem *item, const wchar_t *value, int64_t ms = T0, int64_t previousMs = 0)
   {
      // The driver returns true even for values it ignores, refuses or drops, so tests tell those
      // apart by the queue size, the drop count and the log.
      EXPECT_TRUE(driver.saveDCItemValue(item, Timestamp::fromMilliseconds(ms), Timestamp::fromMilliseconds(previousMs), value));
   }

   // Without a node, the item's values are expected under the resource of the owner. Delta
   // calculation and data type together decide between gauge and sum.
   DCItem *item(uint32_t id, const wchar_t *name, int dataType, int delta = DCM_ORIGINAL_VALUE, const wchar_t *unit = L"",
                const std::shared_ptr<Node> &node = nullptr, int origin = DCI_ORIGIN_AGENT, const wchar_t *description = L"")
   {
      DCItem *dci = addItem(id, name, origin, dataType, description, node);
      dci->setDeltaCalculation(delta);
      dci->setUnitName(unit);
      return dci;
   }
};

// The unit is part of the lookup, because one scope may hold two metrics of the same name. The
// default finds only the one without a unit. The pointer leads into the scope and lasts no longer
// than the request that holds it.
const otlp_metrics::Metric *FindMetric(const otlp_metrics::ScopeMetrics &scope, const std::string &name, const std::string &unit = "")
{
   for (const otlp_metrics::Metric &metric : scope.metrics())
      if ((metric.name() == name) && (metric.unit() == unit))
         return &metric;
   return nullptr;
}

// Counts data points over all requests, so a result does not depend on how the values were split
// into batches. A metric that is not a gauge is read as a sum, and protobuf returns an empty sum
// if none is set, which adds 0.
size_t PointCount(const std::vector<MetricsRequest> &requests)
{
   size_t count = 0;
   for (const MetricsRequest &request : requests)
      for (const otlp_metrics::ResourceMetrics &resource : request.resource_metrics())
         for (const otlp_metrics::ScopeMetrics &scope : resource.scope_metrics())
            for (const otlp_metrics::Metric &metric : scope.metrics())
               count += metric.has_gauge() ? metric.gauge().data_points_size() : metric.sum().data_points_size();
   return count;
}
} // namespace

TEST_F(MetricExportTest, ValuesBecomeGaugesAndSumsByTypeWithOneResourcePerOwner)
{
   // The collector and the clock are declared before the driver and so destroyed after it, because
   // the driver's flush thread may use both until the driver is gone. The other tests keep this
   // order.
   FakeCollector collector;
   HeldClock clock;
   auto driver = makeDriver(collector);
   auto other = Insert(std::make_shared<Node>(L"Db Server 2", Address(L"10.7.0.2"), 0));
   // Of these three attributes only "tag:site" may reach the data points, as "site". The empty tag
   // and the "column:" attribute must be left out, which the exact comparison of the attribute map
   // below checks.
   owner->setCustomAttribute(L"tag:site", SharedString(L"north"), 0, StateChange::IGNORE);
   owner->setCustomAttribute(L"tag_empty", SharedString(L""), 0, StateChange::IGNORE);
   owner->setCustomAttribute(L"column:rack", SharedString(L"12"), 0, StateChange::IGNORE);

   DCItem *load = item(101, L"cpu.load", DCI_DATA_TYPE_INT32, DCM_ORIGINAL_VALUE, L"%", nullptr, DCI_ORIGIN_AGENT, L"CPU load");
   save(*driver, load, L"42");
   save(*driver, load, L"43", T0 + 60000);
   // A counter kept as its original value is a running total, so it becomes a cumulative monotonic
   // sum.
   save(*driver, item(102, L"if.octets", DCI_DATA_TYPE_COUNTER64), L"1000");
   DCItem *packets = item(103, L"if.packets", DCI_DATA_TYPE_COUNTER64, DCM_SIMPLE);
   packets->setInstanceName(L"eth0");
   // Hexadecimal text is accepted, so "0x10" arrives as 16. The earlier time, 30 s before, becomes
   // the start of the delta's interval.
   save(*driver, packets, L"0x10", T0, T0 - 30000);
   // The difference of a signed value may fall, so this is a delta sum that is not monotonic. No
   // earlier time is given, so the start time stays 0.
   save(*driver, item(104, L"queue.change", DCI_DATA_TYPE_INT32, DCM_SIMPLE), L"-3");
   // A rate per second is not an amount that can be added up, so it goes out as a gauge despite
   // its delta calculation.
   DCItem *rate = item(105, L"disk.rate", DCI_DATA_TYPE_FLOAT, DCM_AVERAGE_PER_SECOND);
   rate->setRelatedObject(other->getId());
   save(*driver, rate, L"2.5");
   DCItem *big = item(106, L"big.counter", DCI_DATA_TYPE_UINT64);
   // This is 2^63 + 5, which does not fit a signed 64-bit integer. The next value, 2^63 - 1, is
   // the largest that does.
   save(*driver, big, L"9223372036854775813");
   save(*driver, big, L"9223372036854775807", T0 + 1000);
   // Same name and owner as item 101 but no unit, so it must form a metric of its own.
   save(*driver, item(109, L"cpu.load", DCI_DATA_TYPE_INT32), L"7");
   // For an SNMP item the description serves as the metric name in place of the OID, and the
   // description field is then left empty.
   save(*driver, item(110, L".1.3.6.1.2.1.2.2.1.10", DCI_DATA_TYPE_COUNTER32, DCM_ORIGINAL_VALUE, L"", nullptr, DCI_ORIGIN_SNMP, L"ifInOctets"), L"5");
   save(*driver, item(201, L"cpu.load", DCI_DATA_TYPE_INT32, DCM_ORIGINAL_VALUE, L"%", other), L"9");

   LogCapture log;
   save(*driver, item(107, L"name", DCI_DATA_TYPE_STRING), L"web-1");
   // Above the range of a double, so number parsing overflows.
   save(*driver, item(108, L"temperature", DCI_DATA_TYPE_FLOAT), L"1e400");
   // The text starts with a valid number, so this checks that the whole value must parse and not
   // just its beginning.
   save(*driver, item(111, L"uptime", DCI_DATA_TYPE_UINT32), L"12abc");
   save(*driver, item(112, L"empty", DCI_DATA_TYPE_UINT32), L"");
   EXPECT_TRUE(log.contains(L"Metric name [107] not sent: data type cannot be represented as OTLP number")) << log.dump();
   EXPECT_TRUE(log.contains(L"Metric temperature [108] not sent: value \"1e400\" did not pass number validation"));
   EXPECT_TRUE(log.contains(L"Metric uptime [111] not sent: value \"12abc\" did not pass number validation"));
   // Eleven values were accepted: two each for items 101 and 106 and one each for 102, 103, 104,
   // 105, 109, 110 and 201. The four refused ones do not count. The spelling also shows that
   // metric names ignore case.
   EXPECT_EQ(Metric(*driver, L"QUEUESIZE"), "11");

   // Eleven values are below the batch size, so nothing is sent until the flush interval of 5 s
   // has passed on the held clock.
   clock.advance(5);
   std::vector<MetricsRequest> requests = collector.waitForRequests<MetricsRequest>(1);
   ASSERT_EQ(requests.size(), 1u);
   const MetricsRequest &request = requests[0];
   // One resource for each of the two nodes. The owner comes first, as its value was saved first.
   ASSERT_EQ(request.resource_metrics_size(), 2);
   // With no ServiceName configured, the node's name serves as service.name too.
   EXPECT_EQ(AttributeMap(request.resource_metrics(0).resource().attributes()),
             (std::map<std::string, std::string>{{"service.name", "Web Server 1"},
                                                 {"host.name", "Web Server 1"},
                                                 {"host.id", WideToUTF8(owner->getGuid().toString().cstr())}}));
   EXPECT_EQ(AttributeMap(request.resource_metrics(1).resource().attributes()).at("host.name"), "Db Server 2");
   const otlp_metrics::ScopeMetrics &scope = request.resource_metrics(0).scope_metrics(0);
   EXPECT_EQ(scope.scope().name(), "orvane");
   // Nine items were accepted, one of them on the other node, which leaves eight metrics here. The
   // two values of item 101 share one metric, as do those of item 106.
   EXPECT_EQ(scope.metrics_size(), 8);

   const otlp_metrics::Metric *cpu = FindMetric(scope, "cpu.load", "%");
   ASSERT_NE(cpu, nullptr);
   EXPECT_EQ(cpu->description(), "CPU load");
   ASSERT_EQ(cpu->gauge().data_points_size(), 2);
   EXPECT_EQ(cpu->gauge().data_points(0).as_int(), 42);
   // Milliseconds times 1000000 give nanoseconds. The product is about 1.8 * 10^18 and fits 64
   // bits.
   EXPECT_EQ(cpu->gauge().data_points(0).time_unix_nano(), static_cast<uint64_t>(T0) * 1000000);
   EXPECT_EQ(cpu->gauge().data_points(1).as_int(), 43);
   EXPECT_EQ(AttributeMap(cpu->gauge().data_points(0).attributes()),
             (std::map<std::string, std::string>{{"site", "north"}, {"orvane.dci.id", "int:101"}, {"orvane.data_source", "agent"}}));
   ASSERT_NE(FindMetric(scope, "cpu.load"), nullptr);
   EXPECT_EQ(FindMetric(scope, "cpu.load")->gauge().data_points(0).as_int(), 7);

   const otlp_metrics::Metric *octets = FindMetric(scope, "if.octets");
   ASSERT_NE(octets, nullptr);
   EXPECT_TRUE(octets->sum().is_monotonic());
   EXPECT_EQ(octets->sum().aggregation_temporality(), otlp_metrics::AGGREGATION_TEMPORALITY_CUMULATIVE);
   EXPECT_TRUE(octets->description().empty());

   const otlp_metrics::Metric *delta = FindMetric(scope, "if.packets");
   ASSERT_NE(delta, nullptr);
   EXPECT_TRUE(delta->sum().is_monotonic());
   EXPECT_EQ(delta->sum().aggregation_temporality(), otlp_metrics::AGGREGATION_TEMPORALITY_DELTA);
   EXPECT_EQ(delta->sum().data_points(0).as_int(), 16);
   EXPECT_EQ(delta->sum().data_points(0).start_time_unix_nano(), static_cast<uint64_t>(T0 - 30000) * 1000000);
   EXPECT_EQ(AttributeMap(delta->sum().data_points(0).attributes()).at("orvane.instance"), "eth0");

   const otlp_metrics::Metric *change = FindMetric(scope, "queue.change");
   ASSERT_NE(change, nullptr);
   EXPECT_FALSE(change->sum().is_monotonic());
   EXPECT_EQ(change->sum().aggregation_temporality(), otlp_metrics::AGGREGATION_TEMPORALITY_DELTA);
   EXPECT_EQ(change->sum().data_points(0).as_int(), -3);
   EXPECT_EQ(change->sum().data_points(0).start_time_unix_nano(), 0u);

   const otlp_metrics::Metric *disk = FindMetric(scope, "disk.rate");
   ASSERT_NE(disk, nullptr);
   ASSERT_TRUE(disk->has_gauge());
   EXPECT_EQ(disk->gauge().data_points(0).as_double(), 2.5);
   EXPECT_EQ(AttributeMap(disk->gauge().data_points(0).attributes()).at("orvane.related_object"), "Db Server 2");

   // Above the signed range the value would wrap to a negative integer.
   const otlp_metrics::Metric *counter = FindMetric(scope, "big.counter");
   ASSERT_NE(counter, nullptr);
   ASSERT_EQ(counter->gauge().data_points_size(), 2);
   EXPECT_EQ(counter->gauge().data_points(0).value_case(), otlp_metrics::NumberDataPoint::kAsDouble);
   // A double cannot hold 2^63 + 5 exactly. Both sides round to 2^63, so the exact comparison
   // holds.
   EXPECT_EQ(counter->gauge().data_points(0).as_double(), 9223372036854775813.0);
   EXPECT_EQ(counter->gauge().data_points(1).as_int(), INT64_MAX);

   const otlp_metrics::Metric *snmp = FindMetric(scope, "ifInOctets");
   ASSERT_NE(snmp, nullptr);
   EXPECT_TRUE(snmp->description().empty());
   EXPECT_EQ(AttributeMap(snmp->sum().data_points(0).attributes()).at("orvane.data_source"), "snmp");
}

// otel:ignore stops this export only; pds:ignore every storage driver, so
// this one too. Either may stand on the owner or the related object.
TEST_F(MetricExportTest, IgnoreAttributesOnOwnerOrRelatedObjectKeepValuesBack)
{
   FakeCollector collector;
   HeldClock clock;
   auto driver = makeDriver(collector);
   auto related = Insert(std::make_shared<Node>(L"Related", Address(L"10.7.0.3"), 0));
   // A null logLine marks an attribute that must not stop this export. "ignore_influxdb" is such a
   // case, and its value is expected in the queue. The upper-case "PDS:IGNORE" checks that names
   // are compared without regard to case.
   struct Case
   {
      const wchar_t *attribute;
      bool onOwner;
      const wchar_t *logLine;
   } cases[] = {{L"otel:ignore", true, L"Metric load [301] not sent: ignore flag set on owner object"},
                {L"PDS:IGNORE", true, L"Metric load [301] not sent: ignore flag set on owner object"},
                {L"otel:ignore", false, L"Metric load [301] not sent: ignore flag set on related object Related"},
                {L"ignore_influxdb", true, nullptr}};
   DCItem *load = item(301, L"load", DCI_DATA_TYPE_INT32);
   load->setRelatedObject(related->getId());
   for (const Case &c : cases)
   {
      NetObj &object = c.onOwner ? static_cast<NetObj &>(*owner) : static_cast<NetObj &>(*related);
      object.setCustomAttribute(c.attribute, SharedString(L"1"), 0, StateChange::IGNORE);
      LogCapture log;
      // Compared with the size after the save, and not with a fixed number, because the queue is
      // shared by all the cases. The held clock and the small number of values keep a flush from
      // changing it in between.
      std::string before = Metric(*driver, L"queueSize");
      save(*driver, load, L"1");
      if (c.logLine != nullptr)
      {
         EXPECT_EQ(Metric(*driver, L"queueSize"), before) << Utf8(c.attribute);
         EXPECT_TRUE(log.contains(c.logLine)) << log.dump();
      }
      else
      {
         EXPECT_NE(Metric(*driver, L"queueSize"), before) << Utf8(c.attribute);
      }
      // Each case must see its own attribute only. One left behind would hold back the value of
      // the last case, which has to get through.
      object.deleteCustomAttribute(c.attribute);
   }
   // Values held back by an ignore attribute were never meant to go, so they do not count as
   // drops.
   EXPECT_EQ(Metric(*driver, L"messageDrops"), "0");
}

TEST_F(MetricExportTest, AFullQueueDropsNewValuesWithOneWarning)
{
   FakeCollector collector;
   HeldClock clock;
   auto driver = makeDriver(collector, {{"QueueSizeLimit", "3"}});
   DCItem *load = item(401, L"load", DCI_DATA_TYPE_INT32);
   LogCapture log;
   // With a limit of 3, the first three values are queued and the last two dropped. The older
   // values are kept, and the second drop adds no further warning.
   for (int i = 0; i < 5; i++)
      save(*driver, load, L"1", T0 + i);
   EXPECT_EQ(Metric(*driver, L"queueSize"), "3");
   EXPECT_EQ(Metric(*driver, L"messageDrops"), "2");
   EXPECT_EQ(log.count(L"OTLP metric export buffer is full (limit=3), new values will be dropped"), 1u) << log.dump();
   clock.advance(5);
   // Once the request has arrived, the queue has room again, and the next save ends the full state
   // with a single message.
   EXPECT_EQ(PointCount(collector.waitForRequests<MetricsRequest>(1)), 3u);
   save(*driver, load, L"2");
   EXPECT_EQ(log.count(L"OTLP metric export buffer is below limit"), 1u);

   // A limit of 0 means no limit. The batch size is above the 10001 values saved, so no batch
   // fills up and the queue size can be compared exactly.
   auto unbounded = makeDriver(collector, {{"QueueSizeLimit", "0"}, {"BatchSize", "20000"}});
   for (int i = 0; i < 10001; i++)
      save(*unbounded, load, L"1", T0 + i);
   EXPECT_EQ(Metric(*unbounded, L"queueSize"), "10001");
   EXPECT_EQ(Metric(*unbounded, L"messageDrops"), "0");
}

TEST_F(MetricExportTest, ThreeFailedAttemptsDropTheBatchAndPartialSuccessCountsAsDelivered)
{
   FakeCollector collector;
   // There is no held clock in this test, so the pauses between attempts take real time and the
   // waits below allow 20 s. A batch of 2 makes each second save start a delivery.
   auto driver = makeDriver(collector, {{"BatchSize", "2"}});
   DCItem *load = item(501, L"load", DCI_DATA_TYPE_INT32);
   // Exactly three failures, as many as a batch has attempts. The script is then used up, and the
   // next batch is accepted.
   collector.setScript({500, 500, 500});
   LogCapture log;
   save(*driver, load, L"1");
   save(*driver, load, L"2");
   // The drop count is in data points, not batches: one lost batch of two values gives 2.
   ASSERT_TRUE(WaitUntil([&]() { return Metric(*driver, L"messageDrops") == "2"; }, 20000));
   EXPECT_EQ(collector.records().size(), 3u);
   EXPECT_TRUE(log.contains(L"Failed to deliver OTLP metrics batch (2 data points dropped, total dropped=2)")) << log.dump();

   // The collector claims 5 rejected points although the batch holds 2, so the number in the log
   // can only come from its reply.
   collector.rejectPoints(5, "points out of order");
   save(*driver, load, L"3");
   save(*driver, load, L"4");
   // The count covers the whole test: three failed attempts and this delivery.
   collector.waitForRequests<MetricsRequest>(4);
   // The collector records the request before the driver has read the answer, so the message may
   // come a little later and has to be waited for.
   ASSERT_TRUE(WaitUntil([&]() { return log.contains(L"OTLP collector rejected 5 data points (points out of order)"); }, 20000)) << log.dump();
   // Rejected points were delivered and will not be sent again, so the count stays where the
   // failed batch left it.
   EXPECT_EQ(Metric(*driver, L"messageDrops"), "2");
}

TEST_F(MetricExportTest, SettingsShapeTheRequestsAndMissingEndpointsRegisterNothing)
{
   FakeCollector collector;
   HeldClock clock;
   LogCapture log;
   // Zero for the batch size and the flush interval is replaced by 100 values and 5 s, as the log
   // line below shows. The negative timeout must not keep the request from being delivered.
   auto driver = makeDriver(collector, {{"BatchSize", "0"}, {"FlushInterval", "0"}, {"Timeout", "-5"}, {"ServiceName", "fleet"},
                                        {"AuthToken", "tok"}},
                            {"X-First: 1", "X-Second: 2"});
   EXPECT_TRUE(log.contains(L"batchSize=100, flushInterval=5s)")) << log.dump();
   DCItem *load = item(601, L"load", DCI_DATA_TYPE_INT32);
   for (int i = 0; i < 99; i++)
      save(*driver, load, L"1", T0 + i);
   // Gives the flush thread time to look at the 99 queued values. Without this wait the check for
   // no requests could pass simply because the thread had not run yet.
   clock.waitForReads();
   EXPECT_TRUE(collector.records().empty());
   // The hundredth value fills the batch. The clock has not been moved, so the size alone causes
   // this flush.
   save(*driver, load, L"1", T0 + 99);
   std::vector<MetricsRequest> requests = collector.waitForRequests<MetricsRequest>(1);
   EXPECT_EQ(PointCount(requests), 100u);
   // A configured ServiceName replaces the node's name here.
   EXPECT_EQ(AttributeMap(requests[0].resource_metrics(0).resource().attributes()).at("service.name"), "fleet");
   RecordedRequest raw = collector.records()[0];
   // The setting holds only the token, and the driver puts "Bearer " in front.
   EXPECT_EQ(raw.headers["Authorization"], "Bearer tok");
   EXPECT_EQ(raw.headers["Content-Type"], "application/x-protobuf");
   EXPECT_EQ(raw.headers["X-First"], "1");
   EXPECT_EQ(raw.headers["X-Second"], "2");
   EXPECT_EQ(raw.headers["User-Agent"], "Orvane OTLP Exporter/" ORVANE_VERSION_STRING_A);

   Config empty;
   RegisterOtlpMetricExportDriver(&empty);
   EXPECT_TRUE(log.contains(L"OTLP metric export is not configured"));
   OtlpMetricExportDriver unconfigured;
   // An endpoint that is present but empty is treated like a missing one: init refuses it.
   empty.setValue(L"/OpenTelemetry/MetricExport/Endpoint", L"");
   EXPECT_FALSE(unconfigured.init(&empty));
   EXPECT_TRUE(log.contains(L"OTLP metric export requires OpenTelemetry/MetricExport/Endpoint in server configuration"));
   // The buffer starts with "x", so the check for a zero first character proves that an unknown
   // metric name clears it instead of leaving the old text. The result 2 tells the caller that the
   // name is not supported.
   wchar_t value[PDSDRV_METRIC_VALUE_SIZE] = L"x";
   EXPECT_EQ(driver->getInternalMetric(L"unknown", value), 2);
   EXPECT_EQ(value[0], 0);
}

// A driver without its thread would take every value and send none.
TEST_F(MetricExportTest, InitFailsWhenTheFlushThreadCannotStart)
{
   FakeCollector collector;
   std::unique_ptr<Config> config = ConfigFromText("[OpenTelemetry/MetricExport]\nEndpoint = " + collector.endpoint("/v1/metrics") + "\n");
   OtlpMetricExportDriver driver;
   LogCapture log;
   // The configuration is complete, so the refused thread is the only reason for init to fail. The
   // lambda hands init's own result back through the helper.
   EXPECT_FALSE(WhileThreadsAreRefused([&]() { return driver.init(config.get()); }));
   EXPECT_TRUE(log.contains(L"Cannot start OTLP metric export flush thread")) << log.dump();
}

// The same certificate is used in both rounds, so the setting alone decides the outcome: without
// verification the value arrives, with it the connection is refused and the value is dropped.
TEST_F(MetricExportTest, PeerVerificationFollowsTheVerifyPeerSetting)
{
   LocalCertificate certificate;
   for (bool verify : {false, true})
   {
      FakeCollector collector(certificate);
      auto driver = makeDriver(collector, {{"BatchSize", "1"}, {"VerifyPeer", verify ? "true" : "false"}});
      // Adding the bool gives ids 700 and 701, because both items stay on the same node. A batch
      // size of 1 starts the delivery at once.
      save(*driver, item(700 + verify, L"load", DCI_DATA_TYPE_INT32), L"1");
      // Waits for either outcome, so a wrong one ends the wait at once and is reported by the two
      // checks below instead of by a timeout.
      ASSERT_TRUE(WaitUntil([&]() { return (Metric(*driver, L"messageDrops") == "1") || !collector.records().empty(); }, 20000));
      EXPECT_EQ(collector.records().size(), verify ? 0u : 1u);
      EXPECT_EQ(Metric(*driver, L"messageDrops"), verify ? "1" : "0");
   }
}

TEST_F(MetricExportTest, ShutdownSendsWhatIsQueuedAndJoinsTheThread)
{
   FakeCollector collector;
   HeldClock clock;
   auto driver = makeDriver(collector);
   DCItem *load = item(801, L"load", DCI_DATA_TYPE_INT32);
   // Three values are below the batch size and the held clock does not reach the flush interval,
   // so only the stop can send them.
   for (int i = 0; i < 3; i++)
      save(*driver, load, L"1", T0 + i);
   LogCapture log;
   // Stops the flush threads without going through the driver. The values still queued must be
   // sent before the thread ends.
   StopOtlpFlushThreads();
   EXPECT_TRUE(log.contains(L"OTLP metric export flush thread stopped"));
   EXPECT_EQ(PointCount(collector.waitForRequests<MetricsRequest>(1)), 3u);
   // The driver must accept a shutdown after its thread has already been stopped. The request
   // count below stays at 1, so the queued values are not sent twice.
   driver->shutdown();
   EXPECT_TRUE(log.contains(L"OTLP metric export driver shutdown completed"));
   EXPECT_EQ(collector.records().size(), 1u);
}
