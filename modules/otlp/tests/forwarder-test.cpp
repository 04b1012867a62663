// The "otlp" event forwarder against the fake collector: events that two
// rules of the policy forward (two recipients) as the records and resources
// the collector decodes, batches by size and by interval on a held clock,
// a full buffer, failed deliveries with their counts and health, TLS
// verification, the configuration's readings, a flush thread that cannot
// start, and the last flush at shutdown.
#include "core-db-environment.h"
#include "export-test-support.h"
#include "log-capture.h"
#include "lookup-tree.h"
#include "otlp-event-forwarder.h"
#include "otlp-export.h"

#include <ovversion.h>
#include <ovcore-events-event.h>
#include <ovcore-events-policy.h>
#include <ovcore-events-rule.h>
#include <ovcore-events.h>
#include <ovcore-events-templates.h>
#include <ovcore-objects-netobj.h>
#include <ovdb.h>
#include <ovrcc.h>
#include <ovsrvflags.h>
#include <ovunicode-string.h>

namespace
{
// Drives the forwarder from configuration text to the requests a fake collector has decoded. One
// test takes events through policy rules, registered actions and the core's forwarder; most others
// create a driver directly and hand it events. The driver buffers records and its flush thread
// sends them, so results are awaited by polling the collector or the driver's counters. Where
// timing matters a held clock replaces the real one, and then only a full batch, a clock advance
// or a shutdown makes records leave. Counters and captured log lines show what was dropped or
// failed.
constexpr uint32_t EVENT_CODE = 100731;

// Builds the event through a template, the way its name and severity get set. The id counter is
// static and incremented before use, so ids start at 5001 and stay unique across the tests of one
// process.
std::unique_ptr<Event> MakeEvent(const char *name, int severity, EventOrigin origin = EventOrigin::SYSTEM)
{
   json_t *definition = json_pack("{s:s,s:i}", "name", name, "severity", severity);
   EventTemplate eventTemplate(EVENT_CODE, definition);
   json_decref(definition);
   static uint64_t lastId = 5000;
   auto event = std::make_unique<Event>();
   event->initFromTemplate(eventTemplate, ++lastId);
   event->setOrigin(origin);
   return event;
}

// The extra text is pasted in right after the endpoint, so it must be empty or begin with a comma:
// ",\"batchSize\":3" gives {"endpoint":"...","batchSize":3}. Text that does not parse fails the
// test with the parser's message. The caller owns the returned reference.
json_t *Configuration(const std::string &endpoint, const char *more = "")
{
   std::string text = "{\"endpoint\":\"" + endpoint + "\"" + more + "}";
   json_error_t error;
   json_t *configuration = json_loads(text.c_str(), 0, &error);
   EXPECT_NE(configuration, nullptr) << error.text;
   return configuration;
}

// The configuration is released as soon as the factory returns, so the driver cannot lean on this
// reference later. The caller owns the driver.
std::unique_ptr<EventForwarderDriver> MakeDriver(const FakeCollector &collector, const char *more = "")
{
   json_t *configuration = Configuration(collector.endpoint("/v1/logs"), more);
   std::unique_ptr<EventForwarderDriver> driver(CreateOtlpEventForwarder(configuration));
   json_decref(configuration);
   EXPECT_NE(driver, nullptr);
   return driver;
}

// Each event is a temporary that dies when the call returns, so the driver must have copied what
// it needs by then. The call is expected to return true even for an event that a full buffer
// drops.
void Forward(EventForwarderDriver &driver, int count, const wchar_t *recipient = L"")
{
   for (int i = 0; i < count; i++)
      EXPECT_TRUE(driver.forward(MakeEvent("SYS_TEST", 1).get(), recipient, nullptr));
}

// Sums over resources and scopes, so the count does not depend on how the driver groups records.
size_t RecordCount(const std::vector<LogsRequest> &requests)
{
   size_t count = 0;
   for (const LogsRequest &request : requests)
      for (const otlp_logs::ResourceLogs &resource : request.resource_logs())
         for (const otlp_logs::ScopeLogs &scope : resource.scope_logs())
            count += scope.log_records_size();
   return count;
}

// A forwarding action of the registry, written as its row.
void AddForwardAction(uint32_t id, const wchar_t *recipient)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   // The channel name in this row must equal the name the test gives to CreateEventForwarder, or
   // the action finds no forwarder.
   db_statement_t *stmt =
       DBPrepare(hdb, L"INSERT INTO actions (action_id,guid,action_name,action_type,is_disabled,rcpt_addr,email_subject,action_data,"
                      L"channel_name,is_markdown,send_geolocation) VALUES (?,?,?,4,0,?,'','','otlp-rules',0,0)");
   ASSERT_NE(stmt, nullptr);
   DBBind(stmt, 1, DB_SQLTYPE_INTEGER, id);
   DBBind(stmt, 2, DB_SQLTYPE_VARCHAR, uuid::generate());
   // The formatted name is a temporary that is gone before the statement executes, hence the
   // transient binding; the recipient outlives the execution and can be bound as static.
   DBBind(stmt, 3, DB_SQLTYPE_VARCHAR, String::format(L"forward %u", id), DB_BIND_TRANSIENT);
   DBBind(stmt, 4, DB_SQLTYPE_VARCHAR, recipient, DB_BIND_STATIC);
   EXPECT_TRUE(DBExecute(stmt));
   DBFreeStatement(stmt);
   DBConnectionPoolReleaseConnection(hdb);
   // The row was written straight to the database, so the registry has to be loaded again before a
   // rule can use the action.
   ASSERT_TRUE(InitActions());
}

