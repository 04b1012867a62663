// Network services checked by the test agent, which connects to the
// service's port for real: the test sshd's port is a live service, a port
// nothing listens on a dead one. The required-poll counting, the checking
// node's choice, the events across maintenance, the client's changes and
// the row saved and loaded again, on SQLite and on the PostgreSQL test
// server.
#include "closed-port.h"
#include "core-db-environment.h"
#include "log-capture.h"
#include "lookup-tree.h"
#include "network-namespace.h"
#include "persist-test-object.h"
#include "sshd-peer.h"
#include "store-restart.h"
#include "status-poll-fixture.h"
#include "test-agent.h"

#include <ovcore-classes-subnet.h>
#include <ovcore-events-builder.h>
#include <ovcore-nodes-networkservice.h>
#include <ovcore-objects-lookup.h>
#include <ovcore-objects.h>
#include <ovcore-kernel-settings.h>

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovqueue.h>
#include <ovrcc.h>
#include <ovsrvflags.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
// Each service hangs below the host and is checked through the checker, a node that points at the
// running test agent. Tests steer the outcome by the port they give the service.
class NetworkServiceTest : public StatusPollTestBase
{
 protected:
   void SetUp() override
   {
      StatusPollTestBase::SetUp();
      // Set before the agent starts, so that it answers service checks by connecting to the port.
      agent.config().options["service.connect"] = "1";
      // The agent has to be running before its port is read for the checker below.
      ASSERT_TRUE(agent.start());
      checker = Insert(std::make_shared<TestNode>(L"checker", InetAddress::LOOPBACK, 0));
      // Without this capability the checker would count as a poller without an agent, and every
      // check through it would end as unknown.
      checker->setCapabilities(NC_IS_NATIVE_AGENT);
      checker->setAgentPort(agent.port());
      host = Insert(std::make_shared<Node>(L"host", InetAddress::LOOPBACK, 0));
   }
   void TearDown() override
   {
      agent.stop();
      StatusPollTestBase::TearDown();
   }

   // A pollerNode of 0 leaves the check to the poller handed to statusPoll(). The first three
   // numbers are service type, protocol and port, as the saved row shows in the load test.
   std::shared_ptr<NetworkService> newService(uint16_t port, uint32_t pollerNode = 0)
   {
      auto service = Insert(std::make_shared<NetworkService>(1, 6, port, nullptr, nullptr, host, pollerNode));
      service->setName(L"ssh");
      NetObj::linkObjects(host, service);
      return service;
   }

   // Changes one field the way a client does. The poller's id is sent with 32 bits and other
   // fields with 16, so a value above 65535 would be cut.
   static uint32_t modify(NetworkService &service, uint32_t fieldId, uint32_t value)
   {
      OVCPMessage msg;
      if (fieldId == VID_POLLER_NODE_ID)
         msg.setField(fieldId, value);
      else
         msg.setField(fieldId, static_cast<uint16_t>(value));
      return service.modifyFromMessage(msg, nullptr);
   }

   // One status poll with the checker as the host's poller; its events.
   std::vector<SystemEvent> poll(NetworkService &service, uint16_t port)
   {
      // The port is changed on the existing service, so its status and its count of pending polls
      // carry over from one poll to the next. That is what lets a test go from live to dead and
      // back.
      EXPECT_EQ(modify(service, VID_IP_PORT, port), static_cast<uint32_t>(RCC_SUCCESS));
      service.statusPoll(nullptr, 0, checker, &events);
      // Taking the events here leaves the queue empty, so each call returns those of its own poll.
      return TakeSystemEvents(&events);
   }

   // Tests that use this port call REQUIRE_SSHD_PEER() first.
   uint16_t livePort() const { return SshdPeer::get().port(); }

   TestAgent agent;
   std::shared_ptr<TestNode> checker;
   std::shared_ptr<Node> host;
   // Receives the events of polls. What is announced on leaving maintenance goes to g_eventQueue
   // instead, so the two can be checked apart.
   ObjectQueue<Event> events;
};
} // namespace

