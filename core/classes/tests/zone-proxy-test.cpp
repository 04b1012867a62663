// A zone's proxies: which one serves an object (one table of selections),
// what a change of proxy counts and whom it tells, availability from the
// node's state, load from the proxy agent's metrics (the test agent on
// 127.0.0.1), the health check that moves nodes off overloaded proxies, and
// the zone's part of an agent's configuration.
#include "capturing-console.h"
#include "log-capture.h"
#include "lookup-tree.h"
#include "test-agent.h"

#include <ovcore-classes-zone.h>
#include <ovcore-datacoll-item.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-insert.h>
#include <ovcore-server.h>

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovsrv-agent-connection.h>
#include <ovsrv-agent-errors.h>
#include <ovsrvflags.h>
#include <ovthreadpool.h>

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

namespace
{
// The load metrics of a proxy agent, answered from the agent's options
// ("load:" and the metric name); a metric without an option is unknown.
uint32_t LoadMetric(TestAgentSession &session, const std::wstring &name, std::wstring *value)
{
   // The name arrives with its arguments, so the option key holds them too: the collector load is
   // looked up as "load:Agent.ThreadPool.LoadAverage15(DATACOLL)". Narrowing each wide character
   // to a char is enough for ASCII metric names.
   std::string option = session.config().option("load:" + std::string(name.begin(), name.end()));
   // An option set to an empty text cannot be told from one that is absent; both make the agent
   // answer that it does not know the metric.
   if (option.empty())
      return ERR_UNKNOWN_METRIC;
   *value = std::wstring(option.begin(), option.end());
   return ERR_SUCCESS;
}

// A registration takes a pair of handlers, for single values and for lists. The load metrics have
// no list form, so a list request gets an unknown metric.
uint32_t NoLoadList(TestAgentSession &, const std::wstring &, StringList *)
{
   return ERR_UNKNOWN_METRIC;
}

// Static objects are constructed before main runs, so the three families exist before a test
// starts an agent. Each is registered under its bare name, without arguments.
TestAgentMetricFamilyRegistration s_cpuLoad(L"System.CPU.LoadAvg15", {LoadMetric, NoLoadList});
TestAgentMetricFamilyRegistration s_collectorLoad(L"Agent.ThreadPool.LoadAverage15", {LoadMetric, NoLoadList});
TestAgentMetricFamilyRegistration s_queueSize(L"Agent.DataCollectorQueueSize", {LoadMetric, NoLoadList});

// A node whose state, status and flags the test sets, as its polls would.
class TestNode : public Node
{
 public:
   using Node::Node;
   // Replaces the whole word instead of adding bits, as the two setters below do with their
   // values, so nothing set for an earlier case survives into the next.
   void setStateBits(uint32_t bits) { m_state = bits; }
   void setStatusValue(int status) { m_status = status; }
   void setFlagBits(uint32_t bits) { m_flags = bits; }
};

// A zone whose proxy records the test reads and sets, and whose load
// migration it runs alone.
class TestZone : public Zone
{
 public:
   using Zone::Zone;
   // Finds the record by a walk through a snapshot of the zone's list and returns null when the
   // node is no proxy. The zone works with the same record, so what a test writes to its fields
   // changes the next selection.
   std::shared_ptr<ZoneProxy> proxy(uint32_t nodeId) const
   {
      for (const std::shared_ptr<ZoneProxy> &record : proxySnapshot())
      {
         if (record->nodeId == nodeId)
            return record;
      }
      return nullptr;
   }
   using Zone::migrateProxyLoad;
};

// The expected log texts below spell this number out, as in "plant [5]" and "uin=5", and must be
// changed along with it.
constexpr int32_t ZONE_UIN = 5;
// Stands for an empty proxy slot in an object and is also what the zone returns when it finds no
// proxy.
constexpr uint32_t NO_PROXY = 0;

// Gives each test a zone with five nodes that could be proxies and one device to be served. The
// nodes are not proxies until a test adds them, and tests name them by index, which record() and
// idOf() turn into zone records and object ids.
class ZoneProxyTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      // Writing to a socket whose peer has closed it raises SIGPIPE, which by default ends the
      // process. Ignored, it becomes a write error, so a stopped test agent cannot end the whole
      // run.
      signal(SIGPIPE, SIG_IGN);
      SetServerFlag(AF_ENABLE_ZONING);
      // The pools must exist before the objects, since calls on the zone and its nodes may queue
      // work on them.
      g_mainThreadPool = ThreadPoolCreate(L"MAIN", 1, 2);
      g_pollerThreadPool = ThreadPoolCreate(L"POLLERS", 1, 2);
      zone = Insert(std::make_shared<TestZone>(ZONE_UIN, L"plant"));
      // Tests count on ids rising with the index: a tie between proxies 0 and 1 goes to proxy 0 as
      // the lower id.
      for (int i = 0; i < 5; i++)
      {
         std::wstring name = L"proxy-" + std::to_wstring(i);
         std::wstring address = L"10.5.0." + std::to_wstring(i + 1);
         proxies.push_back(Insert(std::make_shared<TestNode>(name.c_str(), Address(address.c_str()), ZONE_UIN)));
      }
      device = Insert(std::make_shared<TestNode>(L"device", Address(L"10.5.1.1"), ZONE_UIN));
   }
   void TearDown() override
   {
      // The pools go first: destroying one waits for its queued tasks, which may still use the
      // zone and nodes. Then the fixture's own references are dropped and the store is emptied.
      ThreadPoolDestroy(g_pollerThreadPool);
      g_pollerThreadPool = nullptr;
      ThreadPoolDestroy(g_mainThreadPool);
      g_mainThreadPool = nullptr;
      proxies.clear();
      device.reset();
      zone.reset();
      ResetObjectStore();
   }

   // The first count nodes become the zone's proxies, available.
   void useProxies(int count)
   {
      // The count may be five at most, the number of nodes made in SetUp.
      for (int i = 0; i < count; i++)
      {
         zone->addProxy(*proxies[i]);
         // Set by hand, because the nodes have no agent here from which a status update could
         // derive it.
         record(i)->isAvailable = true;
      }
   }
   // Null, and so not to be dereferenced, for a node that has not been added as a proxy.
   std::shared_ptr<ZoneProxy> record(int index) const { return zone->proxy(proxies[index]->getId()); }
   // A negative index means no proxy and gives 0, so the case table can write -1 both for an empty
   // slot and for an expected refusal.
   uint32_t idOf(int index) const { return (index < 0) ? NO_PROXY : proxies[index]->getId(); }
   // Requests for an upload to the proxy's agent, whether scheduled or
   // dropped as already pending; only proxies with an agent take them.
   void giveProxiesAgents()
   {
      for (const std::shared_ptr<TestNode> &proxy : proxies)
         proxy->setCapabilities(NC_IS_NATIVE_AGENT);
   }
   size_t syncRequests(const LogCapture &log, int index) const
   {
      // The id is closed by its brackets, so the text for proxy 1 cannot also match a proxy whose
      // id merely starts with the same digits.
      std::wstring prefix = L"Node::scheduleDataCollectionSyncWithAgent(" + std::wstring(proxies[index]->getName()) + L" [" +
                            std::to_wstring(idOf(index)) + L"])";
      return log.count(prefix);
   }

   std::shared_ptr<TestZone> zone;
   std::vector<std::shared_ptr<TestNode>> proxies;
   std::shared_ptr<TestNode> device;
};

