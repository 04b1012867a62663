// The node's ICMP poll: through the test agent (127.0.0.1) as its ICMP
// proxy, answering "Icmp.Ping(...)" from a table per address, and from the
// server itself to 127.0.0.x ("A:" targets, since the primary address may
// not be loopback) and to the unassigned addresses of a namespace subnet,
// which never answer. Seen through the statistics, the unreachable state
// and the events posted; scheduled polls also through the pool's workers.
#include "lookup-tree.h"
#include "network-namespace.h"
#include "test-agent.h"
#include "wait-until.h"

#include <ovcore-classes-interface.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-events-builder.h>
#include <ovcore-events-codes.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-poller-count.h>
#include <ovcore-objects-poller-info.h>
#include <ovcore-objects.h>
#include <ovcore-server.h>
#include <ovcore-kernel-settings.h>

#include <ovsrv-agent-errors.h>
#include <ovsrvflags.h>
#include <ovsrvndd.h>
#include <ovtext.h>
#include <ovthreadpool.h>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace
{
// The place of the ICMP poll among a node's poll states.
const int ICMP_STATE = 6;

// The test fills the table while the agent's sessions read it, so both sides take this lock.
std::mutex s_answersLock;
// By address text: the proxy's answer, or after "!" the agent error code.
std::map<std::wstring, std::wstring> s_answers;

// Entries are not removed between tests; the tests stay apart by using different addresses.
void SetAnswer(const wchar_t *address, const wchar_t *answer)
{
   std::lock_guard<std::mutex> guard(s_answersLock);
   s_answers[address] = answer;
}

uint32_t PingMetric(TestAgentSession &, const std::wstring &name, std::wstring *value)
{
   std::wstring address = name.substr(wcslen(L"Icmp.Ping("), name.size() - wcslen(L"Icmp.Ping(") - 1);
   std::lock_guard<std::mutex> guard(s_answersLock);
   auto answer = s_answers.find(address);
   if (answer == s_answers.end())
      return ERR_INTERNAL_ERROR;
   // "!408" makes the agent return error 408. An empty answer is no error: its first character
   // reads as the terminator, so the empty text is sent as the value.
   if (answer->second[0] == L'!')
      return static_cast<uint32_t>(std::stoul(answer->second.substr(1)));
   *value = answer->second;
   return ERR_SUCCESS;
}

// The registration takes a list handler next to the metric handler; this one refuses, as only
// single values are asked for.
uint32_t NoPingList(TestAgentSession &, const std::wstring &, StringList *)
{
   return ERR_UNKNOWN_METRIC;
}

TestAgentMetricFamilyRegistration s_pingMetrics(L"Icmp.Ping(", {PingMetric, NoPingList});

// Opens the node's state bits to the tests, so that a proxy can be made unreachable without
// polling it. The call replaces all bits, not just the given ones.
class TestNode : public Node
{
 public:
   using Node::Node;
   void setStateBits(uint32_t bits) { m_state = bits; }
};

struct Statistics
{
   bool present;
   uint32_t last;
   uint32_t loss;
};

// The target is the name of a collector: "PRI" for the primary address, "A:" and the address for
// an extra target, "N:" and the name for an interface. Null is passed for the figures that are not
// wanted.
Statistics StatisticsOf(const Node &node, const wchar_t *target)
{
   Statistics s;
   s.present = node.getIcmpStatistics(target, &s.last, nullptr, nullptr, nullptr, &s.loss, nullptr);
   return s;
}

class IcmpPollTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      // Writing to a connection that the other end has closed would otherwise end the whole test
      // process.
      signal(SIGPIPE, SIG_IGN);
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      InitObjects();
      savedPollCount = g_pollCountForStatusChange;
      savedTimeout = g_icmpPingTimeout;
      // The step table and the silent address test both count on three results in a row.
      g_pollCountForStatusChange = 3;
      g_icmpPingTimeout = 300;
      // Other events are left out, so a test can compare the whole list. The lock is needed
      // because polls may post from other threads than the one that reads the list.
      SetEventObserver(
          [this](const PostedEvent &event)
          {
             std::lock_guard<std::mutex> guard(m_eventLock);
             if ((event.code == SYS_ICMP_UNREACHABLE) || (event.code == SYS_ICMP_OK))
                m_events.push_back(event.code);
          });
      // The agent has to be running before its port is read for the proxy node.
      ASSERT_TRUE(agent.start());
      proxy = Insert(std::make_shared<TestNode>(L"proxy", Address(L"127.0.0.1"), 0));
      proxy->setAgentPort(agent.port());
      proxy->setCapabilities(NC_IS_NATIVE_AGENT);
   }

   void TearDown() override
   {
      // The observer holds a pointer to this fixture and has to be gone before the fixture is.
      SetEventObserver(nullptr);
      agent.stop();
      proxy.reset();
      g_pollCountForStatusChange = savedPollCount;
      g_icmpPingTimeout = savedTimeout;
      ResetObjectStore();
   }

   std::shared_ptr<Node> proxiedNode(const wchar_t *address)
   {
      auto node = Insert(std::make_shared<Node>(L"target", Address(address), 0));
      node->setProxy(ProxyKind::ICMP, proxy->getId());
      return node;
   }

   std::vector<uint32_t> takeEvents()
   {
      std::lock_guard<std::mutex> guard(m_eventLock);
      // Hands over the events since the last call; the clear() gives the moved-from list a
      // definite empty state for the next ones.
      std::vector<uint32_t> events = std::move(m_events);
      m_events.clear();
      return events;
   }

   TestAgent agent;
   std::shared_ptr<TestNode> proxy;

 private:
   int32_t savedPollCount = 0;
   uint32_t savedTimeout = 0;
   std::mutex m_eventLock;
   std::vector<uint32_t> m_events;
};
} // namespace

