// Observation points through the test connector (TRAFFICA): the hosts a
// point sees matched to nodes and kept as host records, "Host." metrics of
// a node read through the connector, records forgotten when the point
// leaves scope or ages out, and points and records brought back by a
// restart of the object store.
#include "business-service-fixture.h"
#include "classes-test-fixture.h"
#include "log-capture.h"
#include "store-restart.h"
#include "wait-until.h"

#include <ovcore-business-observation-hosts.h>
#include <ovcore-business-observationpoint.h>
#include <ovcore-business-traffic-connector.h>
#include <ovcore-business-trafficobserver.h>
#include <ovcore-events-codes.h>
#include <ovcore-business.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-nodes-node.h>
#include <ovcore-script-env-server.h>
#include <ovcore-script-objects.h>

#include <jansson.h>
#include <ovrcc.h>
#include <ovsl-library.h>
#include <ovsrvflags.h>
#include <ovtable.h>

#include <atomic>
#include <memory>
#include <thread>

namespace
{
// Each test gets an observer named flows on the connector TRAFFICA, one observation point below it
// that is in scope, and two nodes, web and other. A test sets the hosts the connector reports with
// setHosts and then calls discover() to have them matched.
class ObservationPointTest : public BusinessServiceTest
{
 protected:
   void SetUp() override
   {
      BusinessServiceTest::SetUp();
      ClearTables({L"observation_point_hosts", L"observation_points", L"traffic_observers"});
      // Loading from the emptied table clears the host records the server still holds from an
      // earlier test.
      LoadObservationPointHosts();
      // Both statics live as long as the test program: the module is loaded and the connectors are
      // registered once, while the observer, nodes and point are made anew for each test.
      static const OVMODULE *loaded = nullptr;
      const OVMODULE &module = LoadTestModule(loaded, L"" TRAFFIC_MODULE_A, L"TRAFFICA");
      static bool registered = false;
      if (!registered)
      {
         InitTrafficConnectors();
         registered = true;
      }
      setHosts = TestModuleFunction<void (*)(const char *)>(module, "TrafficTestSetHosts");
      // One point in the form id/name/state: external id p1, name span, state 1. Later tests look
      // for these values.
      TestModuleFunction<void (*)(const char *)>(module, "TrafficTestSetPoints")("p1/span/1");
      json_t *definition = json_pack("{s:s}", "connectorName", "TRAFFICA");
      observer = Insert(std::make_shared<TrafficObserver>(L"flows", definition));
      json_decref(definition);
      web = Insert(std::make_shared<Node>(L"web", Address(L"10.0.0.5"), 0));
      other = Insert(std::make_shared<Node>(L"other", Address(L"10.0.0.6"), 0));
      // The configuration poll creates the point object from the connector's list, so the point
      // can be looked up only after it.
      discover();
      std::unique_ptr<SharedObjectArray<NetObj>> points(observer->getChildren(OBJECT_OBSERVATIONPOINT));
      ASSERT_EQ(points->size(), 1);
      point = std::static_pointer_cast<ObservationPoint>(points->getShared(0));
      // Hosts are matched only for points in scope, so without this the tests would see no records
      // at all.
      json_t *scope = json_pack("{s:b}", "inScope", true);
      ASSERT_EQ(point->modifyFromJSON(scope, nullptr), static_cast<uint32_t>(RCC_SUCCESS));
      json_decref(scope);
   }
   void TearDown() override
   {
      // The module stays loaded between tests, so its host list is emptied for the next one.
      setHosts("");
      BusinessServiceTest::TearDown();
   }
   void discover()
   {
      observer->doForcedConfigurationPoll(RegisterPoller(PollType::CONFIGURATION, observer), &log, 1);
   }
   std::vector<ObservationPointHostRecord> records() const { return GetObservationPointMatchedHosts(point->getId()); }
   // Counts rows in the database, so that a test can check the stored copy as well as what
   // records() returns.
   std::wstring storedRows() const
   {
      return QueryValue((L"SELECT count(*) FROM observation_point_hosts WHERE point_id=" + std::to_wstring(point->getId())).c_str());
   }
   // Builds a metric name such as Host.Bytes.In(17:aa:bb) for point 17: the point's id, a colon,
   // then the host key, which may contain colons itself.
   std::wstring hostItem(const wchar_t *metric, const char *hostKey) const
   {
      return std::wstring(metric) + L"(" + std::to_wstring(point->getId()) + L":" + String(hostKey).cstr() + L")";
   }