struct ProxyState
{
   bool available;
   double trend;
   double senderLoad;
};

// One row of the selection table: the state of the proxies, what the device's two slots hold
// beforehand, which kind of proxy is asked for, and the index that must come back. Both slots use
// the same codes for none and for a node that is no proxy.
struct SelectionCase
{
   const char *what;
   std::vector<ProxyState> proxies;
   int primary; // index of the proxy in the object's slot, -1 none, 9 a node that is no proxy
   int backupSlot;
   bool backup;
   int expected; // -1: none
};
} // namespace

TEST_F(ZoneProxyTest, ASelectionPicksTheLeastLoadedAvailableProxy)
{
   constexpr int GONE = 9;
   // Each rule is set against a tempting wrong answer. In the row on noise, the trends 0.5 and
   // 0.45 and the loads 1.0 and 0.95 differ by 0.05 each, so neither decides and proxy 0 stays,
   // although proxy 1 is lower in both.
   const SelectionCase cases[] = {
       {"one unavailable proxy is still the primary", {{false, 0, 0}}, -1, -1, false, 0},
       {"one proxy gives no backup", {{true, 0, 0}}, -1, GONE, true, -1},
       {"equal zero trends keep the lower id", {{true, 0, 5}, {true, 0, 1}}, -1, -1, false, 0},
       {"a steady load beats a moving one", {{true, 0.4, 1}, {true, 0, 9}}, -1, -1, false, 1},
       {"a falling trend beats a rising one", {{true, 0.5, 1}, {true, -0.5, 9}}, -1, -1, false, 1},
       {"a smaller trend of the same sign wins", {{true, 0.5, 1}, {true, 0.3, 1}}, -1, -1, false, 1},
       {"differences up to 0.1 are noise", {{true, 0.5, 1.0}, {true, 0.45, 0.95}}, -1, -1, false, 0},
       {"the sender load decides between like trends", {{true, 0.2, 3}, {true, 0.2, 1}}, -1, -1, false, 1},
       {"an unavailable first proxy gives way", {{false, 0, 0}, {true, 0.9, 9}}, -1, -1, false, 1},
       {"an available assigned proxy is kept however loaded", {{true, 0.9, 9}, {true, 0, 0}}, 0, -1, false, 0},
       {"a backup is never the primary", {{true, 0, 0}, {true, 0.9, 9}}, 0, -1, true, 1},
       {"the first proxy stays the primary even as the backup", {{true, 0, 0}, {true, 0, 0}}, -1, 0, false, 0},
       {"no available second proxy gives no backup", {{true, 0, 0}, {false, 0, 0}}, 0, -1, true, -1},
   };
   for (const SelectionCase &each : cases)
   {
      SCOPED_TRACE(each.what);
      // The fixture was already set up before the test body, so it is taken down first and built
      // anew. Otherwise proxies added for one row would still be in the zone for the next.
      TearDown();
      SetUp();
      useProxies(static_cast<int>(each.proxies.size()));
      for (size_t i = 0; i < each.proxies.size(); i++)
      {
         record(static_cast<int>(i))->isAvailable = each.proxies[i].available;
         record(static_cast<int>(i))->dataSenderLoadTrend = each.proxies[i].trend;
         record(static_cast<int>(i))->dataSenderLoad = each.proxies[i].senderLoad;
      }
      // The code for a node that is no proxy is replaced here before idOf() sees it, as index 9
      // lies beyond the five nodes.
      device->setAssignedZoneProxyId(false, (each.primary == GONE) ? 999999 : idOf(each.primary));
      device->setAssignedZoneProxyId(true, (each.backupSlot == GONE) ? 999999 : idOf(each.backupSlot));
      EXPECT_EQ(zone->getProxyNodeId(device.get(), each.backup), idOf(each.expected));
      // The answer is also written to the slot asked for. When there is no proxy to give, the slot
      // is cleared: in the second row the backup slot goes from 999999 to 0.
      EXPECT_EQ(device->getAssignedZoneProxyId(each.backup), idOf(each.expected));
   }
}