TEST_F(IcmpPollTest, ThePrimaryAddressChangesStateAfterThreeOppositeResultsInARow)
{
   std::shared_ptr<Node> node = proxiedNode(L"10.20.0.1");
   // An answer of 10000 is a loss, 4 a round trip. Two losses and an answer change nothing,
   // because the answer starts the count again; the next three losses make the address
   // unreachable. A fourth loss posts no second event, and it takes three answers in a row to
   // recover.
   struct Step
   {
      const wchar_t *answer;
      std::vector<uint32_t> events;
      bool unreachable;
   } steps[] = {
       {L"10000", {}, false},        {L"10000", {}, false}, {L"4", {}, false},
       {L"10000", {}, false},        {L"10000", {}, false}, {L"10000", {SYS_ICMP_UNREACHABLE}, true},
       {L"10000", {}, true},         {L"4", {}, true},      {L"4", {}, true},
       {L"4", {SYS_ICMP_OK}, false}, {L"4", {}, false},
   };
   for (size_t i = 0; i < sizeof(steps) / sizeof(steps[0]); i++)
   {
      SetAnswer(L"10.20.0.1", steps[i].answer);
      node->icmpPoll(nullptr);
      EXPECT_EQ(takeEvents(), steps[i].events) << i;
      EXPECT_EQ((node->getState() & NSF_ICMP_UNREACHABLE) != 0, steps[i].unreachable) << i;
   }
}

TEST_F(IcmpPollTest, TheProxysAnswerIsARoundTripALossOrNothing)
{
   // 9999 is still a round trip, recorded as the collector's maximum, while 10000 is a full loss.
   // Text that is not entirely a non-negative number, and any agent error, records nothing at all:
   // "12abc" is not read as 12.
   struct Case
   {
      const wchar_t *answer;
      Statistics expected;
   } cases[] = {
       {L"12", {true, 12, 0}},     {L"9999", {true, IcmpStatCollector::MAX_RESPONSE_TIME, 0}},
       {L"10000", {true, 0, 100}}, {L"abc", {false, 0, 0}},
       {L"12abc", {false, 0, 0}},  {L"-5", {false, 0, 0}},
       {L"", {false, 0, 0}},       {L"!408", {false, 0, 0}},
       {L"!404", {false, 0, 0}},   {L"!406", {false, 0, 0}},
       {L"!500", {false, 0, 0}},
   };
   int n = 0;
   for (const Case &c : cases)
   {
      // A new address and node for each case, so that no statistics are left from the one before.
      std::wstring address = L"10.21.0." + std::to_wstring(++n);
      SetAnswer(address.c_str(), c.answer);
      std::shared_ptr<Node> node = proxiedNode(address.c_str());
      node->icmpPoll(nullptr);
      Statistics s = StatisticsOf(*node, L"PRI");
      EXPECT_EQ(s.present, c.expected.present) << c.answer;
      EXPECT_EQ(s.loss, c.expected.loss) << c.answer;
      // The last round trip is compared only for answered pings; a loss has none to show.
      if (c.expected.present && (c.expected.loss == 0))
      {
         EXPECT_EQ(s.last, c.expected.last) << c.answer;
      }
      // The poll has to be marked complete even when the answer was unusable.
      EXPECT_NE(node->getPollState(6).getLastCompleted(), 0) << c.answer;
   }
   // No node has more than one loss here, below the three needed for a change of state.
   EXPECT_TRUE(takeEvents().empty());
}