TEST_F(NetworkServiceTest, AStatusChangesAfterTheRequiredPollsOfOnePendingStatus)
{
   REQUIRE_SSHD_PEER();
   uint16_t dead = ClosedLoopbackPort();
   struct Case
   {
      const char *what;
      // With 3 required, two dead polls leave the service normal and the live one drops their
      // count. The next three dead polls then reach 3, and the status turns critical on the sixth
      // poll. Were the count kept, it would have turned on the fourth.
      uint32_t requiredPolls;
      std::vector<bool> polls; // after one live poll that makes the service normal
      std::vector<int> statuses;
   };
   const Case cases[] = {
       {"three required: a return to the current status starts the count again",
        3,
        {false, false, true, false, false, false},
        {STATUS_NORMAL, STATUS_NORMAL, STATUS_NORMAL, STATUS_NORMAL, STATUS_NORMAL, STATUS_CRITICAL}},
       {"none required: the server's one", 0, {false, true}, {STATUS_CRITICAL, STATUS_NORMAL}},
   };
   for (const Case &c : cases)
   {
      auto service = newService(livePort());
      // This poll comes before the required count is set, so one live check is enough to make the
      // service normal, the status that both rows start from.
      poll(*service, livePort());
      ASSERT_EQ(service->getStatus(), STATUS_NORMAL) << c.what;
      service->setRequiredPolls(c.requiredPolls);
      std::vector<uint32_t> codes;
      for (size_t i = 0; i < c.polls.size(); i++)
      {
         for (const SystemEvent &event : poll(*service, c.polls[i] ? livePort() : dead))
         {
            codes.push_back(event.code);
            // The events are sent in the name of the host; the service appears only as a
            // parameter.
            EXPECT_EQ(event.sourceId, host->getId()) << c.what;
            EXPECT_EQ(event.parameters.at(L"serviceName"), L"ssh") << c.what;
         }
         EXPECT_EQ(service->getStatus(), c.statuses[i]) << c.what << ", poll " << i;
      }
      // The expected events follow from the table: one for each change of status and none for a
      // poll that leaves it alone. The first row gives a single down event, the second a down and
      // then an up.
      std::vector<uint32_t> expected;
      int previous = STATUS_NORMAL;
      for (int status : c.statuses)
      {
         if (status != previous)
            expected.push_back(status == STATUS_NORMAL ? SYS_SERVICE_UP : SYS_SERVICE_DOWN);
         previous = status;
      }
      EXPECT_EQ(codes, expected) << c.what;
   }
}

TEST_F(NetworkServiceTest, WhoChecksAndWhatAFailedCheckMeans)
{
   uint16_t dead = ClosedLoopbackPort();
   // Same address as the checker, but without the agent capability, so the difference in result
   // comes from the missing agent.
   auto agentless = Insert(std::make_shared<TestNode>(L"agentless", InetAddress::LOOPBACK, 0));
   struct Case
   {
      const char *what;
      std::shared_ptr<TestNode> poller; // the host's poller
      uint32_t pathProblem;
      int status;
   };
   // A dead port is reported as critical only if the checking node could be expected to reach it.
   // If the path is in doubt, or nobody can check, the result is unknown and not a failure of the
   // service.
   const Case cases[] = {
       {"a dead service", checker, 0, STATUS_CRITICAL},
       {"a dead service behind a network path problem", checker, DCSF_NETWORK_PATH_PROBLEM, STATUS_UNKNOWN},
       {"a poller without an agent", agentless, 0, STATUS_UNKNOWN},
       {"no poller at all", nullptr, 0, STATUS_UNKNOWN},
   };
   for (const Case &c : cases)
   {
      // The row with the path problem is the last to poll through the checker, so its flag has no
      // later row to affect.
      checker->setStateBits(c.pathProblem);
      // A new service for each row, so no status or pending count is left from the row before.
      auto service = newService(dead);
      service->statusPoll(nullptr, 0, c.poller, &events);
      EXPECT_EQ(service->getStatus(), c.status) << c.what;
      TakeSystemEvents(&events);
   }
}

TEST_F(NetworkServiceTest, AnUnusableServiceAddressAsksForTheHostsAddress)
{
   // This host's end of a veth pair of the test's own: a usable address
   // whose port the checking agent finds closed at once.
   NetworkNamespace own("ovnsvc", PeerNetwork());
   if (!own.unavailable().empty())
      GTEST_SKIP() << own.unavailable();
   InetAddress local = own.hostEnd();
   // The address differs from the loopback address tried in the first row, so a replaced address
   // can be told from one passed through.
   auto remote = Insert(std::make_shared<Node>(L"remote", Address(L"127.0.0.2"), 0));
   // Built by hand because newService() would put it below the fixture's host, whose address is
   // 127.0.0.1.
   auto service = Insert(std::make_shared<NetworkService>(1, 6, ClosedLoopbackPort(), nullptr, nullptr, remote, 0));
   NetObj::linkObjects(remote, service);
   struct Case
   {
      InetAddress address;
      InetAddress asked;
   };
   // A loopback, a link-local and an unspecified address are each replaced by the node's own. The
   // last row is the counter-check: a usable address reaches the agent unchanged. The result of
   // the check does not matter here, only the address asked for.
   const Case cases[] = {{Address(L"127.0.0.1"), Address(L"127.0.0.2")},
                         {Address(L"169.254.1.1"), Address(L"127.0.0.2")},
                         {Address(L"0.0.0.0"), Address(L"127.0.0.2")},
                         {local, local}};
   for (const Case &c : cases)
   {
      service->setIpAddress(c.address);
      service->statusPoll(nullptr, 0, checker, &events);
      auto sent = agent.lastReceived(CMD_CHECK_NETWORK_SERVICE);
      // Asserted because the message is read right after.
      ASSERT_NE(sent, nullptr);
      EXPECT_EQ(sent->getFieldAsInetAddress(VID_IP_ADDRESS), c.asked) << c.address.toString().cstr();
   }
   TakeSystemEvents(&events);
}

