// The node's maintenance operations against real peers: uploads of the data
// collection configuration to the test agent and their back-off against a
// closed port, wake-on-LAN caught by a UDP listener of the test, the agent's
// configuration with its cached copy in the database, references to deleted
// objects, and address and zone changes waiting for a running poll.
#include "closed-port.h"
#include "core-db-environment.h"
#include "log-capture.h"
#include "lookup-tree.h"
#include "magic-packet-receiver.h"
#include "ovcore-nodes-clock.h"
#include <ovcore-nodes-housekeeping.h>
#include "test-agent.h"
#include "wait-until.h"

#include <ovcore-classes-interface.h>
#include <ovcore-classes-subnet.h>
#include <ovcore-classes-zone.h>
#include <ovcore-datacoll-item.h>
#include <ovcore-nodes-agent-config-cache.h>
#include <ovcore-objects-lookup-address.h>
#include <ovcore-objects.h>
#include <ovcore-server.h>
#include <ovcore-kernel-settings.h>

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovsrvndd.h>
#include <ovtypes.h>
#include <ovrcc.h>
#include <ovsrv-agent-errors.h>
#include <ovsrvflags.h>
#include <ovthreadpool.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>

namespace
{
// The time the nodes see. It is at namespace scope so that the lambda given to SetNodesClock can
// read it without a capture; a test moves time by assigning to it, with no sleeping.
time_t s_now = 1000000;

class MaintainedNode : public Node
{
 public:
   using Node::Node;
   uint32_t runtimeFlags() const { return m_runtimeFlags; }
};

// Fixture for nodes that talk to real sockets. It replaces the clock and owns both thread pools,
// so a test decides when time passes and which scheduled work gets to run.
class NodeMaintenanceTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      // Writing to a socket whose peer has closed raises SIGPIPE, which by default ends the
      // process. Tests here stop the agent while a node may still hold a link to it.
      signal(SIGPIPE, SIG_IGN);
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      InitObjects();
      // Set again for each test, because the back-off test moves it forward.
      s_now = 1000000;
      SetNodesClock([] { return s_now; });
      g_mainThreadPool = ThreadPoolCreate(L"MAIN", 1, 2);
      g_pollerThreadPool = ThreadPoolCreate(L"POLLERS", 1, 2);
   }
   // The agent stops first and the pools go before the object store is reset, so no pool job is
   // left to work on nodes that are being cleared. The pool pointers are nulled so that nothing
   // keeps a pool that is gone, and the real clock comes back before the next test.
   void TearDown() override
   {
      agent.stop();
      ThreadPoolDestroy(g_pollerThreadPool);
      g_pollerThreadPool = nullptr;
      ThreadPoolDestroy(g_mainThreadPool);
      g_mainThreadPool = nullptr;
      SetNodesClock(nullptr);
      // Only the zone test sets this flag, but it is cleared here so that it also goes when that
      // test ends early on a failed ASSERT.
      ClearServerFlag(AF_ENABLE_ZONING);
      ResetObjectStore();
   }

   // A node on loopback that already counts as having an agent, so no poll is needed to detect
   // one. The port decides what it meets: the test agent, or a closed port that refuses the
   // connection.
   std::shared_ptr<MaintainedNode> agentNode(const wchar_t *name, uint16_t port)
   {
      auto node = Insert(std::make_shared<MaintainedNode>(name, InetAddress::LOOPBACK, 0));
      node->setCapabilities(NC_IS_NATIVE_AGENT);
      node->setAgentPort(port);
      return node;
   }

   // Scheduled uploads wait on the pool; a new pool drops them, so the
   // test runs the upload itself when it wants it.
   static void dropScheduledUploads()
   {
      ThreadPoolDestroy(g_pollerThreadPool);
      g_pollerThreadPool = ThreadPoolCreate(L"POLLERS", 1, 2);
   }
   // Scheduling raises the pending count and logs the delay, the pool is then replaced so that the
   // job cannot run a second time, and the callback does the upload on the test's own thread.
   // Calling the callback without scheduling first would leave it no pending upload to take off
   // the count.
   static void runUpload(Node &node)
   {
      node.scheduleDataCollectionSyncWithAgent();
      dropScheduledUploads();
      node.dataCollectionSyncCallback();
   }

   // Not started by SetUp: a test first writes its configuration if it needs one, then calls start
   // itself.
   TestAgent agent;
};