// Matches the one event code at every severity, so the events of severity 3, 1 and 0 in the policy
// test all pass. Each rule runs a single action, which is what gives it its own recipient.
std::shared_ptr<EPRule> ForwardingRule(uint32_t actionId)
{
   json_t *definition = json_pack("{s:s,s:i,s:[i],s:[{s:i}]}", "guid", WideToUTF8(uuid::generate().toString().cstr()).c_str(), "flags", RF_ALL_SEVERITIES,
                                  "events", EVENT_CODE, "actions", "id", actionId);
   auto rule = std::make_shared<EPRule>(definition, nullptr);
   json_decref(definition);
   return rule;
}

// Sets up the forwarder registry once per process and clears the object store after each test. The
// static flag matters when the suite is repeated in one process: without it the driver would be
// registered and the exit handler installed again.
class OtlpForwarderTest : public testing::Test
{
 protected:
   static void SetUpTestSuite()
   {
      static bool started = false;
      if (started)
         return;
      started = true;
      RegisterOtlpEventForwarder();
      InitEventForwarders();
      std::atexit(ShutdownEventForwarders);
   }
   void SetUp() override { SetServerFlag(AF_SINGLE_TABLE_PERF_DATA); }
   void TearDown() override { ResetObjectStore(); }
};
} // namespace