TEST_F(IcmpPollTest, AnUnusableProxyPingsNothingButThePollCompletes)
{
   // A good answer is ready, so the missing statistics can only come from the state of the proxy.
   SetAnswer(L"10.22.0.1", L"5");
   std::shared_ptr<Node> node = proxiedNode(L"10.22.0.1");
   proxy->setStateBits(DCSF_UNREACHABLE);
   node->icmpPoll(nullptr);
   EXPECT_FALSE(StatisticsOf(*node, L"PRI").present);
   EXPECT_TRUE(node->getIcmpStatCollectors().isEmpty());
   EXPECT_NE(node->getPollState(6).getLastCompleted(), 0);
}

TEST_F(IcmpPollTest, MarkedChildrenOnUsableAddressesArePolledUnderTheirNamesCutTo63Characters)
{
   std::shared_ptr<Node> node = proxiedNode(L"10.23.0.1");
   SetAnswer(L"10.23.0.1", L"3");
   SetAnswer(L"10.23.0.2", L"4");
   SetAnswer(L"10.23.0.3", L"5");
   // With "N:" in front the name is 72 characters long; the collector keeps 63, the prefix and 61
   // of the 70 letters.
   std::wstring longName(70, L'x');
   struct Child
   {
      std::wstring name;
      const wchar_t *address;
      // The second child has an address that would answer but no mark, the third a mark but a
      // link-local address. Each fails one condition only, so both conditions are tested.
      uint32_t flags;
   } children[] = {
       {longName, L"10.23.0.2", IF_INCLUDE_IN_ICMP_POLL},
       {L"unmarked", L"10.23.0.3", 0},
       {L"link-local", L"169.254.1.1", IF_INCLUDE_IN_ICMP_POLL},
   };
   for (const Child &c : children)
   {
      InterfaceInfo info(1);
      wcslcpy(info.name, c.name.c_str(), 256);
      info.ipAddrList.add(Address(c.address, 16));
      std::shared_ptr<Interface> iface = node->createNewInterface(&info, false, false);
      ASSERT_NE(iface, nullptr);
      iface->setFlags(c.flags);
   }
   node->icmpPoll(nullptr);
   StringList collectors = node->getIcmpStatCollectors();
   std::wstring cut = (L"N:" + longName).substr(0, 63);
   ASSERT_EQ(collectors.size(), 2);
   EXPECT_STREQ(collectors.get(0), cut.c_str());
   EXPECT_STREQ(collectors.get(1), L"PRI");
   EXPECT_EQ(StatisticsOf(*node, cut.c_str()).last, 4u);
}

TEST_F(IcmpPollTest, TheServerPingsItsTargetsButNoLoopbackPrimary)
{
   auto node = Insert(std::make_shared<Node>(L"local", Address(L"127.0.0.1"), 0));
   InetAddressList targets;
   targets.add(Address(L"127.0.0.2"));
   targets.add(Address(L"127.0.0.3"));
   node->setIcmpTargets(targets);
   node->icmpPoll(nullptr);
   StringList collectors = node->getIcmpStatCollectors();
   // Two collectors and no "PRI" show that the loopback primary address was left out.
   ASSERT_EQ(collectors.size(), 2);
   EXPECT_STREQ(collectors.get(0), L"A:127.0.0.2");
   EXPECT_STREQ(collectors.get(1), L"A:127.0.0.3");
   Statistics answered = StatisticsOf(*node, L"A:127.0.0.2");
   EXPECT_TRUE(answered.present);
   EXPECT_EQ(answered.loss, 0u);
}