// Puts an interface into the store and links it under the node. The zone is taken from the node,
// so the two agree from the start; the mask comes with the address.
std::shared_ptr<Interface> NewInterface(const std::shared_ptr<Node> &node, const wchar_t *name, uint32_t ifIndex, uint32_t ifType,
                                        const InetAddress &address)
{
   InetAddressList addresses;
   addresses.add(address);
   auto iface = Insert(std::make_shared<Interface>(name, name, nullptr, ifIndex, addresses, ifType, node->getZoneUIN()));
   NetObj::linkObjects(node, iface);
   return iface;
}

// The exact log line for one node and one delay, such as "... (closed [12]): data collection sync
// scheduled in 2000 milliseconds". The id in it keeps the counts of two nodes apart.
std::wstring ScheduledIn(const Node &node, uint32_t milliseconds)
{
   return L"Node::scheduleDataCollectionSyncWithAgent(" + std::wstring(node.getName()) + L" [" + std::to_wstring(node.getId()) +
          L"]): data collection sync scheduled in " + std::to_wstring(milliseconds) + L" milliseconds";
}
} // namespace

TEST_F(NodeMaintenanceTest, OneUploadIsPendingPerNodeAndAFailedOneHoldsTheNextBackForThirtySeconds)
{
   // Nothing listens on this port, so an upload fails to connect.
   auto node = agentNode(L"closed", ClosedLoopbackPort());
   auto plain = Insert(std::make_shared<MaintainedNode>(L"no-agent", InetAddress::LOOPBACK, 0));
   LogCapture log;

   // The second call finds the first still pending: it logs that and adds nothing, which is why
   // the count below is 1 and not 2.
   node->scheduleDataCollectionSyncWithAgent();
   node->scheduleDataCollectionSyncWithAgent();
   plain->scheduleDataCollectionSyncWithAgent();
   EXPECT_EQ(log.count(ScheduledIn(*node, 2000)), 1u);
   EXPECT_EQ(log.count(L"(closed [" + std::to_wstring(node->getId()) + L"]): configuration upload already scheduled"), 1u);
   EXPECT_EQ(node->getPendingAgentSyncCount(), 1u);
   EXPECT_EQ(plain->getPendingAgentSyncCount(), 0u) << "a node without an agent is left out";

   dropScheduledUploads();
   // This upload fails at clock 1000000, and the back-off of the cases below is measured from that
   // moment. The pending count drops to 0 although the upload failed, so a failure does not block
   // the next schedule.
   node->dataCollectionSyncCallback();
   EXPECT_EQ(node->getPendingAgentSyncCount(), 0u);

   struct Case
   {
      time_t sinceFailure;
      uint32_t delay;
   };
   // The delay is what is left of the thirty seconds: 30 - 10 = 20 s gives 20000 ms and 30 - 29 =
   // 1 s gives 1000 ms. After 40 s the hold is over and the usual 2000 ms applies.
   const Case cases[] = {{10, 20000}, {29, 1000}, {40, 2000}};
   // The first schedule already logged a delay of 2000 ms. Without clearing, the last case would
   // count that line too and find two.
   log.clear();
   time_t failure = s_now;
   for (const Case &c : cases)
   {
      s_now = failure + c.sinceFailure;
      runUpload(*node);
      EXPECT_EQ(log.count(ScheduledIn(*node, c.delay)), 1u) << c.sinceFailure << " s after the failure";
      // Each upload in the loop fails as well and starts a new hold, so the next case counts from
      // here. The clock runs through 1000010, 1000039 and 1000079.
      failure = s_now;
   }
}