TEST_F(ZoneProxyTest, AnUnavailableAssignedProxyIsReplacedAndBothAgentsAreTold)
{
   useProxies(3);
   giveProxiesAgents();
   LogCapture log;
   device->setAssignedZoneProxyId(false, idOf(0));
   device->setAssignedZoneProxyId(true, idOf(2));
   // Setting a slot directly does not count it, so the assignment is counted by hand. The
   // replacement then has one to release, taking proxy 0 from 1 to 0 and proxy 1 from 0 to 1.
   record(0)->assign();
   record(0)->isAvailable = false;
   EXPECT_EQ(zone->getProxyNodeId(device.get(), false), idOf(1));
   EXPECT_EQ(record(0)->assignments.load(), 0u);
   EXPECT_EQ(record(1)->assignments.load(), 1u);
   // Proxy 0 loses the device, proxy 1 gains it, and proxy 2 is the device's backup, whose agent
   // is told of the change as well.
   for (int i : {0, 1, 2})
      EXPECT_GE(syncRequests(log, i), 1u) << i;

   // Kept from now on, without counting it again or telling anyone.
   size_t syncs = syncRequests(log, 1);
   EXPECT_EQ(zone->getProxyNodeId(device.get(), false), idOf(1));
   EXPECT_EQ(record(1)->assignments.load(), 1u);
   EXPECT_EQ(syncRequests(log, 1), syncs);
}