TEST_F(NetworkServiceTest, ADeletedPollerNodeGivesTheCheckBackToTheHostsPoller)
{
   REQUIRE_SSHD_PEER();
   auto own = Insert(std::make_shared<TestNode>(L"own-poller", InetAddress::LOOPBACK, 0));
   auto service = newService(livePort(), own->getId());
   service->statusPoll(nullptr, 0, checker, &events);
   // The checker is passed in and could reach the port, yet the service's own poller takes
   // precedence. It is not skipped for lack of an agent.
   EXPECT_EQ(service->getStatus(), STATUS_UNKNOWN) << "its own poller has no agent";

   LogCapture log;
   // The notice is delivered by a direct call, so the test needs no real deletion of the node.
   service->onObjectDelete(*own);
   EXPECT_EQ(service->getPollerNodeId(), 0u);
   // The log is counted to show that the release of the poller is reported exactly once, with its
   // name.
   EXPECT_EQ(log.count(L"NetworkService::onObjectDelete(ssh [" + std::to_wstring(service->getId()) + L"]): poller node own-poller"), 1u);
   service->statusPoll(nullptr, 0, checker, &events);
   EXPECT_EQ(service->getStatus(), STATUS_NORMAL) << "checked by the host's poller";
   TakeSystemEvents(&events);
}

TEST_F(NetworkServiceTest, LeavingMaintenanceAnnouncesOnlyAChangeThatHadItsPolls)
{
   REQUIRE_SSHD_PEER();
   uint16_t dead = ClosedLoopbackPort();
   struct Case
   {
      const char *what;
      uint32_t requiredPolls;
      std::vector<bool> pollsInMaintenance;
      std::vector<uint32_t> codes;
   };
   // In the second row two dead polls make the service critical, then the live poll opens a new
   // count, one of two. While that count is open nothing is announced, although the status differs
   // from the saved one. In the third row the status equals the saved one.
   const Case cases[] = {
       {"a change with its polls", 1, {false}, {SYS_SERVICE_DOWN}},
       {"a change, then a first poll back", 2, {false, false, true}, {}},
       {"no change", 1, {true}, {}},
   };
   for (const Case &c : cases)
   {
      auto service = newService(livePort());
      poll(*service, livePort());
      service->setRequiredPolls(c.requiredPolls);
      // Saved after the live poll, so normal is the status that the later one is compared with.
      service->saveStateBeforeMaintenance();
      // The events of these polls are returned and dropped; only those made on leaving maintenance
      // count.
      for (bool live : c.pollsInMaintenance)
         poll(*service, live ? livePort() : dead);
      // Empties the global queue of whatever the setup and the polls left there, so the codes
      // below come from the next call alone.
      TakeSystemEvents(&g_eventQueue);
      service->generateEventsAfterMaintenace();
      std::vector<uint32_t> codes;
      for (const SystemEvent &event : TakeSystemEvents(&g_eventQueue))
         codes.push_back(event.code);
      EXPECT_EQ(codes, c.codes) << c.what;
   }
}

TEST_F(NetworkServiceTest, TheHostsMaintenanceCarriesTheServicesStatusThrough)
{
   REQUIRE_SSHD_PEER();
   auto service = newService(livePort());
   poll(*service, livePort());
   // One poll is enough for a change, so the single dead poll during maintenance already counts in
   // full.
   service->setRequiredPolls(1);
   host->enterMaintenanceMode(0, nullptr);
   poll(*service, ClosedLoopbackPort());
   TakeSystemEvents(&g_eventQueue);
   host->leaveMaintenanceMode(0);
   std::vector<uint32_t> codes;
   for (const SystemEvent &event : TakeSystemEvents(&g_eventQueue))
      codes.push_back(event.code);
   // The code is searched for rather than the list compared, since the host may announce events of
   // its own when it leaves maintenance.
   EXPECT_NE(std::find(codes.begin(), codes.end(), SYS_SERVICE_DOWN), codes.end());
}