TEST_F(NodeMaintenanceTest, AnUploadConnectsTheAgentOrSendsOnTheKeptLink)
{
   ASSERT_TRUE(agent.start());
   auto node = agentNode(L"agent", agent.port());
   runUpload(*node);
   // Waits for the message because it goes out while the link is being set up. The count of 1
   // below then shows that the upload does not send a second copy on top of it.
   ASSERT_TRUE(agent.waitForReceived(CMD_DATA_COLLECTION_CONFIG, 5000));
   EXPECT_EQ(agent.countReceived(CMD_DATA_COLLECTION_CONFIG), 1u) << "a new link sends it as it connects";
   runUpload(*node);
   // Read without a wait: it counts on the agent having the message by the time runUpload returns.
   EXPECT_EQ(agent.countReceived(CMD_DATA_COLLECTION_CONFIG), 2u) << "the kept link sends it again";
}

TEST_F(NodeMaintenanceTest, TheHousekeeperResendsOnlyToAgentsThatCacheItems)
{
   ASSERT_TRUE(agent.start());
   auto caching = agentNode(L"caching", agent.port());
   auto item = new DCItem(9001, L"Agent.Version", DCI_ORIGIN_AGENT, DCI_DATA_TYPE_STRING, DCI_SCHEDULE_CUSTOM, L"30", DCI_RETENTION_DEFAULT,
                          nullptr, caching);
   // The cache mode sits in the item's flags from bit 12 upwards, so the setting is shifted into
   // place.
   item->setFlags(AGENT_CACHE_ON << 12);
   ASSERT_TRUE(caching->addDCObject(item, false, false));
   auto plain = agentNode(L"plain", agent.port());
   // Both nodes upload once first, so neither has an upload pending that would swallow the
   // housekeeper's request, and neither is held back by a failure.
   runUpload(*caching);
   runUpload(*plain);
   // The precondition of the test: without an item cached on the agent, the housekeeper would have
   // no reason to pick this node.
   ASSERT_TRUE(caching->hasItemsCachedOnAgent());

   // Captured only from here on. The uploads above logged the same 2000 ms lines for both nodes,
   // which would spoil the count of 0 for "plain".
   LogCapture log;
   QueueDataCollectionSyncWithAgents();
   EXPECT_EQ(log.count(ScheduledIn(*caching, 2000)), 1u);
   EXPECT_EQ(log.count(ScheduledIn(*plain, 2000)), 0u);
}

