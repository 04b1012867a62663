// The built ntopng.ovm loaded as the server loads it, and a traffic
// observer on it polled by the core against the stand-in analyser: the
// status poll learns the backend, the configuration poll makes the
// observation points, in scope where ntopng captures the traffic itself,
// and a point's counters and active hosts come through
// the core's readers.
#include "core-db-environment.h"
#include "lookup-tree.h"
#include "module-loading.h"
#include "python-peer.h"

#include <ovcore-business-observation-hosts.h>
#include <ovcore-business-observationpoint.h>
#include <ovcore-business-traffic-connector.h>
#include <ovcore-business-trafficobserver.h>
#include <ovcore-business.h>
#include <ovcore-events-templates.h>
#include <ovcore-objects-poller-info.h>
#include <ovcore-objects.h>
#include <ovrcc.h>
#include <ovsrvflags.h>
#include <ovtable.h>
#include <ovunicode-string.h>

#include <gtest/gtest.h>
#include <jansson.h>

#include <algorithm>
#include <cctype>
#include <memory>

// Takes one traffic observer through its life in the core, from module loading to deletion. The
// steps build on each other: connectors are registered after the module is loaded, the status poll
// connects, the configuration poll creates the points, and metrics and hosts are then read through
// one of them. The last part changes a point's scope by hand and polls again to see whether the
// change survives.
TEST(NtopngObserver, PollsOfTheCoreReachTheAnalyserThroughTheLoadedModule)
{
   SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
   ASSERT_TRUE(LoadEventTemplates());
   LoadBuiltModule(NTOPNG_MODULE, "NTOPNG");
   InitTrafficConnectors();
   ASSERT_NE(FindTrafficConnector(L"NTOPNG"), nullptr);

   PythonPeer peer(NTOPNG_PEER_SCRIPT, {"observer-token"});
   ASSERT_TRUE(peer.started());
   InitObjects();
   std::string url = "http://127.0.0.1:" + std::to_string(peer.number("port"));
   json_t *definition =
       json_pack("{s:s, s:{s:s, s:s, s:s}}", "connectorName", "NTOPNG", "credentials", "url", url.c_str(), "token", "observer-token", "pageSize", "2");
   auto observer = Insert(std::make_shared<TrafficObserver>(L"edge analyser", definition));
   json_decref(definition);

   PollLines session;
   observer->doForcedStatusPoll(RegisterPoller(PollType::STATUS, observer), &session, 1);
   EXPECT_EQ(observer->getConnectionState(), 1) << session.text();
   EXPECT_EQ(observer->getProduct(), "ntopng Community");
   EXPECT_EQ(observer->getVersion(), "6.2.240101");
   EXPECT_EQ(observer->getCapabilities(), 0xDFu);

   observer->doForcedConfigurationPoll(RegisterPoller(PollType::CONFIGURATION, observer), &session, 1);
   std::unique_ptr<SharedObjectArray<NetObj>> points(observer->getChildren(OBJECT_OBSERVATIONPOINT));
   ASSERT_EQ(points->size(), 3) << session.text();
   std::shared_ptr<ObservationPoint> eth0;
   for (int i = 0; i < points->size(); i++)
   {
      auto point = std::static_pointer_cast<ObservationPoint>(points->getShared(i));
      // The point is picked by its external id, so the test does not depend on the order of the
      // children.
      if (point->getExternalId() == "0")
         eth0 = point;
   }
   // Per point in id order: its type's first letter, upper case when in scope.
   auto scopeText = [&points]()
   {
      // Sorting by id makes the text independent of the order in which getChildren gave the
      // points, so it can be compared with a literal. The scope is read from the objects at each
      // call, so the lambda can be used again after a later poll.
      std::vector<std::pair<std::string, char>> byId;
      for (int i = 0; i < points->size(); i++)
      {
         auto point = std::static_pointer_cast<ObservationPoint>(points->getShared(i));
         char letter = point->getPointType()[0];
         byId.emplace_back(point->getExternalId(), point->isInScope() ? static_cast<char>(toupper(letter)) : letter);
      }
      std::sort(byId.begin(), byId.end());
      std::string text;
      for (const auto &entry : byId)
         text += entry.second;
      return text;
   };
   EXPECT_EQ(scopeText(), "PPz") << "packet and pcap interfaces are in scope, the zmq one is not";
   ASSERT_NE(eth0, nullptr);
   EXPECT_EQ(eth0->getPointType(), "packet");
   EXPECT_EQ(eth0->getLocalNetworks(), "10.0.0.0/24,fd00::/64");

   wchar_t value[64];
   ASSERT_EQ(eth0->getMetricFromConnector(L"BytesIn", value, 64), DCE_SUCCESS);
   EXPECT_STREQ(value, L"2000");
   std::shared_ptr<Table> hosts;
   ASSERT_EQ(GetObservationPointActiveHosts(*eth0, 0, &hosts), 0u);
   ASSERT_NE(hosts, nullptr);
   EXPECT_EQ(hosts->getNumRows(), 3);

   // The prefix stops before currentPage, so both pages match it: one with two hosts and one with
   // the third. It also shows that the page size from the credentials reached the request.
   std::vector<std::string> paths = peer.paths();
   EXPECT_EQ(std::count_if(paths.begin(), paths.end(),
                           [](const std::string &path) { return path.rfind("/lua/rest/v2/get/host/active.lua?ifid=0&perPage=2&", 0) == 0; }),
             2) << "three hosts in pages of two";

   // An operator's choice outlasts the next discovery.
   json_t *scope = json_pack("{s:b}", "inScope", false);
   ASSERT_EQ(eth0->modifyFromJSON(scope, nullptr), static_cast<uint32_t>(RCC_SUCCESS));
   json_decref(scope);
   observer->doForcedConfigurationPoll(RegisterPoller(PollType::CONFIGURATION, observer), &session, 1);
   // Id 0 sorts first, so the small p is eth0. The first discovery had put this packet interface
   // in scope; a capital here would mean that the second one had overwritten the manual change.
   EXPECT_EQ(scopeText(), "pPz");
   observer->deleteObject();
   ResetObjectStore();
}