// Two rules forward every event, each with its own recipient: the policy
// runs the actions, the core's worker hands each event to the driver, and
// the records of one source and recipient share a resource.
TEST_F(OtlpForwarderTest, EventsOfTwoRulesBecomeLogRecordsWithTheirAttributes)
{
   FakeCollector collector;
   auto node = Insert(std::make_shared<Node>(L"edge-router", Address(L"10.73.0.1"), 0));
   // Three events times two rules make six records, so a batch size of 6 sends everything in one
   // request as soon as the last event arrives. X-Skip has a number as its value, and only headers
   // with text values are expected to be sent.
   json_t *configuration = Configuration(collector.endpoint("/v1/logs"), ",\"batchSize\":6,\"headers\":{\"X-Tenant\":\"north\",\"X-Skip\":5}");
   ASSERT_EQ(CreateEventForwarder(L"otlp-rules", L"", L"otlp", configuration), static_cast<uint32_t>(RCC_SUCCESS));
   AddForwardAction(1, L"noc");
   AddForwardAction(2, L"on-call");
   EventProcessingPolicy policy;
   auto chain = std::make_shared<EventPolicyChain>(0, L"Main", L"");
   chain->appendRule(ForwardingRule(1));
   chain->appendRule(ForwardingRule(2));
   policy.putChain(chain);

   std::unique_ptr<Event> major = MakeEvent("SYS_LINK_DOWN", 3);
   major->setSource(node->getId());
   major->setDciId(42);
   major->addTag(L"net");
   major->addTag(L"core");
   major->addParameter(L"ifName", L"eth0");
   // A parameter without a name is keyed by its position, here the second, so it is expected as
   // "param.2".
   major->addParameter(L"", L"second");
   policy.processEvent(major.get());
   std::unique_ptr<Event> warning = MakeEvent("SYS_CPU_HIGH", 1);
   warning->setSource(node->getId());
   policy.processEvent(warning.get());
   // No source is set, so this event must be reported under the server's own resource, which has
   // no host.id.
   std::unique_ptr<Event> serverEvent = MakeEvent("SYS_SERVER_STARTED", 0);
   policy.processEvent(serverEvent.get());

   std::vector<LogsRequest> requests = collector.waitForRequests<LogsRequest>(1);
   ASSERT_EQ(requests.size(), 1u);
   std::vector<RecordedRequest> raw = collector.records();
   EXPECT_EQ(raw[0].headers["Content-Type"], "application/x-protobuf");
   EXPECT_EQ(raw[0].headers["X-Tenant"], "north");
   EXPECT_EQ(raw[0].headers.count("X-Skip"), 0u);
   EXPECT_EQ(raw[0].headers["User-Agent"], "Orvane OTLP Forwarder/" ORVANE_VERSION_STRING_A);

   const LogsRequest &request = requests[0];
   // Two sources times two recipients give four resources, in the order their first records
   // arrived. The node's two resources hold two records each and the server's two hold one each: 2
   // + 2 + 1 + 1 = 6.
   ASSERT_EQ(request.resource_logs_size(), 4);
   std::string guid = WideToUTF8(node->getGuid().toString().cstr());
   EXPECT_EQ(AttributeMap(request.resource_logs(0).resource().attributes()),
             (std::map<std::string, std::string>{
                 {"service.name", "edge-router"}, {"host.name", "edge-router"}, {"host.id", guid}, {"orvane.recipient", "noc"}}));
   EXPECT_EQ(AttributeMap(request.resource_logs(1).resource().attributes()).at("orvane.recipient"), "on-call");
   EXPECT_EQ(AttributeMap(request.resource_logs(2).resource().attributes()),
             (std::map<std::string, std::string>{
                 {"service.name", "orvane-server"}, {"host.name", "orvane-server"}, {"orvane.recipient", "noc"}}));
   EXPECT_EQ(AttributeMap(request.resource_logs(3).resource().attributes()).at("orvane.recipient"), "on-call");
   for (int i = 0; i < 4; i++)
   {
      EXPECT_EQ(request.resource_logs(i).scope_logs(0).scope().name(), "orvane");
      EXPECT_EQ(request.resource_logs(i).scope_logs(0).log_records_size(), (i < 2) ? 2 : 1);
   }

   const otlp_logs::LogRecord &first = request.resource_logs(0).scope_logs(0).log_records(0);
   // The event's timestamp is in whole seconds and the record's in nanoseconds, hence the factor.
   EXPECT_EQ(first.time_unix_nano(), static_cast<uint64_t>(major->getTimestamp()) * 1000000000ULL);
   EXPECT_GE(first.observed_time_unix_nano(), first.time_unix_nano());
   EXPECT_EQ(first.severity_number(), 17);
   EXPECT_EQ(first.severity_text(), "MAJOR");
   // The keys are also collected in a vector because AttributeMap sorts them and merges
   // duplicates; only this list checks order and repetition.
   std::vector<std::string> keys;
   for (const otlp_common::KeyValue &attribute : first.attributes())
      keys.push_back(attribute.key());
   EXPECT_EQ(keys, (std::vector<std::string>{"event.id", "event.code", "event.name", "event.origin", "dci.id", "event.tags", "param.ifName",
                                             "param.2"}));
   EXPECT_EQ(AttributeMap(first.attributes()),
             (std::map<std::string, std::string>{{"event.id", "int:" + std::to_string(major->getId())},
                                                 {"event.code", "int:100731"},
                                                 {"event.name", "SYS_LINK_DOWN"},
                                                 {"event.origin", "SYSTEM"},
                                                 {"dci.id", "int:42"},
                                                 {"event.tags", WideToUTF8(major->getTagsAsList().cstr())},
                                                 {"param.ifName", "eth0"},
                                                 {"param.2", "second"}}));
   // The same event sent by the other rule carries as many attributes; the recipient belongs to
   // the resource, not to the record.
   EXPECT_EQ(request.resource_logs(1).scope_logs(0).log_records(0).attributes_size(), first.attributes_size());
   const otlp_logs::LogRecord &second = request.resource_logs(0).scope_logs(0).log_records(1);
   EXPECT_EQ(second.severity_text(), "WARNING");
   EXPECT_EQ(AttributeMap(second.attributes()).count("dci.id"), 0u);
   EXPECT_EQ(AttributeMap(second.attributes()).count("event.tags"), 0u);
   EXPECT_EQ(request.resource_logs(2).scope_logs(0).log_records(0).severity_text(), "NORMAL");
   // The forwarder, the action rows and the loaded registry outlive the test unless removed here,
   // and AddForwardAction would then insert ids 1 and 2 beside the old rows.
   EXPECT_EQ(DeleteEventForwarder(L"otlp-rules"), static_cast<uint32_t>(RCC_SUCCESS));
   ExecuteSQL(L"DELETE FROM actions");
   EXPECT_TRUE(InitActions());
}