TEST_F(NodeMaintenanceTest, InterfaceStatesFromTheAgentReadTheLinkOnlyForAnInterfaceThatIsUp)
{
   ASSERT_TRUE(agent.start());
   auto node = agentNode(L"agent", agent.port());
   struct Case
   {
      const char *admin; // null: the agent does not know the metric
      const char *link;
      const char *speed;
      InterfaceAdminState adminState;
      InterfaceOperState operState;
      uint64_t speedAfter; // 7 when left as it was
      const wchar_t *lastAsked;
   };
   // The metrics are asked in the order admin status, link, speed, and each answer decides whether
   // the next is asked. Only admin "1" leads to the link, and only link "1" to the speed. Admin
   // "0" still says the interface is down while its admin state stays unknown, and "4" counts like
   // no answer.
   const Case cases[] = {
       {nullptr, "1", "100", IF_ADMIN_STATE_UNKNOWN, IF_OPER_STATE_UNKNOWN, 7, L"Net.Interface.AdminStatus(3)"},
       {"4", "1", "100", IF_ADMIN_STATE_UNKNOWN, IF_OPER_STATE_UNKNOWN, 7, L"Net.Interface.AdminStatus(3)"},
       {"0", "1", "100", IF_ADMIN_STATE_UNKNOWN, IF_OPER_STATE_DOWN, 7, L"Net.Interface.AdminStatus(3)"},
       {"2", "1", "100", IF_ADMIN_STATE_DOWN, IF_OPER_STATE_DOWN, 7, L"Net.Interface.AdminStatus(3)"},
       {"3", "1", "100", IF_ADMIN_STATE_TESTING, IF_OPER_STATE_UNKNOWN, 7, L"Net.Interface.AdminStatus(3)"},
       {"1", nullptr, "100", IF_ADMIN_STATE_UP, IF_OPER_STATE_UNKNOWN, 7, L"Net.Interface.Link(3)"},
       {"1", "0", "100", IF_ADMIN_STATE_UP, IF_OPER_STATE_DOWN, 7, L"Net.Interface.Link(3)"},
       {"1", "1", nullptr, IF_ADMIN_STATE_UP, IF_OPER_STATE_UP, 7, L"Net.Interface.Speed(3)"},
       {"1", "1", "1000000000", IF_ADMIN_STATE_UP, IF_OPER_STATE_UP, 1000000000, L"Net.Interface.Speed(3)"},
   };
   for (const Case &c : cases)
   {
      // A reference to the options of the running agent, so each case changes its answers without
      // a restart.
      auto &options = agent.config().options;
      // Values of the case before are removed first; otherwise a null in the table would still be
      // answered with the old value.
      options.erase("value:Net.Interface.AdminStatus(3)");
      options.erase("value:Net.Interface.Link(3)");
      options.erase("value:Net.Interface.Speed(3)");
      if (c.admin != nullptr)
         options["value:Net.Interface.AdminStatus(3)"] = c.admin;
      if (c.link != nullptr)
         options["value:Net.Interface.Link(3)"] = c.link;
      if (c.speed != nullptr)
         options["value:Net.Interface.Speed(3)"] = c.speed;
      InterfaceAdminState adminState;
      InterfaceOperState operState;
      // 7 is a marker that no case expects from the agent: finding it afterwards means the speed
      // was not written. The two states have no start value, so the call has to set both in every
      // case.
      uint64_t speed = 7;
      node->getInterfaceStateFromAgent(3, &adminState, &operState, &speed);
      std::string what = std::string("admin ") + (c.admin ? c.admin : "-") + ", link " + (c.link ? c.link : "-");
      EXPECT_EQ(adminState, c.adminState) << what;
      EXPECT_EQ(operState, c.operState) << what;
      EXPECT_EQ(speed, c.speedAfter) << what;
      wchar_t asked[64];
      // The last request the agent saw shows where the questions ended. The 3 in brackets is the
      // interface index passed to the call.
      EXPECT_STREQ(agent.lastReceived(CMD_GET_PARAMETER)->getFieldAsString(VID_PARAMETER, asked, 64), c.lastAsked) << what;
   }
}