TEST_F(IcmpPollTest, AnAddressThatNeverAnswersMakesThePrimaryUnreachable)
{
   SilentSubnet subnet;
   if (!subnet.unavailable().empty())
      GTEST_SKIP() << subnet.unavailable();
   auto node = Insert(std::make_shared<Node>(L"silent", subnet.silentAddress(9), 0));
   for (int i = 0; i < 3; i++)
      node->icmpPoll(nullptr);
   // Three polls are just enough for the change of state, and it is announced once.
   EXPECT_EQ(takeEvents(), std::vector<uint32_t>{SYS_ICMP_UNREACHABLE});
   EXPECT_TRUE(node->getState() & NSF_ICMP_UNREACHABLE);
   Statistics lost = StatisticsOf(*node, L"PRI");
   EXPECT_TRUE(lost.present);
   EXPECT_EQ(lost.loss, 100u);
}

TEST_F(IcmpPollTest, ScheduledPollsLeaveTheWorkerFreeWhileTheirPingsAreUnanswered)
{
   SilentSubnet subnet;
   if (!subnet.unavailable().empty())
      GTEST_SKIP() << subnet.unavailable();
   // Long enough that no unanswered ping can end before the pool's only
   // worker has run everything queued ahead of the probe below.
   g_icmpPingTimeout = 3000;
   // With a single worker the tasks run one after another, in the order they are queued.
   g_pollerThreadPool = ThreadPoolCreate(L"POLLERS", 1, 1);
   std::vector<std::shared_ptr<Node>> nodes = {Insert(std::make_shared<Node>(L"silent-1", subnet.silentAddress(20), 0)),
                                               Insert(std::make_shared<Node>(L"silent-2", subnet.silentAddress(21), 0)),
                                               Insert(std::make_shared<Node>(L"answering", Address(L"127.0.0.1"), 0))};
   InetAddressList targets;
   targets.add(Address(L"127.0.0.4"));
   nodes[2]->setIcmpTargets(targets);
   for (const std::shared_ptr<Node> &node : nodes)
   {
      node->setIcmpPolling(1);
      // Moves the last poll 61 seconds back; lockForIcmpPoll() has to accept the node before its
      // poll may be queued.
      node->getPollState(ICMP_STATE).setLastCompleted(time(nullptr) - 61);
      ASSERT_TRUE(node->lockForIcmpPoll());
      // The poller counts from its registration until its poll has ended, which is what lets
      // GetPollerCount() show polls that still wait for their pings.
      PollerInfo *poller = RegisterPoller(PollType::ICMP, node);
      ThreadPoolExecuteTask(g_pollerThreadPool, [node, poller] { node->doIcmpPoll(poller); });
   }
   // Stays at -1 if the probe never runs, which fails the check below.
   std::atomic<int> runningWhenWorkerFree{-1};
   // Queued behind the three polls, so it runs once the worker has left them all. If a poll kept
   // the worker until its pings had ended, the silent ones would be finished by now and the count
   // would be below 2.
   ThreadPoolExecuteTask(g_pollerThreadPool, [&] { runningWhenWorkerFree = GetPollerCount(PollType::ICMP); });

   // An expectation and not an assertion: after a timeout the pool still has to be destroyed and
   // its global cleared. The probe also refers to a local variable, so the pool must be gone
   // before the test returns.
   EXPECT_TRUE(WaitUntil([] { return GetPollerCount(PollType::ICMP) == 0; }, 30000));
   ThreadPoolDestroy(g_pollerThreadPool);
   g_pollerThreadPool = nullptr;
   // At least 2 and not exactly 3, because the poll of the answering node may or may not have
   // ended by then.
   EXPECT_GE(runningWhenWorkerFree.load(), 2) << "both unanswered polls were still waiting for their pings";
   const struct
   {
      const wchar_t *target;
      uint32_t loss;
   } expected[] = {{L"PRI", 100}, {L"PRI", 100}, {L"A:127.0.0.4", 0}};
   for (size_t i = 0; i < nodes.size(); i++)
   {
      Statistics s = StatisticsOf(*nodes[i], expected[i].target);
      EXPECT_TRUE(s.present) << i;
      EXPECT_EQ(s.loss, expected[i].loss) << i;
      // A poll still pending would keep the node from being locked for its next one.
      EXPECT_FALSE(nodes[i]->getPollState(6).isPending()) << i;
      EXPECT_NE(nodes[i]->getPollState(6).getLastCompleted(), 0) << i;
   }
}