// Severities and bodies as the driver makes them from the event alone.
TEST_F(OtlpForwarderTest, SeveritiesAndBodiesFollowTheEvent)
{
   FakeCollector collector;
   // The batch size equals the number of events below, so they arrive in one request and can be
   // checked by index in the order they were forwarded.
   std::unique_ptr<EventForwarderDriver> driver = MakeDriver(collector, ",\"batchSize\":3");
   std::unique_ptr<Event> withMessage = MakeEvent("SYS_MESSAGE", 4);
   withMessage->setMessage(L"Link down on \u00e9th0");
   driver->forward(withMessage.get(), L"", nullptr);
   // Severity 7 has no name, so the record falls back to number 9 with the text UNKNOWN. The event
   // has no message either, so the record must have no body at all, not an empty one.
   driver->forward(MakeEvent("SYS_ODD", 7).get(), L"", nullptr);
   driver->forward(MakeEvent("SYS_MINOR", 2).get(), L"", nullptr);
   std::vector<LogsRequest> requests = collector.waitForRequests<LogsRequest>(1);
   ASSERT_EQ(RecordCount(requests), 3u);
   const otlp_logs::ScopeLogs &scope = requests[0].resource_logs(0).scope_logs(0);
   EXPECT_EQ(scope.log_records(0).severity_number(), 21);
   EXPECT_EQ(scope.log_records(0).severity_text(), "CRITICAL");
   // The wide character U+00E9 must arrive as its two UTF-8 bytes, C3 A9.
   EXPECT_EQ(scope.log_records(0).body().string_value(), "Link down on \xc3\xa9th0");
   EXPECT_EQ(scope.log_records(1).severity_number(), 9);
   EXPECT_EQ(scope.log_records(1).severity_text(), "UNKNOWN");
   EXPECT_FALSE(scope.log_records(1).has_body());
   EXPECT_EQ(scope.log_records(2).severity_number(), 16);
   EXPECT_EQ(scope.log_records(2).severity_text(), "MINOR");
}

