// The due tests of a node's polls: intervals and their "SysConfig:"
// overrides, the node's flags and runtime flags, cluster membership, the
// agent restart wait of the node and its proxies, forced polls, and the one
// pending poll of a type.
#include "lookup-tree.h"
#include "wait-until.h"

#include <ovcore-kernel-configvars.h>
#include <ovsrvflags.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace
{
// Indices passed to getPollState. They have to match the slots the lock methods use, or a test
// would backdate one poll and check another. The gap at 2 is deliberate numbering to keep, since
// these values are positions and not a running count.
enum PollStateIndex
{
   STATUS = 0,
   CONFIGURATION = 1,
   DISCOVERY = 3,
   TOPOLOGY = 4,
   ROUTING_TABLE = 5,
   ICMP = 6
};

using Lock = bool (Node::*)();

class NodePollLocks : public testing::Test
{
 protected:
   // Every test starts from one managed node with no completed polls. The ICMP flag is cleared
   // here and not in TearDown, so a case that sets it affects nothing that runs SetUp afterwards.
   void SetUp() override
   {
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      SetServerFlag(AF_PASSIVE_NETWORK_DISCOVERY);
      ClearServerFlag(AF_COLLECT_ICMP_STATISTICS);
      node = Insert(std::make_shared<Node>(L"polled", Address(L"10.9.0.1"), 0));
   }
   // Puts the shared globals back, since a wait time left at 120 would change the restart cases of
   // later tests. The fixture's own reference to the node is dropped before the store is reset.
   void TearDown() override
   {
      ClearServerFlag(AF_PASSIVE_NETWORK_DISCOVERY);
      g_agentRestartWaitTime = 0;
      node.reset();
      ResetObjectStore();
   }

   // Backdates a poll so that interval rules can be tested without waiting. With 61 the poll looks
   // as if it finished 61 seconds before now.
   void completedAgo(int state, time_t seconds) { node->getPollState(state).setLastCompleted(time(nullptr) - seconds); }

   std::shared_ptr<Node> node;
};

// One row of the due table: a fresh node is changed by setup, optionally backdated, then asked
// once for the lock.
struct LockCase
{
   const char *what;
   Lock lock;
   // Seconds since the last completion, not a PollStateIndex. A negative value leaves the poll
   // state as a new node has it.
   int state;
   std::function<void(Node &)> setup;
   // Expected both as the result of the lock call and as the pending mark it leaves, so a refusal
   // must leave nothing pending.
   bool due;
};

TEST_F(NodePollLocks, DueRuleOfEachPollType)
{
   auto passed = [](Node &n) { n.setRuntimeFlags(NDF_CONFIGURATION_POLL_PASSED); };
   // The inner lambda copies f because it runs later, from the table, when the outer call has
   // already returned.
   auto flag = [](uint32_t f) { return [f](Node &n) { n.setFlags(n.getFlags() | f); }; };
   auto passedWithFlag = [](uint32_t f)
   {
      return [f](Node &n)
      {
         n.setRuntimeFlags(NDF_CONFIGURATION_POLL_PASSED);
         n.setFlags(f);
      };
   };
   // Captures the two pointers and not the text behind them, so name and value must outlive the
   // table; string literals do.
   auto attribute = [](const wchar_t *name, const wchar_t *value)
   { return [=](Node &n) { n.setCustomAttribute(name, SharedString(value), 0, StateChange::IGNORE); }; };
   auto nothing = [](Node &) {};
   // Rows on either side of a limit show that an interval must be exceeded, not just reached:
   // configuration is refused at 3600 seconds and due at 3601. Discovery, topology, routing table
   // and ICMP rows that expect true give a completion time, because a first run of those types
   // waits for its place in the interval.
   const LockCase cases[] = {
       {"status, never polled", &Node::lockForStatusPoll, -1, nothing, true},
       {"status, unmanaged", &Node::lockForStatusPoll, -1, [](Node &n) { n.setMgmtStatus(false); }, false},
       {"status, disabled", &Node::lockForStatusPoll, -1, flag(NF_DISABLE_STATUS_POLL), false},
       {"status, awaiting first configuration poll", &Node::lockForStatusPoll, -1,
        [](Node &n) { n.setRuntimeFlags(NDF_AWAITING_FIRST_CONF_POLL); }, false},
       {"status, agent restarted now", &Node::lockForStatusPoll, -1, [](Node &n) { n.setAgentRestartTime(time(nullptr)); }, false},
       {"status, agent restarted long ago", &Node::lockForStatusPoll, -1, [](Node &n) { n.setAgentRestartTime(time(nullptr) - 5); }, true},
       {"status, forced on an unmanaged, disabled node", &Node::lockForStatusPoll, -1,
        [](Node &n)
        {
           // Both reasons for refusal are set together, to show that the forced flag overrides
           // each of them.
           n.setMgmtStatus(false);
           n.setFlags(NF_DISABLE_STATUS_POLL);
           n.setRuntimeFlags(NDF_STATUS_POLL_FORCED);
        },
        true},
       {"status, own interval 300, 200 s ago", &Node::lockForStatusPoll, 200,
        attribute(L"SysConfig:Objects.StatusPollingInterval", L"300"), false},
       {"status, own interval 300, 301 s ago", &Node::lockForStatusPoll, 301,
        attribute(L"SysConfig:Objects.StatusPollingInterval", L"300"), true},
       {"configuration, 3600 s ago", &Node::lockForConfigurationPoll, 3600, nothing, false},
       {"configuration, 3601 s ago", &Node::lockForConfigurationPoll, 3601, nothing, true},
       {"configuration, disabled", &Node::lockForConfigurationPoll, -1, flag(NF_DISABLE_CONF_POLL), false},
       {"configuration, forced while disabled", &Node::lockForConfigurationPoll, 10,
        [](Node &n)
        {
           // The 10 seconds since the last completion are also far below the 3600 of the unforced
           // row, so only the request can make this poll due.
           n.setFlags(NF_DISABLE_CONF_POLL);
           n.requestFullConfigurationPoll();
        },
        true},
       {"discovery, before a configuration poll passed", &Node::lockForDiscoveryPoll, -1, nothing, false},
       {"discovery, after it", &Node::lockForDiscoveryPoll, 901, passed, true},
       {"discovery, 900 s ago", &Node::lockForDiscoveryPoll, 900, passed, false},
       {"discovery, disabled", &Node::lockForDiscoveryPoll, -1, passedWithFlag(NF_DISABLE_DISCOVERY_POLL), false},
       {"routing table, 301 s ago", &Node::lockForRoutingTablePoll, 301, passed, true},
       {"routing table, disabled", &Node::lockForRoutingTablePoll, -1, passedWithFlag(NF_DISABLE_ROUTE_POLL), false},
       {"topology, disabled", &Node::lockForTopologyPoll, -1, passedWithFlag(NF_DISABLE_TOPOLOGY_POLL), false},
       {"routing table, own interval 10, 11 s ago", &Node::lockForRoutingTablePoll, 11,
        [](Node &n)
        {
           // 11 seconds is past the override of 10 but far short of the 301 used in the row
           // without an override, so the attribute has to be what counts.
           n.setRuntimeFlags(NDF_CONFIGURATION_POLL_PASSED);
           n.setCustomAttribute(L"SysConfig:Topology.RoutingTable.UpdateInterval", SharedString(L"10"), 0, StateChange::IGNORE);
        },
        true},
       {"topology, 1800 s ago", &Node::lockForTopologyPoll, 1800, passed, false},
       {"topology, 1801 s ago", &Node::lockForTopologyPoll, 1801, passed, true},
       {"topology, unmanaged", &Node::lockForTopologyPoll, -1,
        [](Node &n)
        {
           // The configuration poll is marked as passed so that being unmanaged is the reason left
           // for the refusal.
           n.setRuntimeFlags(NDF_CONFIGURATION_POLL_PASSED);
           n.setMgmtStatus(false);
        },
        false},
       {"ICMP, statistics off", &Node::lockForIcmpPoll, -1, nothing, false},
       {"ICMP, on for the node", &Node::lockForIcmpPoll, 61, [](Node &n) { n.setIcmpPolling(1); }, true},
       {"ICMP, on for the server", &Node::lockForIcmpPoll, 61, [](Node &) { SetServerFlag(AF_COLLECT_ICMP_STATISTICS); }, true},
       {"ICMP, on, ICMP disabled and agent restarting", &Node::lockForIcmpPoll, 61,
        [](Node &n)
        {
           // Neither the ICMP disable flag nor a restart of the node's own agent holds this poll
           // back, while a restarting proxy does, as the last test shows.
           n.setIcmpPolling(1);
           n.setFlags(NF_DISABLE_ICMP);
           n.setAgentRestartTime(time(nullptr));
        },
        true},
       {"ICMP, awaiting first configuration poll", &Node::lockForIcmpPoll, -1,
        [](Node &n)
        {
           n.setIcmpPolling(1);
           n.setRuntimeFlags(NDF_AWAITING_FIRST_CONF_POLL);
        },
        false},
   };
   for (const LockCase &c : cases)
   {
      SCOPED_TRACE(c.what);
      // Run by hand to give each row a new node and reset flags; otherwise a pending poll or
      // server flag from one row would decide the next. The calls still pair up with the
      // framework's own SetUp before the loop and TearDown after it.
      TearDown();
      SetUp();
      c.setup(*node);
      // Finds the poll state that belongs to the lock under test. ICMP is the fallback, so a new
      // poll type needs its own branch here or its rows would check the ICMP state.
      int state = (c.lock == &Node::lockForStatusPoll)          ? STATUS
                  : (c.lock == &Node::lockForConfigurationPoll) ? CONFIGURATION
                  : (c.lock == &Node::lockForDiscoveryPoll)     ? DISCOVERY
                  : (c.lock == &Node::lockForTopologyPoll)      ? TOPOLOGY
                  : (c.lock == &Node::lockForRoutingTablePoll)  ? ROUTING_TABLE
                                                                : ICMP;
      if (c.state >= 0)
         completedAgo(state, c.state);
      // The lock call is itself the action that marks the poll pending, so it must come before the
      // isPending check and run only once per row.
      EXPECT_EQ(((*node).*c.lock)(), c.due);
      EXPECT_EQ(node->getPollState(state).isPending(), c.due);
   }
}

TEST_F(NodePollLocks, StatusIntervalIsExceededOnlyAfterItsLastSecond)
{
   completedAgo(STATUS, 60);
   EXPECT_FALSE(node->lockForStatusPoll());
   // The refused call above left nothing pending, so the same node can be tried again one second
   // further on.
   completedAgo(STATUS, 61);
   EXPECT_TRUE(node->lockForStatusPoll());
}

// Nothing fixes when a node's discovery, routing table, topology and ICMP
// polls first run: nodes made together get places spread over the interval,
// which their later runs keep, and a node keeps its place between checks.
TEST_F(NodePollLocks, FirstRunsOfNodesMadeTogetherAreSpreadOverTheInterval)
{
   const int NODE_COUNT = 1000;
   std::vector<std::shared_ptr<Node>> nodes;
   for (int i = 0; i < NODE_COUNT; i++)
   {
      std::wstring address = L"10.10." + std::to_wstring(i / 250) + L"." + std::to_wstring(i % 250 + 1);
      nodes.push_back(Insert(std::make_shared<Node>(L"made together", Address(address.c_str()), 0)));
      nodes.back()->setRuntimeFlags(NDF_CONFIGURATION_POLL_PASSED);
   }
   // The tuples must all have the same type for the braced list to be deduced, so the three
   // interval variables need a common type.
   for (auto [lock, state, interval] : {std::tuple{&Node::lockForRoutingTablePoll, ROUTING_TABLE, g_routingTableUpdateInterval},
                                        std::tuple{&Node::lockForTopologyPoll, TOPOLOGY, g_topologyPollingInterval},
                                        std::tuple{&Node::lockForDiscoveryPoll, DISCOVERY, g_passiveDiscoveryInterval}})
   {
      SCOPED_TRACE(interval);
      time_t before = time(nullptr);
      std::map<time_t, int> perSecond;
      for (const std::shared_ptr<Node> &n : nodes)
      {
         ((*n).*lock)();
         // The first lock call gives the node its place, and the repeated call below must not move
         // it, whether or not either call was granted.
         time_t firstDue = n->getPollState(state).getFirstDue();
         ((*n).*lock)();
         EXPECT_EQ(n->getPollState(state).getFirstDue(), firstDue);
         EXPECT_GE(firstDue, before);
         // The clock is read again here because seconds may pass while the loop works through the
         // nodes.
         EXPECT_LE(firstDue, time(nullptr) + static_cast<time_t>(interval));
         perSecond[firstDue]++;
      }
      int busiest = 0;
      for (const auto &[second, count] : perSecond)
         busiest = std::max(busiest, count);
      // Allows about twice the even share per second. For an interval of 300 that is 2000 / 300 +
      // 2 = 8 nodes, against an average of 3.3. The added 2 keeps the limit usable when the
      // interval is over 2000 and the integer division gives 0.
      EXPECT_LE(busiest, 2 * NODE_COUNT / static_cast<int>(interval) + 2);
   }
}

TEST_F(NodePollLocks, AFirstRunFallsDueAtItsPlaceInTheInterval)
{
   node->setRuntimeFlags(NDF_CONFIGURATION_POLL_PASSED);
   // A short interval keeps the node's place at most about 3 seconds away, so the wait below ends
   // quickly.
   node->setCustomAttribute(L"SysConfig:Topology.RoutingTable.UpdateInterval", SharedString(L"3"), 0, StateChange::IGNORE);
   EXPECT_TRUE(WaitUntil([this] { return node->lockForRoutingTablePoll(); }, 60000));
   // A granted lock means the place has been reached; a later time here would mean the poll
   // started too early.
   EXPECT_LE(node->getPollState(ROUTING_TABLE).getFirstDue(), time(nullptr));
}

TEST_F(NodePollLocks, ClusterMembersAreNotScheduledButCanBeForced)
{
   auto cluster = Insert(std::make_shared<Cluster>(L"pair", 0));
   ASSERT_TRUE(NetObj::linkObjects(cluster, node));
   // A new node outside a cluster is due at once for this poll, so the refusal comes from the
   // membership.
   EXPECT_FALSE(node->lockForStatusPoll());
   node->setRuntimeFlags(NDF_STATUS_POLL_FORCED);
   EXPECT_TRUE(node->lockForStatusPoll());
   // The granted lock uses up the request; a flag left set would force the poll again.
   EXPECT_FALSE(node->getRuntimeFlags() & NDF_STATUS_POLL_FORCED);
}

TEST_F(NodePollLocks, AForcedPollWaitsForThePendingOneAndKeepsItsFlag)
{
   ASSERT_TRUE(node->lockForConfigurationPoll());
   node->requestFullConfigurationPoll();
   EXPECT_FALSE(node->lockForConfigurationPoll());
   // The refusal must leave the request standing, or a poll forced during a running one would be
   // lost.
   EXPECT_TRUE(node->getRuntimeFlags() & NDF_CONFIGURATION_POLL_FORCED);
   node->getPollState(CONFIGURATION).complete(0);
   EXPECT_TRUE(node->lockForConfigurationPoll());
   EXPECT_FALSE(node->getRuntimeFlags() & NDF_CONFIGURATION_POLL_FORCED);
}

TEST_F(NodePollLocks, OnePendingPollOfATypeAtATime)
{
   node->setRuntimeFlags(NDF_CONFIGURATION_POLL_PASSED);
   completedAgo(TOPOLOGY, 1801);
   completedAgo(ROUTING_TABLE, 301);
   ASSERT_TRUE(node->lockForTopologyPoll());
   EXPECT_FALSE(node->lockForTopologyPoll());
   EXPECT_TRUE(node->lockForRoutingTablePoll()) << "another type is not held back";
   node->getPollState(TOPOLOGY).complete(0);
   // The refused second lock must not have been counted, or one completion would leave the poll
   // pending for good.
   EXPECT_FALSE(node->getPollState(TOPOLOGY).isPending()) << "one completion ends the one pending poll";
}

TEST_F(NodePollLocks, AProxyWhoseAgentRestartsHoldsPollsBack)
{
   g_agentRestartWaitTime = 120;
   auto proxy = Insert(std::make_shared<Node>(L"proxy", Address(L"10.9.0.2"), 0));
   // 60 seconds into a wait of 120, so the proxy still counts as restarting throughout the loop.
   proxy->setAgentRestartTime(time(nullptr) - 60);
   for (ProxyKind kind : {ProxyKind::AGENT, ProxyKind::SNMP, ProxyKind::ETHERNET_IP, ProxyKind::ICMP})
   {
      node->setProxy(kind, proxy->getId());
      node->setIcmpPolling(1);
      EXPECT_TRUE(node->isProxyAgentRestarting());
      EXPECT_FALSE(node->lockForStatusPoll());
      EXPECT_FALSE(node->lockForIcmpPoll());
      // Cleared so that each pass tests one kind of proxy alone.
      node->setProxy(kind, 0);
   }
   EXPECT_FALSE(node->isProxyAgentRestarting());
   // 121 seconds is past the wait of 120, so the same proxy no longer holds the status poll back.
   proxy->setAgentRestartTime(time(nullptr) - 121);
   node->setProxy(ProxyKind::SNMP, proxy->getId());
   EXPECT_TRUE(node->lockForStatusPoll());
}
} // namespace
