// A traffic observer's status poll through the test connector (TRAFFICA):
// each connection test result gives the connection state, the observer's
// status and the event of the change; its metrics come from its own
// counters or the connector; its credentials are stored encrypted, kept
// when a password comes back empty and shown without passwords.
#include "business-service-fixture.h"
#include "classes-test-fixture.h"
#include "store-restart.h"

#include <ovcore-business-observationpoint.h>
#include <ovcore-business-traffic-connector.h>
#include <ovcore-business-trafficobserver.h>
#include <ovcore-business.h>
#include <ovcore-events-codes.h>

#include <jansson.h>

#include <algorithm>
#include <map>
#include <ovjson.h>
#include <ovrcc.h>

namespace
{
// Gives each test an observer named flows that uses the TRAFFICA connector and holds the password
// secret. The two function pointers come from the loaded module and steer what its connector
// answers, so a test sets a result, polls and reads the observer.
class TrafficObserverTest : public BusinessServiceTest
{
 protected:
   void SetUp() override
   {
      BusinessServiceTest::SetUp();
      // SetUp runs for each test, but the module and the registry last for the whole process, so
      // the statics let the loading and the registration happen once.
      static const OVMODULE *loaded = nullptr;
      const OVMODULE &module = LoadTestModule(loaded, L"" TRAFFIC_MODULE_A, L"TRAFFICA");
      static bool registered = false;
      if (!registered)
      {
         InitTrafficConnectors();
         registered = true;
      }
      setConnection = TestModuleFunction<void (*)(TrafficConnectorStatus, const char *)>(module, "TrafficTestSetConnection");
      setMetric = TestModuleFunction<void (*)(uint32_t, const wchar_t *)>(module, "TrafficTestSetMetric");
      json_t *definition = json_pack("{s:s, s:{s:s}}", "connectorName", "TRAFFICA", "credentials", "password", "secret");
      observer = Insert(std::make_shared<TrafficObserver>(L"flows", definition));
      json_decref(definition);
   }
   // The values set in the module outlive the test, so they are put back here; otherwise the next
   // test could start with a failing connection or with a metric that is expected to be
   // unsupported.
   void TearDown() override
   {
      setConnection(TC_SUCCESS, "Analyser");
      setMetric(2, L"");
      BusinessServiceTest::TearDown();
   }
   // The poll runs to its end inside this call, so a test can check state and events straight
   // after it. Its messages go to the fixture's log.
   void poll()
   {
      observer->doForcedStatusPoll(RegisterPoller(PollType::STATUS, observer), &log, 1);
   }

   void (*setConnection)(TrafficConnectorStatus, const char *) = nullptr;
   void (*setMetric)(uint32_t, const wchar_t *) = nullptr;
   std::shared_ptr<TrafficObserver> observer;
};
} // namespace

TEST_F(TrafficObserverTest, ConnectionTestsSetTheStateStatusAndEvents)
{
   struct Step
   {
      TrafficConnectorStatus result;
      int16_t state;
      int status;
      std::vector<uint32_t> events;
   };
   // Each step starts from the state the one before it left, so the order is part of the test. An
   // event goes with a change of state: 1 to 3 and 3 to 2 each post unreachable, the second
   // failure at 2 posts nothing, and 2 to 1 posts recovered. The unlisted result 9 is treated like
   // an unavailable connector, state 2.
   const Step steps[] = {
       {TC_SUCCESS, 1, STATUS_NORMAL, {}},
       {TC_AUTH_ERROR, 3, STATUS_MAJOR, {SYS_TRAFFIC_OBSERVER_UNREACHABLE}},
       {TC_API_ERROR, 2, STATUS_MAJOR, {SYS_TRAFFIC_OBSERVER_UNREACHABLE}},
       {TC_UNAVAILABLE, 2, STATUS_MAJOR, {}},
       {TC_SUCCESS, 1, STATUS_NORMAL, {SYS_TRAFFIC_OBSERVER_RECOVERED}},
       {9, 2, STATUS_MAJOR, {SYS_TRAFFIC_OBSERVER_UNREACHABLE}},
   };
   // Drops the events posted while the fixture was set up, so the first step sees its own.
   newEvents();
   for (const Step &step : steps)
   {
      setConnection(step.result, "Flow Analyser");
      poll();
      EXPECT_EQ(observer->getConnectionState(), step.state) << step.result;
      EXPECT_EQ(observer->getStatus(), step.status) << step.result;
      EXPECT_EQ(newEvents(), step.events) << step.result;
   }
   EXPECT_EQ(observer->getProduct(), "Flow Analyser");
   EXPECT_EQ(observer->getCapabilities(), 0x40u);
   std::wstring lines = log.take();
   // The literal is split after the 7F because a hex escape takes in every hex digit that follows,
   // and the e would become part of it.
   EXPECT_NE(lines.find(L"\x7F" L"e   Analyzer API is not reachable (Unknown error)\r\n"), std::wstring::npos);
   EXPECT_NE(lines.find(L"   Analyzer API is reachable (Flow Analyser 2.1 community)\r\n"), std::wstring::npos);

   std::vector<PostedEvent> all = events.events();
   // Three steps post this event; the first match is the one from TC_AUTH_ERROR, which is why the
   // reason expected below is an authentication failure.
   const PostedEvent &rejected = *std::find_if(all.begin(), all.end(), [](const PostedEvent &e) { return e.code == SYS_TRAFFIC_OBSERVER_UNREACHABLE; });
   ASSERT_EQ(rejected.parameterValues.size(), 3u);
   EXPECT_STREQ(rejected.parameterValues[0].cstr(), L"TRAFFICA");
   EXPECT_STREQ(rejected.parameterValues[1].cstr(), L"authentication failure");
   EXPECT_STREQ(rejected.parameterValues[2].cstr(), L"Authentication error");
}