TEST_F(OtlpForwarderTest, EventsFromOpenTelemetryDataAreNeverSent)
{
   FakeCollector collector;
   // With time standing still no interval can pass, so the batch leaves only when two records are
   // buffered. Being declared before the driver, the clock is also destroyed after it.
   HeldClock clock;
   std::unique_ptr<EventForwarderDriver> driver = MakeDriver(collector, ",\"batchSize\":2,\"serviceName\":\"orvane-prod\"");
   // The skipped event still returns true, as nothing went wrong. If it were buffered, it would
   // fill the batch together with SYS_AGENT, and the origins checked below would be different.
   EXPECT_TRUE(driver->forward(MakeEvent("SYS_FROM_OTLP", 4, EventOrigin::OPENTELEMETRY).get(), L"", nullptr));
   EXPECT_TRUE(driver->forward(MakeEvent("SYS_AGENT", 4, EventOrigin::AGENT).get(), L"", nullptr));
   EXPECT_TRUE(driver->forward(MakeEvent("SYS_SNMP", 2, EventOrigin::SNMP).get(), L"", nullptr));
   std::vector<LogsRequest> requests = collector.waitForRequests<LogsRequest>(1);
   ASSERT_EQ(RecordCount(requests), 2u);
   const otlp_logs::ScopeLogs &scope = requests[0].resource_logs(0).scope_logs(0);
   EXPECT_EQ(AttributeMap(scope.log_records(0).attributes()).at("event.origin"), "AGENT");
   EXPECT_EQ(AttributeMap(scope.log_records(1).attributes()).at("event.origin"), "SNMP");
   EXPECT_EQ(AttributeMap(requests[0].resource_logs(0).resource().attributes()).at("service.name"), "orvane-prod");
}

// The clock never moves unless the test moves it: a batch leaves when it
// is full, and the rest when the interval has passed.
TEST_F(OtlpForwarderTest, BatchesLeaveWhenFullOrWhenTheIntervalHasPassed)
{
   FakeCollector collector;
   HeldClock clock;
   // The interval is given as text and must be read as the number 10.
   std::unique_ptr<EventForwarderDriver> driver = MakeDriver(collector, ",\"batchSize\":3,\"flushInterval\":\"10\"");
   Forward(*driver, 3);
   ASSERT_EQ(RecordCount(collector.waitForRequests<LogsRequest>(1)), 3u);

   Forward(*driver, 2);
   // Nine seconds is one short of the interval. The extra wait lets the flush thread see the new
   // time, so that the unchanged request count means it decided not to send, not that it had yet
   // to look.
   clock.advance(9);
   clock.waitForReads();
   EXPECT_EQ(collector.records().size(), 1u);
   // Completes the ten seconds, and the two records now leave although the batch holds room for a
   // third.
   clock.advance(1);
   std::vector<LogsRequest> requests = collector.waitForRequests<LogsRequest>(2);
   ASSERT_EQ(requests.size(), 2u);
   EXPECT_EQ(RecordCount({requests[1]}), 2u);
   EXPECT_TRUE(driver->checkHealth());
}

TEST_F(OtlpForwarderTest, AFullBufferDropsNewEventsWithOneWarning)
{
   FakeCollector collector;
   HeldClock clock;
   // The batch size stays at its default of 100, above the limit of 2, so the buffer cannot empty
   // by filling a batch. Of five events two are kept and three dropped.
   std::unique_ptr<EventForwarderDriver> driver = MakeDriver(collector, ",\"queueSizeLimit\":2,\"flushInterval\":5");
   LogCapture log;
   Forward(*driver, 5);
   EXPECT_EQ(driver->getDroppedCount(), 3u);
   // Dropping at the buffer is not a failed delivery: nothing has been sent yet, so only the
   // dropped count rises.
   EXPECT_EQ(driver->getFailureCount(), 0u);
   EXPECT_EQ(log.count(L"OTLP event forwarder buffer is full (limit=2), new events will be dropped"), 1u) << log.dump();
   clock.advance(5);
   ASSERT_EQ(RecordCount(collector.waitForRequests<LogsRequest>(1)), 2u);
   // The flush made room, so this event is accepted and the dropped count stays at 3. The notice
   // that the buffer is below its limit must be logged once, like the warning before it.
   Forward(*driver, 1);
   EXPECT_EQ(log.count(L"OTLP event forwarder buffer is below limit"), 1u);
   EXPECT_EQ(driver->getDroppedCount(), 3u);
}