TEST_F(NodeMaintenanceTest, WakeUpTriesManagedInterfacesFirstAndReportsWhyNoneWoke)
{
   // One receiver for all cases, opened before any node wakes so that the packet cannot be missed.
   MagicPacketReceiver receiver;
   ASSERT_TRUE(receiver.ready());

   struct Face
   {
      const wchar_t *mac; // null: none
      bool unmanaged;
   };
   struct Case
   {
      const char *what;
      std::vector<Face> interfaces;
      uint32_t result;
   };
   // The two failures are told apart: a node with no interface at all, and one whose interface has
   // no MAC address to name in the packet. In the last case the managed interface is tried and
   // passed over, and the unmanaged one wakes the node.
   const Case cases[] = {
       {"no interfaces", {}, RCC_NO_WOL_INTERFACES},
       {"an interface without MAC address", {{nullptr, false}}, RCC_NO_MAC_ADDRESS},
       {"an unmanaged interface wakes when no managed one can", {{nullptr, false}, {L"02:00:5E:00:00:07", true}}, RCC_SUCCESS},
   };
   for (const Case &c : cases)
   {
      auto node = Insert(std::make_shared<MaintainedNode>(L"sleeper", Address(L"10.66.0.7"), 0));
      for (const Face &face : c.interfaces)
      {
         auto iface = NewInterface(node, L"eth", 2, 6, Address(L"10.66.0.7", 32));
         if (face.mac != nullptr)
            iface->setMacAddress(MacAddress::parse(face.mac), false);
         if (face.unmanaged)
            iface->setMgmtStatus(false);
      }
      EXPECT_EQ(node->wakeUp(), c.result) << c.what;
   }
   // Only the last case has a MAC address to send to, so the next packet received is its own.
   std::vector<uint8_t> packet = receiver.next();
   // A magic packet is 6 bytes of 0xFF followed by the MAC address 16 times: 6 + 16 * 6 = 102.
   ASSERT_EQ(packet.size(), 102u);
   // Index 6 + 90 + 5 = 101 is the last byte of the sixteenth repetition, the 07 that ends the
   // address.
   EXPECT_EQ(packet[6 + 15 * 6 + 5], 0x07) << "the magic packet names the unmanaged interface's MAC address";
}

TEST_F(NodeMaintenanceTest, TheAgentConfigurationComesFromTheAgentElseFromTheCache)
{
   // The cached copies live in the database, so rows of an earlier run are removed before the test
   // relies on what is and is not cached.
   ClearTables({L"agent_config_cache"});
   // The process id in the name keeps runs at the same time out of each other's folder.
   std::string folder = "/tmp/ovmaint-" + std::to_string(getpid());
   ASSERT_EQ(system(("mkdir -p " + folder).c_str()), 0);
   // The stream is a temporary that closes at the end of the statement, so the text is on disk
   // before the agent is asked for it.
   std::ofstream(folder + "/agent.conf") << "MasterServers = 10.0.0.1\n";
   agent.config().fileRoot = folder;
   ASSERT_TRUE(agent.start());
   auto node = agentNode(L"agent", agent.port());

   char *content = nullptr;
   // -1 is neither of the values looked for later, so the 0 expected below must have been written
   // by the call.
   int64_t updateTime = -1;
   ASSERT_EQ(node->readAgentConfiguration(AGENT_CONFIG_MAIN, &content, &updateTime), ERR_SUCCESS);
   EXPECT_STREQ(content, "MasterServers = 10.0.0.1\n");
   EXPECT_EQ(updateTime, 0) << "the agent's own copy has no cache time";
   // The text belongs to the caller after a successful read. The variable still holds the old
   // pointer here, and the failing read that follows has to set it to null.
   MemFree(content);

   agent.config().options["configAccess"] = "denied";
   EXPECT_EQ(node->readAgentConfiguration(AGENT_CONFIG_MAIN, &content, &updateTime), ERR_ACCESS_DENIED)
       << "a refusal is the agent's answer, not a reason for the cached copy";
   EXPECT_EQ(content, nullptr);

   // With the agent gone the node falls back on the copy it kept from the first read. The refusal
   // in between neither replaced nor removed it.
   agent.stop();
   ASSERT_EQ(node->readAgentConfiguration(AGENT_CONFIG_MAIN, &content, &updateTime), ERR_SUCCESS);
   EXPECT_STREQ(content, "MasterServers = 10.0.0.1\n") << "the cached copy";
   EXPECT_GT(updateTime, 0);
   MemFree(content);
   // The cache is kept per kind of configuration: having the main one does not help here, and the
   // error is that of the missing link.
   EXPECT_EQ(node->readAgentConfiguration(AGENT_CONFIG_EFFECTIVE, &content, &updateTime), ERR_NOT_CONNECTED)
       << "nothing cached of the effective configuration";
   EXPECT_EQ(content, nullptr);

   // Rows written in clear before the cache encrypted its texts still read.
   ExecuteSQL((L"INSERT INTO agent_config_cache (node_id,config_type,update_time,content_hash,content) VALUES (" +
               std::to_wstring(node->getId()) + L",1,1234,'','Effective = yes')")
                  .c_str());
   ASSERT_EQ(node->readAgentConfiguration(AGENT_CONFIG_EFFECTIVE, &content, &updateTime), ERR_SUCCESS);
   EXPECT_STREQ(content, "Effective = yes");
   EXPECT_EQ(updateTime, 1234);
   MemFree(content);
   system(("rm -rf " + folder).c_str());
}