TEST_F(TrafficObserverTest, AMissingConnectorTestsNothing)
{
   json_t *definition = json_pack("{s:s}", "connectorName", "GONE");
   auto orphan = Insert(std::make_shared<TrafficObserver>(L"orphan", definition));
   json_decref(definition);
   orphan->doForcedStatusPoll(RegisterPoller(PollType::STATUS, orphan), &log, 1);
   EXPECT_EQ(orphan->getConnectionState(), 0);
   EXPECT_NE(log.take().find(L"\x7F" L"w   Traffic connector \"GONE\" not found\r\n"), std::wstring::npos);
   wchar_t value[64];
   EXPECT_EQ(orphan->getMetricFromConnector(L"Flows", value, 64), DCE_NOT_SUPPORTED);
}

// Names are matched without regard to case. A counter of the observer is answered by the observer
// itself, an unknown name below Sync.HostAliases is not supported, and Flows gets whatever the
// connector reports.
TEST_F(TrafficObserverTest, MetricsComeFromTheCountersOrTheConnector)
{
   wchar_t value[64];
   EXPECT_EQ(observer->getMetricFromConnector(L"sync.hostaliases.ERRORS", value, 64), DCE_SUCCESS);
   EXPECT_STREQ(value, L"0");
   EXPECT_EQ(observer->getMetricFromConnector(L"Sync.HostAliases.Other", value, 64), DCE_NOT_SUPPORTED);
   EXPECT_EQ(observer->getMetricFromConnector(L"Flows", value, 64), DCE_NOT_SUPPORTED);
   setMetric(0, L"1234");
   EXPECT_EQ(observer->getMetricFromConnector(L"Flows", value, 64), DCE_SUCCESS);
   EXPECT_STREQ(value, L"1234");
}