TEST_F(OtlpForwarderTest, AFailedDeliveryIsTriedThreeTimesThenCountedAndHealthFollowsTheLastBatch)
{
   FakeCollector collector;
   std::unique_ptr<EventForwarderDriver> driver = MakeDriver(collector, ",\"batchSize\":2");
   // One answer is used for each attempt, so all three tries of the first batch fail, the 400
   // being retried like the 503s. Later requests get the collector's normal answer.
   collector.setScript({503, 400, 503});
   LogCapture log;
   Forward(*driver, 2);
   // The count is of records, not of batches or attempts: one batch of two that failed three times
   // gives 2. The same two records are also counted as dropped.
   ASSERT_TRUE(WaitUntil([&]() { return driver->getFailureCount() == 2; }, 20000));
   EXPECT_EQ(collector.records().size(), 3u);
   EXPECT_EQ(driver->getDroppedCount(), 2u);
   EXPECT_FALSE(driver->checkHealth());
   EXPECT_TRUE(log.contains(L"Failed to deliver OTLP logs batch (2 records dropped, total dropped=2)")) << log.dump();

   Forward(*driver, 2);
   // Three failed attempts and one accepted request make four. The collector may record a request
   // before the driver has handled its answer, so health is polled rather than read once.
   collector.waitForRequests<LogsRequest>(4);
   ASSERT_TRUE(WaitUntil([&]() { return driver->checkHealth(); }, 20000));
   EXPECT_EQ(driver->getFailureCount(), 2u);
}

// Verification on refuses a certificate of an authority the system does
// not trust; the word FALSE in any case turns it off, other words do not.
TEST_F(OtlpForwarderTest, PeerVerificationFollowsTheVerifyPeerSetting)
{
   LocalCertificate certificate;
   struct Case
   {
      const char *setting;
      bool delivered;
   } cases[] = {{",\"verifyPeer\":\"FALSE\"", true}, {",\"verifyPeer\":false", true}, {",\"verifyPeer\":0", true},
                {",\"verifyPeer\":\"no\"", false}, {"", false}};
   for (const Case &c : cases)
   {
      FakeCollector collector(certificate);
      std::unique_ptr<EventForwarderDriver> driver = MakeDriver(collector, (std::string(",\"batchSize\":1") + c.setting).c_str());
      Forward(*driver, 1);
      // Ends on either outcome, a refused delivery counted as dropped or a request recorded, so
      // cases that must fail do not wait out the timeout. The batch size of 1 sends the event at
      // once.
      ASSERT_TRUE(WaitUntil([&]() { return (driver->getDroppedCount() == 1) || !collector.records().empty(); }, 20000)) << c.setting;
      EXPECT_EQ(collector.records().size(), c.delivered ? 1u : 0u) << c.setting;
      EXPECT_EQ(driver->getDroppedCount(), c.delivered ? 0u : 1u) << c.setting;
   }
}