   void (*setHosts)(const char *) = nullptr;
   std::shared_ptr<TrafficObserver> observer;
   std::shared_ptr<Node> web, other;
   std::shared_ptr<ObservationPoint> point;
};
} // namespace

TEST_F(ObservationPointTest, OnlyHostsOfOneMachineThatMatchANodeGetARecord)
{
   // Each entry is key|address|flags. Only aa:bb has the plain address of a node. ll and v6ll are
   // link-local, lo is loopback and mc is multicast, none of which names one machine. bc has the
   // address of the node other, so only its flags can keep it out. stranger matches no node.
   setHosts("aa:bb|10.0.0.5|0;ll|169.254.1.1|0;lo|127.0.0.1|0;mc|239.1.1.1|0;bc|10.0.0.6|4;v6ll|fe80::1|0;stranger|10.9.9.9|0");
   discover();
   std::vector<ObservationPointHostRecord> kept = records();
   ASSERT_EQ(kept.size(), 1u);
   EXPECT_STREQ(kept[0].hostKey, "aa:bb");
   EXPECT_EQ(kept[0].nodeId, web->getId());
   EXPECT_EQ(storedRows(), L"1") << "a new host that matches no node is not kept";
   EXPECT_TRUE(IsNodeObserved(web->getId()));
   IntegerArray<uint32_t> ids;
   GetObservationPointIdsForNode(web->getId(), &ids);
   ASSERT_EQ(ids.size(), 1);
   EXPECT_EQ(ids.get(0), point->getId());

   std::shared_ptr<Table> seen;
   ASSERT_EQ(GetNodeObservationPointsTable(web.get(), &seen), DCE_SUCCESS);
   ASSERT_EQ(seen->getNumRows(), 1);
   // The first column has the same point:host form that the argument of a Host. metric takes.
   EXPECT_STREQ(seen->getAsString(0, 0), (std::to_wstring(point->getId()) + L":aa:bb").c_str());
   EXPECT_STREQ(seen->getAsString(0, 1), L"flows");

   time_t firstSeen = kept[0].firstSeen;
   // The same key now comes with an address no node has. The record is updated in place: the node
   // id goes to 0 and the first-seen time stays, while the node itself is no longer observed.
   setHosts("aa:bb|10.0.0.77|0");
   discover();
   ObservationPointHostRecord moved;
   ASSERT_TRUE(GetObservationPointHost(point->getId(), "aa:bb", &moved)) << "a host that loses its node keeps its record";
   EXPECT_EQ(moved.nodeId, 0u);
   EXPECT_EQ(moved.firstSeen, firstSeen);
   EXPECT_FALSE(IsNodeObserved(web->getId()));
}

TEST_F(ObservationPointTest, HostMetricsOfANodeComeFromTheConnectorForItsOwnHostsOnly)
{
   setHosts("aa:bb|10.0.0.5|0");
   discover();
   wchar_t value[256];
   ASSERT_EQ(GetObservationPointHostMetric(web.get(), hostItem(L"Host.Bytes.In", "aa:bb").c_str(), value, 256), DCE_SUCCESS);
   // The test connector answers with the arguments it was given, so the value shows how the name
   // was taken apart.
   EXPECT_STREQ(value, L"p1|aa:bb|Bytes.In") << "the whole key after the first colon, the name without \"Host.\"";
   struct Case
   {
      Node *node;
      std::wstring name;
   };
   // In order: a host matched to another node, a key that is only the beginning of a real one, no
   // argument, a point id of 0, and an empty key. None of them may reach the connector's answer.
   const Case refused[] = {
       {other.get(), hostItem(L"Host.Bytes.In", "aa:bb")},
       {web.get(), hostItem(L"Host.Bytes.In", "aa")},
       {web.get(), L"Host.Bytes.In"},
       {web.get(), L"Host.Bytes.In(0:aa:bb)"},
       {web.get(), L"Host.Bytes.In(" + std::to_wstring(point->getId()) + L":)"},
   };
   for (const Case &c : refused)
      EXPECT_EQ(GetObservationPointHostMetric(c.node, c.name.c_str(), value, 256), DCE_NOT_SUPPORTED) << c.name;
   EXPECT_EQ(point->getMetricFromConnector(L"Packets", value, 256), DCE_SUCCESS);
   EXPECT_STREQ(value, L"p1|Packets");
}