TEST_F(TrafficObserverTest, CredentialsAreStoredEncryptedAndShownWithoutPasswords)
{
   TrafficConnectorInterface *connector = FindTrafficConnector(L"TRAFFICA");
   ASSERT_NE(connector, nullptr);
   // The update has a new url and an empty password. The merge goes by the connector's field list,
   // so the connector has to be passed in.
   observer->setCredentials(R"({"url":"https://analyser","password":""})", connector);
   json_t *kept = observer->copyConnectorConfiguration();
   EXPECT_STREQ(json_string_value(json_object_get(kept, "password")), "secret") << "an empty password keeps the stored one";
   json_decref(kept);

   json_t *shown = observer->toJson(0);
   EXPECT_EQ(json_document_text(json_object_get(shown, "credentials")), R"({"url":"https://analyser"})");
   EXPECT_EQ(json_object_get(shown, "connectorLoaded"), json_true());
   json_decref(shown);
   OVCPMessage msg;
   observer->fillMessage(&msg, 0, true);
   char *text = msg.getFieldAsUtf8String(VID_CONNECTOR_CREDENTIALS);
   EXPECT_STREQ(text, R"({"url":"https://analyser"})");
   MemFree(text);

   std::wstring row = L"SELECT credentials FROM traffic_observers WHERE id=" + std::to_wstring(observer->getId());
   SaveEverything();
   std::wstring stored = QueryValue(row.c_str());
   // A search from the end limited to position 0 tests for a prefix: it gives 0 when the text
   // starts with it and npos otherwise.
   EXPECT_EQ(stored.rfind(L"ovenc1:", 0), 0u);
   EXPECT_EQ(stored.find(L"secret"), std::wstring::npos);

   // Writes a plain value past the object, as if it had been stored without encryption. The id is
   // kept and the test's own reference dropped before the restart, so the object found afterwards
   // comes from the database.
   ExecuteSQL((L"UPDATE traffic_observers SET credentials='{\"password\":\"legacy\"}' WHERE id=" + std::to_wstring(observer->getId())).c_str());
   uint32_t observerId = observer->getId();
   observer.reset();
   ASSERT_TRUE(RestartObjectStore());
   auto loaded = std::dynamic_pointer_cast<TrafficObserver>(FindObjectById(observerId));
   ASSERT_NE(loaded, nullptr);
   EXPECT_EQ(loaded->getConnectorName(), String(L"TRAFFICA"));
   json_t *legacy = loaded->copyConnectorConfiguration();
   EXPECT_STREQ(json_string_value(json_object_get(legacy, "password")), "legacy") << "a plain stored value is read as it is";
   json_decref(legacy);
   SaveEverything();
   EXPECT_EQ(QueryValue(row.c_str()).rfind(L"ovenc1:", 0), 0u) << "and encrypted at the next save";
}

// The connector's field list tells which keys are passwords. Without it nothing can be filtered,
// so the form has an explicit null in place of the credentials.
TEST_F(TrafficObserverTest, AnObserverWhoseConnectorIsNotLoadedShowsNoCredentials)
{
   json_t *definition = json_pack("{s:s, s:{s:s}}", "connectorName", "GONE", "credentials", "password", "secret");
   auto orphan = Insert(std::make_shared<TrafficObserver>(L"orphan", definition));
   json_decref(definition);
   json_t *shown = orphan->toJson(0);
   EXPECT_EQ(json_object_get(shown, "connectorLoaded"), json_false());
   EXPECT_TRUE(json_is_null(json_object_get(shown, "credentials")));
   json_decref(shown);
}

TEST_F(TrafficObserverTest, DiscoveryKeepsPointsAndRetiresMissingOnesByPolicy)
{
   auto setPoints = TestModuleFunction<void (*)(const char *)>(*g_moduleList.get(0), "TrafficTestSetPoints");
   struct Case
   {
      int16_t policy;
      const char *expected; // per point a, b, c: "-" deleted, else its state
   };
   // a was last discovered 31 days ago, b 29 days ago, c never.
   const Case cases[] = {{1, "-22"}, {0, "222"}, {2, "---"}, {5, "111"}};
   time_t now = time(nullptr);
   for (const Case &c : cases)
   {
      json_t *definition = json_pack("{s:s, s:i, s:i}", "connectorName", "TRAFFICA", "removalPolicy", c.policy, "gracePeriod", 30);
      auto o = Insert(std::make_shared<TrafficObserver>(L"flows", definition));
      json_decref(definition);
      setPoints("a/port A/1,b/port B/1,c/port C/1");
      o->doForcedConfigurationPoll(RegisterPoller(PollType::CONFIGURATION, o), &log, 1);
      std::unique_ptr<SharedObjectArray<NetObj>> points(o->getChildren(OBJECT_OBSERVATIONPOINT));
      ASSERT_EQ(points->size(), 3) << c.policy;
      const time_t lastSeen[] = {now - 31 * 86400, now - 29 * 86400, 0};
      std::map<std::string, std::shared_ptr<ObservationPoint>> byId;
      for (int i = 0; i < 3; i++)
      {
         auto point = std::static_pointer_cast<ObservationPoint>(points->getShared(i));
         ObservationPointDetails details;
         details.externalId = point->getExternalId();
         details.state = 1;
         // The ids are single letters from a on, so the letter picks its time. This replaces the
         // time set by the first poll, which would be too recent to expire.
         details.lastDiscoveryTime = lastSeen[details.externalId[0] - 'a'];
         point->setDetails(details);
         byId[details.externalId] = point;
      }

      // A failing connector must not look like one that reports no points: the poll ends before
      // any point is retired.
      setPoints("FAIL");
      o->doForcedConfigurationPoll(RegisterPoller(PollType::CONFIGURATION, o), &log, 1);
      EXPECT_EQ(o->getLastDiscoveryStatus(), 2);
      EXPECT_EQ(std::unique_ptr<SharedObjectArray<NetObj>>(o->getChildren(OBJECT_OBSERVATIONPOINT))->size(), 3) << "a failed discovery changes nothing";

      // This poll succeeds but reports none of the points, so all three go through the removal
      // policy.
      setPoints("");
      o->doForcedConfigurationPoll(RegisterPoller(PollType::CONFIGURATION, o), &log, 1);
      EXPECT_EQ(o->getLastDiscoveryStatus(), 0);
      std::string states;
      for (const char *id : {"a", "b", "c"})
      {
         const auto &point = byId[id];
         states += point->isDeleted() ? '-' : static_cast<char>('0' + point->getPointState());
         if (!point->isDeleted() && (point->getPointState() == 2))
            EXPECT_EQ(point->getProviderState(), "missing");
      }
      EXPECT_EQ(states, c.expected) << "policy " << c.policy;
      o->deleteObject();
      EXPECT_TRUE(std::all_of(byId.begin(), byId.end(), [](const auto &entry) { return entry.second->isDeleted(); }))
          << "the observer's points go with it";
   }
}

TEST_F(TrafficObserverTest, TheSyncConfigurationTurnsHostAliasesOnWithAtLeastAMinute)
{
   struct Case
   {
      const char *config;
      bool enabled;
      uint32_t interval;
   };
   // An interval below 60 seconds is raised to 60, as with 10, while 61 stays. A string of digits
   // counts as a number, and TRUE in capitals turns the sync on, but yes does not. Where the sync
   // is off the interval reads 3600.
   const Case cases[] = {
       {R"({"hostAliases":{"enabled":"TRUE","interval":10}})", true, 60},
       {R"({"hostAliases":{"enabled":1,"interval":"120"}})", true, 120},
       {R"({"hostAliases":{"enabled":true,"interval":61}})", true, 61},
       {R"({"hostAliases":{"enabled":"yes"}})", false, 3600},
       {R"({"hostAliases":{"enabled":true,"interval":false}})", true, 60},
       {"not json", false, 3600},
       {"", false, 3600},
   };
   for (const Case &c : cases)
   {
      json_t *change = json_pack("{s:s}", "syncConfig", c.config);
      ASSERT_EQ(observer->modifyFromJSON(change, nullptr), static_cast<uint32_t>(RCC_SUCCESS)) << c.config;
      json_decref(change);
      uint32_t interval = 0;
      EXPECT_EQ(observer->isHostAliasSyncEnabled(&interval), c.enabled) << c.config;
      EXPECT_EQ(interval, c.interval) << c.config;
   }
}

TEST_F(TrafficObserverTest, AJsonChangeStopsAtTheFirstKeyOfTheWrongType)
{
   // The wrong type in removalPolicy ends the change, so the valid gracePeriod of 10 is not taken
   // and 30 remains, while zoneUIN has already been set.
   json_t *change = json_pack("{s:i, s:s, s:i}", "zoneUIN", 7, "removalPolicy", "two", "gracePeriod", 10);
   EXPECT_EQ(observer->modifyFromJSON(change, nullptr), static_cast<uint32_t>(RCC_INVALID_ARGUMENT));
   json_decref(change);
   EXPECT_EQ(observer->getZoneUIN(), 7) << "applied before the bad key";
   EXPECT_EQ(observer->getGracePeriod(), 30u);
   EXPECT_EQ(observer->getRemovalPolicy(), 0);
   change = json_pack("{s:{s:s, s:s}}", "credentials", "url", "https://new", "password", "");
   EXPECT_EQ(observer->modifyFromJSON(change, nullptr), static_cast<uint32_t>(RCC_SUCCESS));
   json_decref(change);
   json_t *kept = observer->copyConnectorConfiguration();
   EXPECT_STREQ(json_string_value(json_object_get(kept, "password")), "secret");
   EXPECT_STREQ(json_string_value(json_object_get(kept, "url")), "https://new");
   json_decref(kept);
}