TEST_F(NodeMaintenanceTest, ADeletedObjectIsForgottenWhereverTheNodeNamesIt)
{
   auto node = Insert(std::make_shared<MaintainedNode>(L"node", Address(L"10.1.1.1"), 0));
   auto gone = Insert(std::make_shared<MaintainedNode>(L"gone", Address(L"10.1.1.2"), 0));
   auto kept = Insert(std::make_shared<MaintainedNode>(L"kept", Address(L"10.1.1.3"), 0));
   // Two kinds of proxy name the node that goes and one names a node that stays, so the test sees
   // both what is cleared and what must be left alone.
   node->setProxy(ProxyKind::SNMP, gone->getId());
   node->setProxy(ProxyKind::VNC, gone->getId());
   node->setProxy(ProxyKind::SSH, kept->getId());
   // A save that begins and ends takes the marks of the set-up off both nodes. What getModified
   // shows later is then the work of onObjectDelete alone.
   node->endSave(node->beginSave());
   kept->endSave(kept->beginSave());
   LogCapture log;
   // The node that does not name the deleted one goes first: it must stay unmarked, or each
   // deletion would cause needless saves of unrelated nodes.
   kept->onObjectDelete(*gone);
   EXPECT_EQ(kept->getModified(), 0u) << "nothing named it";
   node->onObjectDelete(*gone);
   EXPECT_EQ(node->getEffectiveProxy(ProxyKind::SNMP, ProxySelection::PRIMARY), 0u);
   EXPECT_EQ(node->getEffectiveProxy(ProxyKind::VNC), 0u) << "the VNC proxy goes with the others";
   EXPECT_EQ(node->getEffectiveProxy(ProxyKind::SSH), kept->getId());
   EXPECT_EQ(log.count(L"SNMP proxy node gone [" + std::to_wstring(gone->getId()) + L"] deleted"), 1u);
   // The cleared ids have to be marked as changed, or the next save would not know to write them.
   EXPECT_NE(node->getModified() & CHANGE_NODE_PROPERTIES, 0u);

   // The old proxy's agent learns it proxies no more, on the main pool.
   std::wstring told = L"data collection sync needed for gone [" + std::to_wstring(gone->getId()) + L"]";
   // The message comes from a thread of the main pool, so it is waited for. It is expected once,
   // though both the SNMP and the VNC proxy named the same node.
   EXPECT_TRUE(WaitUntil([&] { return log.contains(told); }));
   EXPECT_EQ(log.count(told), 1u);
}