// Objects keep their slots across a restart while the counts start at 0.
TEST_F(ZoneProxyTest, AnAssignmentCountReleasedBelowZeroStaysZero)
{
   useProxies(2);
   // The slot is filled without a count, the situation after a restart. Replacing the proxy then
   // releases an assignment that was never counted, and the count must not go below 0, where it
   // would distort a comparison of proxies.
   device->setAssignedZoneProxyId(false, idOf(0));
   record(0)->isAvailable = false;
   zone->getProxyNodeId(device.get(), false);
   EXPECT_EQ(record(0)->assignments.load(), 0u);
   EXPECT_EQ(zone->getProxyNodeAssignments(idOf(0)), 0u);
   record(0)->releaseAssignment();
   EXPECT_EQ(record(0)->assignments.load(), 0u);
}

TEST_F(ZoneProxyTest, TheAvailableProxyIsThePrimaryElseTheBackup)
{
   useProxies(2);
   // Without an object there is no slot to read or fill, and the result is 0.
   EXPECT_EQ(zone->getAvailableProxyNodeId(nullptr), NO_PROXY);
   EXPECT_EQ(zone->getAvailableProxyNodeId(device.get()), idOf(0));
   record(0)->isAvailable = false;
   EXPECT_EQ(zone->getAvailableProxyNodeId(device.get()), idOf(1));
   // Handing out the backup leaves the primary slot alone, so the device returns to proxy 0 once
   // that is available again.
   EXPECT_EQ(device->getAssignedZoneProxyId(false), idOf(0));
   record(1)->isAvailable = false;
   // With the backup slot emptied and proxy 1 down, no backup can be found. The primary's id is
   // then returned though it is unavailable, so a nonzero id does not prove that the proxy can be
   // reached.
   device->setAssignedZoneProxyId(true, NO_PROXY);
   EXPECT_EQ(zone->getAvailableProxyNodeId(device.get()), idOf(0));
}

TEST_F(ZoneProxyTest, ANodesSnmpProxyIsItselfAsAProxyElseTheZonesChoice)
{
   useProxies(2);
   EXPECT_EQ(proxies[1]->getEffectiveProxy(ProxyKind::SNMP, ProxySelection::PRIMARY), idOf(1));
   EXPECT_EQ(device->getEffectiveProxy(ProxyKind::SNMP, ProxySelection::PRIMARY), idOf(0));
   EXPECT_EQ(device->getEffectiveProxy(ProxyKind::SNMP, ProxySelection::BACKUP), idOf(1));
   // Node 4 is not one of the zone's proxies: a proxy set on the node itself takes precedence over
   // the zone's choice and need not belong to the zone's list.
   device->setProxy(ProxyKind::SNMP, idOf(4));
   EXPECT_EQ(device->getEffectiveProxy(ProxyKind::SNMP, ProxySelection::AVAILABLE), idOf(4));
   // The backup is always the zone's.
   EXPECT_EQ(device->getEffectiveProxy(ProxyKind::SNMP, ProxySelection::BACKUP), idOf(1));
}