TEST_F(ObservationPointTest, LeavingScopeOrAgeingOutForgetsTheRecords)
{
   setHosts("aa:bb|10.0.0.5|0");
   discover();
   ASSERT_EQ(records().size(), 1u);
   json_t *scope = json_pack("{s:b}", "inScope", false);
   // Leaving scope removes the records from memory and from the table at once, with no poll in
   // between.
   ASSERT_EQ(point->modifyFromJSON(scope, nullptr), static_cast<uint32_t>(RCC_SUCCESS));
   json_decref(scope);
   EXPECT_TRUE(records().empty());
   EXPECT_EQ(storedRows(), L"0");
   discover();
   EXPECT_TRUE(records().empty()) << "a point out of scope is not matched";

   scope = json_pack("{s:b}", "inScope", true);
   ASSERT_EQ(point->modifyFromJSON(scope, nullptr), static_cast<uint32_t>(RCC_SUCCESS));
   json_decref(scope);
   discover();
   ASSERT_EQ(records().size(), 1u);
   // The current time is passed in as a parameter, so a date 30 days ahead ages the record without
   // any waiting. Against a retention of 7 days it is too old.
   time_t later = time(nullptr) + 30 * 86400;
   ConfigWriteInt(L"TrafficObserver.HostRetentionTime", 0, true);
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   AgeOutObservationPointHosts(hdb, later);
   EXPECT_EQ(records().size(), 1u) << "retention 0 keeps records for ever";
   ConfigWriteInt(L"TrafficObserver.HostRetentionTime", 7, true);
   AgeOutObservationPointHosts(hdb, later);
   DBConnectionPoolReleaseConnection(hdb);
   EXPECT_TRUE(records().empty());
   EXPECT_EQ(storedRows(), L"0");
}

TEST_F(ObservationPointTest, PointsAndHostRecordsComeBackAfterARestart)
{
   setHosts("aa:bb|10.0.0.5|0");
   discover();
   uint32_t pointId = point->getId(), observerId = observer->getId(), webId = web->getId();
   SaveEverything();
   // The test lets go of its objects before the restart; afterwards they are looked up by the ids
   // saved above.
   point.reset();
   observer.reset();
   web.reset();
   other.reset();
   ASSERT_TRUE(RestartObjectStore());
   // Host records are loaded by a call of their own, after the objects they refer to.
   LoadObservationPointHosts();
   auto loaded = std::dynamic_pointer_cast<ObservationPoint>(FindObjectById(pointId));
   ASSERT_NE(loaded, nullptr);
   EXPECT_EQ(loaded->getExternalId(), "p1");
   EXPECT_TRUE(loaded->isInScope());
   EXPECT_EQ(loaded->getPointState(), 1);
   ASSERT_NE(loaded->getOwner(), nullptr);
   EXPECT_EQ(loaded->getOwner()->getId(), observerId);
   ObservationPointHostRecord record;
   ASSERT_TRUE(GetObservationPointHost(pointId, "aa:bb", &record));
   EXPECT_EQ(record.nodeId, webId);
   EXPECT_EQ(record.ipAddress, Address(L"10.0.0.5"));

   loaded->deleteObject();
   EXPECT_FALSE(GetObservationPointHost(pointId, "aa:bb", &record)) << "a deleted point takes its records with it";
}