TEST_F(NodeMaintenanceTest, AnAddressChangeWaitsForTheRunningPollAndFollowsOnlyANameOfTheOldAddress)
{
   struct Case
   {
      const char *what;
      const wchar_t *primaryName;
      bool follows;
   };
   const Case cases[] = {
       {"the name is the address", L"10.2.0.5", true},
       {"a DNS name that resolves elsewhere", L"localhost", false},
   };
   for (const Case &c : cases)
   {
      auto node = Insert(std::make_shared<MaintainedNode>(L"10.2.0.5", Address(L"10.2.0.5"), 0));
      node->setPrimaryHostName(c.primaryName);
      // An interface holding the node's address before any poll has found the real ones. It has to
      // move together with the node's primary address.
      auto placeholder = NewInterface(node, L"unknown", 1, 1, Address(L"10.2.0.5", 24));

      // The test takes the poller lock before the thread starts, so the change must wait however
      // the threads are scheduled.
      node->pollerLock();
      std::thread change([&node]() { node->changeIPAddress(Address(L"10.2.0.6")); });
      // Gives the thread time to reach the lock. A change that did not wait would have moved the
      // address by now and fail the next check.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      EXPECT_EQ(node->getPrimaryIpAddress(), Address(L"10.2.0.5")) << c.what << ": moved during the poll";
      node->pollerUnlock();
      // Joined before anything is read, so the change is complete and the thread's reference to
      // the node is no longer in use.
      change.join();

      InetAddress expected = Address(c.follows ? L"10.2.0.6" : L"10.2.0.5");
      EXPECT_EQ(node->getPrimaryIpAddress(), expected) << c.what;
      EXPECT_EQ(placeholder->getIpAddressList().get(0), expected) << c.what;
      EXPECT_STREQ(node->getName(), c.follows ? L"10.2.0.6" : L"10.2.0.5") << c.what;
      // Masked to the two flags a followed change sets together; other runtime flags do not matter
      // here.
      EXPECT_EQ(node->getRuntimeFlags() & (NDF_CONFIGURATION_POLL_FORCED | NDF_RECHECK_CAPABILITIES),
                c.follows ? (NDF_CONFIGURATION_POLL_FORCED | NDF_RECHECK_CAPABILITIES) : 0u)
          << c.what;
      if (c.follows)
         EXPECT_STREQ(node->getPrimaryHostName().cstr(), L"10.2.0.6");
      // The next case creates a node with the same address, so this one is deleted first.
      node->deleteObject();
   }
}

TEST_F(NodeMaintenanceTest, AZoneChangeMovesTheNodeBetweenIndexesAndLeavesItsSubnets)
{
   // With zoning on, the zone number given to FindNodeByIP matters: the same address is found in
   // one zone and not in the other.
   SetServerFlag(AF_ENABLE_ZONING);
   auto from = Insert(std::make_shared<Zone>(7, L"from"));
   auto to = Insert(std::make_shared<Zone>(9, L"to"));
   auto subnet = Insert(std::make_shared<Subnet>(L"net", Address(L"10.3.0.0", 24), 7));
   auto node = Insert(std::make_shared<MaintainedNode>(L"mover", Address(L"10.3.0.5"), 7));
   auto iface = NewInterface(node, L"eth0", 2, 6, Address(L"10.3.0.5", 24));
   NetObj::linkObjects(subnet, node);
   // Proves that the node is in the index of zone 7 to begin with, so the null found there after
   // the move means it was taken out.
   ASSERT_EQ(FindNodeByIP(7, Address(L"10.3.0.5")), node);

   // The order is the same as for an address change: lock, start the thread, look, unlock, join.
   node->pollerLock();
   std::thread change([&node]() { node->changeZone(9); });
   std::this_thread::sleep_for(std::chrono::milliseconds(100));
   EXPECT_EQ(node->getZoneUIN(), 7) << "moved during the poll";
   node->pollerUnlock();
   change.join();

   EXPECT_EQ(node->getZoneUIN(), 9);
   EXPECT_EQ(FindNodeByIP(7, Address(L"10.3.0.5")), nullptr);
   EXPECT_EQ(FindNodeByIP(9, Address(L"10.3.0.5")), node);
   // The subnet belongs to zone 7, so the link to it must not survive the move. The interface
   // stays with the node and takes over the new zone.
   EXPECT_EQ(node->getParentsCount(OBJECT_SUBNET), 0);
   EXPECT_EQ(iface->getZoneUIN(), 9);
   EXPECT_EQ(node->getRuntimeFlags() & NDF_RECHECK_CAPABILITIES, NDF_RECHECK_CAPABILITIES);
}