TEST_F(ZoneProxyTest, AProxyIsAvailableWhenItsAgentAnswersAndMayBeUsed)
{
   struct Case
   {
      const char *what;
      uint64_t capabilities;
      uint32_t state;
      int status;
      uint32_t flags;
      bool available;
   };
   // Each row after the first differs from it in a single input, so that input alone must make the
   // proxy unavailable.
   const Case cases[] = {
       {"an agent that answers", NC_IS_NATIVE_AGENT, 0, STATUS_NORMAL, 0, true},
       {"no agent", NC_IS_SNMP, 0, STATUS_NORMAL, 0, false},
       {"an unreachable node", NC_IS_NATIVE_AGENT, DCSF_UNREACHABLE, STATUS_NORMAL, 0, false},
       {"an agent that does not answer", NC_IS_NATIVE_AGENT, NSF_AGENT_UNREACHABLE, STATUS_NORMAL, 0, false},
       {"an unmanaged node", NC_IS_NATIVE_AGENT, 0, STATUS_UNMANAGED, 0, false},
       {"agent checks disabled", NC_IS_NATIVE_AGENT, 0, STATUS_NORMAL, NF_DISABLE_AGENT, false},
   };
   zone->addProxy(*proxies[0]);
   for (const Case &each : cases)
   {
      proxies[0]->setCapabilities(each.capabilities);
      proxies[0]->setStateBits(each.state);
      proxies[0]->setStatusValue(each.status);
      proxies[0]->setFlagBits(each.flags);
      zone->updateProxyStatus(proxies[0], false);
      EXPECT_EQ(zone->isProxyNodeAvailable(idOf(0)), each.available) << each.what;
   }
   // This node has a working agent but was never added to the zone. A status update for it must
   // not create a proxy record.
   proxies[1]->setCapabilities(NC_IS_NATIVE_AGENT);
   zone->updateProxyStatus(proxies[1], false);
   EXPECT_FALSE(zone->isProxyNodeAvailable(idOf(1)));

   // Unmanaging the node tells its zone at once.
   proxies[0]->setFlagBits(0);
   zone->updateProxyStatus(proxies[0], false);
   // The last row left only the disabling flag in the way, so clearing it makes the proxy
   // available again. Without this check the result below could be false for another reason than
   // the change of management status.
   ASSERT_TRUE(zone->isProxyNodeAvailable(idOf(0)));
   proxies[0]->setMgmtStatus(false);
   EXPECT_FALSE(zone->isProxyNodeAvailable(idOf(0)));
}

TEST_F(ZoneProxyTest, TheSenderLoadIsAMovingAverageOfTheQueueSize)
{
   useProxies(1);
   std::shared_ptr<ZoneProxy> proxy = record(0);
   // The raw value is fixed point with 2048 for 1.0. A sample keeps 1916/2048 of the old value, so
   // an empty queue takes 2048 to 1916, which is 0.935546875. The trend is the new load less the
   // old: 0.935546875 - 1.0 = -0.064453125.
   proxy->rawDataSenderLoad = 2048;
   proxy->dataSenderLoad = 1.0;
   proxy->cpuLoad = 0.5;
   // A negative measure means that none was obtained: the CPU load stays at 0.5, while the other
   // two samples are applied.
   proxy->applyLoadSample(-1, 2.0, 0);
   EXPECT_EQ(proxy->rawDataSenderLoad.load(), 1916);
   EXPECT_DOUBLE_EQ(proxy->dataSenderLoad.load(), 0.935546875);
   EXPECT_DOUBLE_EQ(proxy->dataSenderLoadTrend.load(), -0.064453125);
   EXPECT_DOUBLE_EQ(proxy->cpuLoad.load(), 0.5);
   EXPECT_DOUBLE_EQ(proxy->dataCollectorLoad.load(), 2.0);
}