TEST_F(NetworkServiceTest, APollerNodeMustBeANodeOrTheChangeIsRefusedWhole)
{
   auto subnet = Insert(std::make_shared<Subnet>(L"net", Address(L"10.9.0.0", 24), 0));
   auto service = newService(22);
   struct Case
   {
      uint32_t pollerNode;
      uint32_t result;
   };
   // The rows share one service, so the refused ones come first: they must find poller 0 and port
   // 22 untouched. The subnet is an existing object of the wrong class, and 999999 is no object at
   // all; the two give different codes.
   const Case cases[] = {{subnet->getId(), RCC_INCOMPATIBLE_OPERATION}, {999999, RCC_INVALID_OBJECT_ID}, {checker->getId(), RCC_SUCCESS}};
   for (const Case &c : cases)
   {
      // Both fields travel in one message. A refused poller must also keep the valid port 2222
      // from being applied.
      OVCPMessage msg;
      msg.setField(VID_POLLER_NODE_ID, c.pollerNode);
      msg.setField(VID_IP_PORT, static_cast<uint16_t>(2222));
      EXPECT_EQ(service->modifyFromMessage(msg, nullptr), c.result) << c.pollerNode;
      bool applied = (c.result == RCC_SUCCESS);
      EXPECT_EQ(service->getPollerNodeId(), applied ? c.pollerNode : 0u) << c.pollerNode;
      json_t *json = service->toJson(0);
      EXPECT_EQ(json_integer_value(json_object_get(json, "port")), applied ? 2222 : 22) << c.pollerNode;
      json_decref(json);
   }
}

TEST_F(NetworkServiceTest, AServiceIsLoadedBackBelowItsHostAndALoadWithoutItsNodesFails)
{
   // Type, protocol and port all differ, so values swapped between columns would show after
   // loading. The request is set and the response left null, to cover both kinds of text.
   auto service = Insert(std::make_shared<NetworkService>(6, 17, 8443, L"GET /", nullptr, host, checker->getId()));
   service->setName(L"web");
   NetObj::linkObjects(host, service);
   service->setIpAddress(Address(L"10.4.0.9"));
   service->setRequiredPolls(4);
   // The ids are copied out because the pointers are released before the restart.
   uint32_t serviceId = service->getId();
   uint32_t hostId = host->getId();
   uint32_t checkerId = checker->getId();
   SaveEverything();
   // The test gives up its references, so that what is found afterwards comes from the database
   // and not from objects still held here.
   service.reset();
   host.reset();
   checker.reset();
   ASSERT_TRUE(RestartObjectStore());

   auto loaded = std::static_pointer_cast<NetworkService>(FindObjectById(serviceId, OBJECT_NETWORKSERVICE));
   ASSERT_NE(loaded, nullptr);
   ASSERT_NE(loaded->getHostNode(), nullptr);
   EXPECT_EQ(loaded->getHostNode()->getId(), hostId);
   // Exactly one child: loading has to restore the link to the host, and must not add it twice.
   EXPECT_EQ(loaded->getHostNode()->getChildrenCount(OBJECT_NETWORKSERVICE), 1);
   json_t *json = loaded->toJson(0);
   EXPECT_STREQ(json_string_value(json_object_get(json, "name")), "web");
   EXPECT_EQ(json_integer_value(json_object_get(json, "serviceType")), 6);
   EXPECT_EQ(json_integer_value(json_object_get(json, "protocol")), 17);
   EXPECT_EQ(json_integer_value(json_object_get(json, "port")), 8443);
   EXPECT_EQ(json_integer_value(json_object_get(json, "pollerNode")), checkerId);
   EXPECT_EQ(json_integer_value(json_object_get(json, "requiredPollCount")), 4);
   EXPECT_STREQ(json_string_value(json_object_get(json, "request")), "GET /");
   // A response that was never set comes back as null, not as an empty text.
   EXPECT_TRUE(json_is_null(json_object_get(json, "response")));
   json_decref(json);

   struct Case
   {
      const wchar_t *update;
      const wchar_t *logged;
   };
   // The updates add up: when the second row is loaded the poller's id is still 999999, and the
   // missing host must be reported all the same. Neither update has a WHERE clause, so they change
   // every row of the table.
   const Case cases[] = {{L"UPDATE network_services SET poller_node_id=999999", L"use non-existent poller node [999999]"},
                         {L"UPDATE network_services SET node_id=999998", L"linked to non-existent node [999998]"}};
   for (const Case &c : cases)
   {
      ExecuteSQL(c.update);
      LogCapture log;
      // A bare object is loaded straight from the row and never enters the store. The service
      // loaded earlier stays as it was and is deleted at the end.
      auto broken = std::make_shared<NetworkService>();
      StatementCache slots;
      PooledConnection hdb;
      EXPECT_FALSE(broken->loadFromDatabase(hdb, serviceId, slots.slots)) << c.update;
      EXPECT_EQ(log.count(c.logged), 1u) << log.dump();
   }
   // The deletion goes by the service's id, so it removes the row even though its node and poller
   // now point nowhere.
   ASSERT_TRUE(DeleteInTransaction(*loaded));
   EXPECT_EQ(CountRows(L"network_services", L"id", serviceId), 0);
}