TEST_F(OtlpForwarderTest, ConfigurationValuesAreReadWithTheirDefaults)
{
   // Numbers may come as text with a C-style base, so "0x10" is 16 and "010" is 8, and true counts
   // as 1. Zero, negative, unparsable or wrongly typed values fall back to the defaults, except
   // that a queue limit of 0 is kept as 0.
   struct Case
   {
      const char *json;
      uint32_t batchSize, flushInterval, limit;
      long timeout;
      bool verifyPeer;
   } cases[] = {
       {"{\"endpoint\":\"http://c/v1/logs\"}", 100, 5, 10000, 30, true},
       {"{\"endpoint\":\"http://c/v1/logs\",\"batchSize\":0,\"flushInterval\":0,\"timeout\":-5,\"queueSizeLimit\":0}", 100, 5, 0, 30, true},
       {"{\"endpoint\":\"http://c/v1/logs\",\"batchSize\":\"0x10\",\"flushInterval\":\"010\",\"timeout\":true,\"queueSizeLimit\":\"7\"}", 16, 8, 7, 1,
        true},
       {"{\"endpoint\":\"http://c/v1/logs\",\"batchSize\":[1],\"timeout\":\"abc\",\"verifyPeer\":\"False\"}", 100, 5, 10000, 30, false},
       {"{\"endpoint\":\"http://c/v1/logs\",\"verifyPeer\":{}}", 100, 5, 10000, 30, true},
   };
   for (const Case &c : cases)
   {
      json_t *json = json_loads(c.json, 0, nullptr);
      std::unique_ptr<OtlpForwarderConfig> config = ReadOtlpForwarderConfig(json);
      json_decref(json);
      ASSERT_NE(config, nullptr) << c.json;
      EXPECT_EQ(config->flush.batchSize, c.batchSize) << c.json;
      EXPECT_EQ(config->flush.flushInterval, c.flushInterval) << c.json;
      EXPECT_EQ(config->flush.limit, c.limit) << c.json;
      EXPECT_EQ(config->http.timeout, c.timeout) << c.json;
      EXPECT_EQ(config->http.verifyPeer, c.verifyPeer) << c.json;
   }

   json_t *json = json_loads("{\"endpoint\":\"http://c/v1/logs\",\"authToken\":\"s3cret\",\"headers\":{\"B\":\"2\",\"A\":\"1\"}}", 0, nullptr);
   // The content type and the bearer token come first, then the configured headers in the order
   // written, B before A, not sorted.
   EXPECT_EQ(ReadOtlpForwarderConfig(json)->http.headers,
             (std::vector<std::string>{"Content-Type: application/x-protobuf", "Authorization: Bearer s3cret", "B: 2", "A: 1"}));
   json_decref(json);

   // A missing, an empty and a non-text endpoint are all refused with a null driver. The log
   // capture is made anew for each case, so a message from one cannot satisfy the next.
   for (const char *text : {"{}", "{\"endpoint\":\"\"}", "{\"endpoint\":5}"})
   {
      LogCapture log;
      json = json_loads(text, 0, nullptr);
      EXPECT_EQ(CreateOtlpEventForwarder(json), nullptr) << text;
      json_decref(json);
      EXPECT_TRUE(log.contains(L"OTLP event forwarder driver requires \"endpoint\" in configuration")) << text;
   }
}

// A driver without its thread would take every event and send none.
TEST_F(OtlpForwarderTest, TheFactoryFailsWhenTheFlushThreadCannotStart)
{
   FakeCollector collector;
   json_t *configuration = Configuration(collector.endpoint("/v1/logs"));
   LogCapture log;
   // Only the factory call runs while threads are refused; the collector and the configuration are
   // ready beforehand.
   EventForwarderDriver *driver = WhileThreadsAreRefused([&]() { return CreateOtlpEventForwarder(configuration); });
   EXPECT_EQ(driver, nullptr);
   delete driver;
   EXPECT_TRUE(log.contains(L"Cannot start flush thread of OTLP event forwarder")) << log.dump();
   json_decref(configuration);
}

TEST_F(OtlpForwarderTest, ModuleShutdownSendsWhatIsBufferedAndJoinsTheThread)
{
   FakeCollector collector;
   HeldClock clock;
   // Three events are far below the default batch of 100 and the held clock never reaches the
   // interval, so only the stop below can send them.
   std::unique_ptr<EventForwarderDriver> driver = MakeDriver(collector);
   LogCapture log;
   Forward(*driver, 3, L"last");
   StopOtlpFlushThreads();
   EXPECT_TRUE(log.contains(L"OTLP event forwarder flush thread stopped"));
   std::vector<LogsRequest> requests = collector.waitForRequests<LogsRequest>(1);
   EXPECT_EQ(RecordCount(requests), 3u);
   // Destroying the driver after its thread has been stopped must neither fail nor send the batch
   // a second time.
   driver.reset();
   EXPECT_EQ(collector.records().size(), 1u);
}