TEST_F(ZoneProxyTest, TheLoadComesFromTheProxyAgentsMetrics)
{
   TestAgent agent;
   agent.config().options["load:System.CPU.LoadAvg15"] = "2.5";
   agent.config().options["load:Agent.ThreadPool.LoadAverage15(DATACOLL)"] = "0.75";
   agent.config().options["load:Agent.DataCollectorQueueSize"] = "4";
   ASSERT_TRUE(agent.start());
   auto local = Insert(std::make_shared<TestNode>(L"local-proxy", Address(L"127.0.0.1"), ZONE_UIN));
   local->setCapabilities(NC_IS_NATIVE_AGENT);
   // The test agent listens on a port of its own, so the node must be given it before the zone
   // tries to connect.
   local->setAgentPort(agent.port());
   zone->addProxy(*local);
   std::shared_ptr<ZoneProxy> proxy = zone->proxy(local->getId());
   zone->updateProxyLoadData(local);
   EXPECT_DOUBLE_EQ(proxy->cpuLoad.load(), 2.5);
   EXPECT_DOUBLE_EQ(proxy->dataCollectorLoad.load(), 0.75);
   // From 0, a queue of 4 adds 4 times the 132 parts in 2048 that a new sample weighs: 528.
   EXPECT_EQ(proxy->rawDataSenderLoad.load(), 528);

   // An agent that gives none of them leaves the measures as they were.
   agent.config().options.clear();
   agent.config().options["load:Agent.DataCollectorQueueSize"] = "many";
   // The text "many" is no number and must not be taken as an empty queue: a sample of 0 would
   // have let the raw load decay from 528 to about 494.
   zone->updateProxyLoadData(local);
   EXPECT_DOUBLE_EQ(proxy->cpuLoad.load(), 2.5);
   EXPECT_EQ(proxy->rawDataSenderLoad.load(), 528);
   agent.stop();
}

TEST_F(ZoneProxyTest, TheHealthCheckPairsSourcesWithTargetsInTurn)
{
   useProxies(5);
   // Loads of 3, 3, 3, 0 and 0 have a mean of 1.8, which makes the first three proxies sources and
   // the last two targets.
   for (int i : {0, 1, 2})
      record(i)->dataSenderLoad = 3;
   LogCapture log;
   ASSERT_TRUE(zone->lockForStatusPoll());
   // The lock is held from the first successful call until the poll ends, so a second poll cannot
   // be queued meanwhile.
   EXPECT_FALSE(zone->lockForStatusPoll());
   zone->statusPoll(nullptr, nullptr, 0);
   std::vector<std::wstring> moves = log.messagesStartingWith(L"D [zone.proxy] ZoneHealthCheck(plant [5]): moving load");
   auto move = [this](int source, int target)
   {
      return L"D [zone.proxy] ZoneHealthCheck(plant [5]): moving load: [" + std::to_wstring(idOf(source)) + L"] -> [" +
             std::to_wstring(idOf(target)) + L"]";
   };
   // With more sources than targets, the targets are used in rotation: the third source starts
   // again with proxy 3.
   EXPECT_EQ(moves, (std::vector<std::wstring>{move(0, 3), move(1, 4), move(2, 3)}));
   // The poll has given its lock back, but the polling interval has not passed yet, so the next
   // poll is not due.
   EXPECT_FALSE(zone->lockForStatusPoll());

   // Every proxy just took part in a move: none is classified.
   log.clear();
   zone->statusPoll(nullptr, nullptr, 0);
   EXPECT_TRUE(log.contains(L"ZoneHealthCheck(plant [5]): proxy load balancing is not needed"));
}