TEST_F(ObservationPointTest, TheConfigSyncTaskPushesTheNamesOfMatchedNodesAsHostAliases)
{
   // Returns the aliases pushed since the last call, "(none)" if there were none, and sets the
   // status the connector gives to the next push.
   auto takeAliases = TestModuleFunction<const char *(*)(TrafficConnectorStatus)>(*g_moduleList.get(0), "TrafficTestTakeAliases");
   setHosts("aa:bb|10.0.0.5|0;stranger|10.9.9.9|0");
   discover();
   // The third argument names the observer. With its id the sync runs for that observer at once;
   // with 0, as at the end of this test, it is the recurring run.
   auto task = [this] { return std::make_shared<ScheduledTaskParameters>(L"Traffic.ConfigSync", 0, observer->getId(), nullptr, nullptr, nullptr); };
   takeAliases(TC_SUCCESS);
   TrafficConfigSyncTask(task());
   EXPECT_STREQ(takeAliases(TC_SUCCESS), "(none)") << "sync is off without a sync configuration";

   json_t *change = json_pack("{s:{s:{s:b}}}", "syncConfig", "hostAliases", "enabled", true);
   ASSERT_EQ(observer->modifyFromJSON(change, nullptr), static_cast<uint32_t>(RCC_SUCCESS));
   json_decref(change);
   TrafficConfigSyncTask(task());
   // Only the host matched to a node has a name to push, so stranger is missing. The same call
   // makes the next push fail with TC_API_ERROR.
   EXPECT_STREQ(takeAliases(TC_API_ERROR), "aa:bb=web");
   wchar_t value[64];
   ASSERT_EQ(observer->getMetricFromConnector(L"Sync.HostAliases.RecordsSynced", value, 64), DCE_SUCCESS);
   EXPECT_STREQ(value, L"1");

   // Drops earlier events, so that the list below holds only what the failing sync posts.
   newEvents();
   TrafficConfigSyncTask(task());
   EXPECT_EQ(newEvents(), std::vector<uint32_t>{SYS_TRAFFIC_SYNC_FAILED});
   ASSERT_EQ(observer->getMetricFromConnector(L"Sync.HostAliases.Errors", value, 64), DCE_SUCCESS);
   EXPECT_STREQ(value, L"1");
   takeAliases(TC_SUCCESS);
   TrafficConfigSyncTask(std::make_shared<ScheduledTaskParameters>(L"Traffic.ConfigSync", 0, 0, nullptr, nullptr, nullptr));
   EXPECT_STREQ(takeAliases(TC_SUCCESS), "(none)") << "the recurring run waits for the interval";
}

TEST_F(ObservationPointTest, APointsStatusFollowsItsState)
{
   const std::pair<int16_t, int> cases[] = {{1, STATUS_NORMAL}, {2, STATUS_MINOR}, {0, STATUS_UNKNOWN}};
   for (const auto &c : cases)
   {
      // updateState stores the connector's view of the point; the status poll after it turns that
      // into the object's status.
      point->updateState(c.first, "up");
      point->doForcedStatusPoll(RegisterPoller(PollType::STATUS, point), &log, 1);
      EXPECT_EQ(point->getStatus(), c.second) << c.first;
   }
   EXPECT_NE(log.take().find(L"Finished status poll of observation point span\r\n"), std::wstring::npos);
}

// A deletion from inside the point's own status poll (a hook script) waits
// for no poll but the others: it used to wait for the very poll it ran in.
TEST_F(ObservationPointTest, AStatusPollHookDeletesItsOwnPoint)
{
   SetServerFlag(AF_ENABLE_OVSL_CONTAINER_FUNCTIONS);
   OVSL_ServerEnv env;
   // Installed under the name the status poll looks up for its hook. The flag set above allows the
   // script to change objects, here to delete the point being polled.
   GetServerScriptLibrary()->addScript(
       new OVSL_LibraryScript(900, uuid::generate(), L"Hook::StatusPoll", MemCopyStringW(L"DeleteObject($object);"), &env));
   LogCapture capture(7);
   // Shared with the thread by value, like the point: if the poll never ends, the thread is
   // detached and may outlive this function's locals.
   auto finished = std::make_shared<std::atomic<bool>>(false);
   std::shared_ptr<ObservationPoint> polled = point;
   PollerInfo *poller = RegisterPoller(PollType::STATUS, polled);
   // The poll gets a thread of its own, so that one that hangs becomes a failed test and does not
   // block the whole run.
   std::thread poll(
       [polled, poller, finished, this]
       {
          polled->doForcedStatusPoll(poller, &log, 1);
          *finished = true;
       });
   bool ended = WaitUntil([&finished] { return finished->load(); });
   // The script and the flag are server-wide, so they are taken back before the assertion, which
   // could leave the test early.
   GetServerScriptLibrary()->deleteScript(L"Hook::StatusPoll");
   ClearServerFlag(AF_ENABLE_OVSL_CONTAINER_FUNCTIONS);
   // Joining a poll that hangs would block for ever, and destroying a thread that is neither
   // joined nor detached ends the program.
   if (ended)
      poll.join();
   else
      poll.detach();
   ASSERT_TRUE(ended) << "the poll waits for itself";
   EXPECT_TRUE(point->isDeleted()) << capture.dump();
}