TEST_F(ZoneProxyTest, AHealthCheckWithOneAvailableProxyBalancesNothing)
{
   useProxies(2);
   record(1)->isAvailable = false;
   LogCapture log;
   zone->statusPoll(nullptr, nullptr, 0);
   EXPECT_TRUE(log.contains(L"ZoneHealthCheck(plant [5]): proxy load balancing is not needed"));
   // With fewer than two available proxies there is nothing to compare, and the check ends before
   // it works out averages.
   EXPECT_FALSE(log.contains(L"average values"));
   // An interval of 0 set on the zone itself makes the next poll due at once, so the lock is
   // granted right after a poll.
   zone->setCustomAttribute(L"SysConfig:Objects.StatusPollingInterval", SharedString(L"0"), 0, StateChange::IGNORE);
   EXPECT_TRUE(zone->lockForStatusPoll());
}

TEST_F(ZoneProxyTest, AMigrationMovesTheLightestNodesUntilAQuarterOfTheLoadHasGone)
{
   // The items come before the proxies: a data collection change asks the
   // zone for the node's proxies, which would assign them.
   std::vector<std::shared_ptr<TestNode>> nodes;
   for (int i = 0; i < 4; i++)
   {
      std::wstring name = L"member-" + std::to_wstring(i);
      auto node = Insert(std::make_shared<TestNode>(name.c_str(), Address(L"10.5.2.1"), ZONE_UIN));
      // Node i gets i + 1 items, all with the same polling interval, which makes the load factors
      // 1 to 4. Ids start at 7000 + 10 * i, so they do not collide between nodes.
      for (int item = 0; item <= i; item++)
         node->addDCObject(new DCItem(7000 + i * 10 + item, L".1.3.6.1.2.1.1.3.0", DCI_ORIGIN_SNMP, DCI_DATA_TYPE_STRING,
                                      DCI_SCHEDULE_CUSTOM, L"3600", DCI_RETENTION_DEFAULT, nullptr, node),
                           false, false);
      nodes.push_back(node);
   }
   useProxies(2);
   for (const std::shared_ptr<TestNode> &node : nodes)
   {
      node->setAssignedZoneProxyId(false, idOf(0));
      record(0)->assign();
   }
   // The lightest node has the target as its backup. Once its primary moves there, both slots
   // would name the same proxy, which forces the choice of another backup.
   nodes[0]->setAssignedZoneProxyId(true, idOf(1));
   record(1)->assign();
   // Load factors 1, 2, 3 and 4: moving the two lightest leaves 7 of 10.
   zone->migrateProxyLoad(record(0).get(), record(1).get());
   // The new backup is chosen on the pool: wait for it before counting.
   ThreadPoolDestroy(g_mainThreadPool);
   // The pool is created again because TearDown destroys it and the zone may still queue work on
   // it.
   g_mainThreadPool = ThreadPoolCreate(L"MAIN", 1, 2);
   // A quarter of 10 is 2.5. Moving the first node takes away 1, which is too little; the second
   // brings it to 3, so the third and fourth stay.
   for (int i = 0; i < 4; i++)
      EXPECT_EQ(nodes[i]->getAssignedZoneProxyId(false), idOf(i < 2 ? 1 : 0)) << i;
   EXPECT_EQ(nodes[0]->getAssignedZoneProxyId(true), idOf(0)) << "the backup is chosen anew";
   // Proxy 0 goes from 4 to 2 and gains one as the new backup. Proxy 1 goes from 1 to 3 and loses
   // the old backup, leaving 2.
   EXPECT_EQ(record(0)->assignments.load(), 3u) << "two primaries left and the new backup";
   EXPECT_EQ(record(1)->assignments.load(), 2u) << "two primaries moved, the old backup given up";
}

TEST_F(ZoneProxyTest, AMigrationWithoutLoadMovesNothingButTellsBothAgents)
{
   useProxies(2);
   giveProxiesAgents();
   LogCapture log;
   // The device has no data collection items, so its load is 0 and there is no load to take a
   // quarter of.
   device->setAssignedZoneProxyId(false, idOf(0));
   zone->migrateProxyLoad(record(0).get(), record(1).get());
   EXPECT_EQ(device->getAssignedZoneProxyId(false), idOf(0));
   EXPECT_EQ(syncRequests(log, 0), 1u);
   EXPECT_EQ(syncRequests(log, 1), 1u);
}

// The zone key is a secret: only an encrypted link carries it.
TEST_F(ZoneProxyTest, TheAgentConfigurationCarriesTheKeyOnlyOverAnEncryptedLink)
{
   useProxies(2);
   zone->addProxy(*device);
   // The device stays in the zone's proxy list but can no longer be found by its id. Such a proxy
   // is left out of the message, hence a count of 2 for three entries.
   NetObjDeleteFromIndexes(*device);
   OVCPMessage encrypted;
   zone->fillAgentConfigurationMessage(&encrypted, true);
   size_t keySize = 0;
   const uint8_t *key = encrypted.getBinaryFieldPtr(VID_SHARED_SECRET, &keySize);
   ASSERT_NE(key, nullptr);
   EXPECT_EQ(keySize, 16u);
   EXPECT_EQ(encrypted.getFieldAsInt32(VID_ZONE_UIN), ZONE_UIN);
   EXPECT_EQ(encrypted.getFieldAsInt32(VID_ZONE_PROXY_COUNT), 2);
   // Each proxy's fields start ten after those of the one before, with the id first and the
   // address next.
   EXPECT_EQ(encrypted.getFieldAsUInt32(VID_LIST_BASE_7 + 10), idOf(1));
   EXPECT_STREQ(encrypted.getFieldAsInetAddress(VID_LIST_BASE_7 + 11).toString().cstr(), L"10.5.0.2");

   LogCapture log;
   OVCPMessage plain;
   zone->fillAgentConfigurationMessage(&plain, false);
   EXPECT_FALSE(plain.isFieldExist(VID_SHARED_SECRET));
   EXPECT_EQ(plain.getFieldAsInt32(VID_ZONE_PROXY_COUNT), 2);
   EXPECT_TRUE(log.contains(L"zone key not sent to a proxy agent over an unencrypted link"));
   // Room for two hexadecimal digits and the terminating null.
   wchar_t hex[3];
   std::wstring keyText;
   for (size_t i = 0; i < keySize; i++)
   {
      swprintf(hex, 3, L"%02X", key[i]);
      keyText += hex;
   }
   EXPECT_FALSE(log.contains(keyText));
}

TEST_F(ZoneProxyTest, TheObjectDumpShowsEachProxysLoad)
{
   useProxies(1);
   record(0)->assign();
   record(0)->cpuLoad = 1.5;
   CapturingConsole console;
   zone->dumpState(&console);
   wchar_t expected[256];
   // The text is built at run time because the node id is padded to seven places. Comparing the
   // complete output also shows that nothing else is printed.
   swprintf(expected, 256,
            L"   Proxies:\n      [\x1b[33;1m%7u\x1b[0m] assignments=1 available=\x1b[32;1myes\x1b[0m senderLoad=0.000000(0.000000) "
            L"dcLoad=0.000000 cpuLoad=1.500000\n",
            idOf(0));
   EXPECT_EQ(console.output, expected);
}

TEST_F(ZoneProxyTest, AConnectionToTheBestProxyReachesItsAgent)
{
   LogCapture log;
   EXPECT_EQ(zone->acquireConnectionToProxy(false), nullptr);
   EXPECT_TRUE(log.contains(L"Zone::acquireConnectionToProxy: no active proxy in zone plant [uin=5]"));
   TestAgent agent;
   ASSERT_TRUE(agent.start());
   auto local = Insert(std::make_shared<TestNode>(L"local-proxy", Address(L"127.0.0.1"), ZONE_UIN));
   local->setCapabilities(NC_IS_NATIVE_AGENT);
   local->setAgentPort(agent.port());
   zone->addProxy(*local);
   std::shared_ptr<AgentConnection> connection = zone->acquireConnectionToProxy(true);
   ASSERT_NE(connection, nullptr);
   EXPECT_TRUE(connection->isConnected());
   // A second request gets the same connection object, not a new session with the agent.
   EXPECT_EQ(zone->acquireConnectionToProxy(true), connection);
   agent.stop();
}
