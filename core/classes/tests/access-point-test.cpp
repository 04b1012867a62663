// The access point: its state machine with the events it posts and the
// status it contributes, its radios and peer, and its status poll: the
// state from the bridge with the disappearance grace period (test clock),
// and the ping fallback through a zone proxy, whose agent is the test agent
// on 127.0.0.1 answering "Icmp.Ping(...)" from its options.
#include "lookup-tree.h"
#include "test-agent.h"
#include "wireless-fixture.h"

#include <ovcore-classes-zone.h>
#include <ovcore-events-builder.h>
#include <ovcore-nodes-node.h>

#include <ovsrv-agent-errors.h>
#include <ovsrvflags.h>
#include <ovstring.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace
{
// "ping:<address>" holds the answer or, after "error ", the agent error.
uint32_t PingMetric(TestAgentSession &session, const std::wstring &name, std::wstring *value)
{
   std::string option = session.config().option("ping");
   if (option.rfind("error ", 0) == 0)
      return static_cast<uint32_t>(std::stoul(option.substr(6)));
   *value = std::wstring(option.begin(), option.end());
   return ERR_SUCCESS;
}

uint32_t NoPingList(TestAgentSession &, const std::wstring &, StringList *)
{
   return ERR_UNKNOWN_METRIC;
}

TestAgentMetricFamilyRegistration s_ping(L"Icmp.Ping(", {PingMetric, NoPingList});

class TestNode : public Node
{
 public:
   using Node::Node;
   void setStateBits(uint32_t bits) { m_state = bits; }
};

constexpr int32_t ZONE_UIN = 5;

class AccessPointTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      signal(SIGPIPE, SIG_IGN);
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      SetEventObserver(
          [this](const PostedEvent &event)
          {
             std::lock_guard<std::mutex> guard(m_eventLock);
             m_events.push_back(event);
          });
      domain = Insert(std::make_shared<WirelessDomain>(L"campus"));
      accessPoint = Insert(std::make_shared<AccessPoint>(L"ap-1", 7, TestMac(1)));
      accessPoint->attachToDomain(domain->getId(), 0);
      accessPoint->publish();
   }
   void TearDown() override
   {
      SetEventObserver(nullptr);
      accessPoint.reset();
      domain.reset();
      ResetObjectStore();
   }

   std::vector<uint32_t> eventCodes()
   {
      std::lock_guard<std::mutex> guard(m_eventLock);
      std::vector<uint32_t> codes;
      for (const PostedEvent &event : m_events)
         codes.push_back(event.code);
      m_events.clear();
      return codes;
   }
   PostedEvent lastEvent()
   {
      std::lock_guard<std::mutex> guard(m_eventLock);
      return m_events.back();
   }
   void bringTo(AccessPointState state)
   {
      accessPoint->updateState(state);
      eventCodes();
   }

   TestClassesClock clock;
   std::shared_ptr<WirelessDomain> domain;
   std::shared_ptr<AccessPoint> accessPoint;

 private:
   std::mutex m_eventLock;
   std::vector<PostedEvent> m_events;
};
} // namespace

TEST_F(AccessPointTest, StateChangesPostTheirEventAndStampTheTimeItWentDown)
{
   struct Step
   {
      AccessPointState state;
      std::vector<uint32_t> events;
      AccessPointState prevState;
      bool downSinceFirstStep;
   } steps[] = {
      {AP_UP, {}, AP_UP, false},
      {AP_UNPROVISIONED, {SYS_AP_UNPROVISIONED}, AP_UP, true},
      {AP_DOWN, {SYS_AP_DOWN}, AP_UNPROVISIONED, true},
      {AP_DOWN, {}, AP_UNPROVISIONED, true},
      {AP_UP, {SYS_AP_UP}, AP_UNPROVISIONED, false},
      {AP_UNKNOWN, {SYS_AP_UNKNOWN}, AP_UNPROVISIONED, false},
   };
   time_t firstStep = 0;
   for (size_t i = 0; i < sizeof(steps) / sizeof(steps[0]); i++)
   {
      const Step &step = steps[i];
      accessPoint->updateState(step.state);
      if ((firstStep == 0) && (accessPoint->getDownSince() != 0))
         firstStep = accessPoint->getDownSince();
      EXPECT_EQ(eventCodes(), step.events) << i;
      EXPECT_EQ(accessPoint->getApState(), step.state) << i;
      EXPECT_EQ(accessPoint->getPrevState(), step.prevState) << i;
      if (step.downSinceFirstStep)
         EXPECT_EQ(accessPoint->getDownSince(), firstStep) << i;
      clock.advance(60);
   }
   // Unknown leaves up too: the time is taken anew.
   EXPECT_EQ(accessPoint->getDownSince(), clock.now() - 60);
}

TEST_F(AccessPointTest, AStateEventNamesTheAccessPointsData)
{
   auto controller = Insert(std::make_shared<Node>(L"wlc", Address(L"10.9.9.9"), 0));
   accessPoint->attachToDomain(domain->getId(), controller->getId());
   accessPoint->setIpAddress(InetAddress::parse("10.9.0.7"));
   accessPoint->updateInfo(L"Acme", nullptr, L"SN-7");
   accessPoint->updateState(AP_DOWN);
   PostedEvent event = lastEvent();
   EXPECT_EQ(event.code, static_cast<uint32_t>(SYS_AP_DOWN));
   EXPECT_EQ(event.sourceObjectId, accessPoint->getId());
   std::vector<std::wstring> names, values;
   for (size_t i = 0; i < event.parameterNames.size(); i++)
   {
      names.push_back(event.parameterNames[i].cstr());
      values.push_back(event.parameterValues[i].cstr());
   }
   EXPECT_EQ(names, (std::vector<std::wstring>{L"domainId", L"controllerId", L"macAddr", L"ipAddr", L"vendor", L"model", L"serialNumber",
                                                L"state"}));
   wchar_t domainId[16], controllerId[16];
   swprintf(domainId, 16, L"0x%08X", domain->getId());
   swprintf(controllerId, 16, L"0x%08X", controller->getId());
   EXPECT_EQ(values, (std::vector<std::wstring>{domainId, controllerId, L"02:00:00:00:00:01", L"10.9.0.7", L"Acme", L"", L"SN-7", L"2"}));
}

TEST_F(AccessPointTest, AnUnmanagedAccessPointChangesStateWithoutEvents)
{
   accessPoint->setMgmtStatus(false);
   eventCodes();
   accessPoint->updateState(AP_DOWN);
   EXPECT_EQ(accessPoint->getApState(), AP_DOWN);
   EXPECT_TRUE(eventCodes().empty());
}

TEST_F(AccessPointTest, TheStateGivesTheStatusAndItsReason)
{
   struct Case
   {
      AccessPointState state;
      int status;
      const wchar_t *explanation;
   } cases[] = {
      {AP_UP, STATUS_NORMAL, L"Access point state: UP"},
      {AP_UNPROVISIONED, STATUS_MAJOR, L"Access point state: UNPROVISIONED"},
      {AP_DOWN, STATUS_CRITICAL, L"Access point state: DOWN"},
      {AP_UNKNOWN, STATUS_UNKNOWN, L""},
   };
   for (const Case &c : cases)
   {
      accessPoint->updateState(c.state);
      StringBuffer explanation;
      EXPECT_EQ(accessPoint->getAdditionalMostCriticalStatus(&explanation), c.status) << c.state;
      EXPECT_STREQ(explanation.cstr(), c.explanation) << c.state;
      EXPECT_EQ(accessPoint->getStatus(), c.status) << c.state;
   }
}

TEST_F(AccessPointTest, RadiosAreFoundByIndexAndBssid)
{
   StructArray<RadioInterfaceInfo> radios;
   radios.add(TestRadio(1, L"radio-2g", 0x21));
   radios.add(TestRadio(2, L"radio-5g", 0x22));
   accessPoint->endSave(accessPoint->beginSave());
   accessPoint->updateRadioInterfaces(radios);
   EXPECT_NE(accessPoint->getModified() & CHANGE_RADIO_LIST, 0u);
   accessPoint->endSave(accessPoint->beginSave());
   accessPoint->updateRadioInterfaces(radios);
   EXPECT_EQ(accessPoint->getModified() & CHANGE_RADIO_LIST, 0u) << "the same radios again are no change";

   EXPECT_TRUE(accessPoint->isMyRadio(2u));
   EXPECT_FALSE(accessPoint->isMyRadio(3u));
   const uint8_t bssid[6] = {0x02, 0xAA, 0, 0, 0, 0x22}, other[6] = {0x02, 0xAA, 0, 0, 0, 0x23};
   EXPECT_TRUE(accessPoint->isMyRadio(bssid));
   EXPECT_FALSE(accessPoint->isMyRadio(other));
   wchar_t radioName[64] = L"stale";
   accessPoint->getRadioName(2, radioName, 64);
   EXPECT_STREQ(radioName, L"radio-5g");
   accessPoint->getRadioName(9, radioName, 64);
   EXPECT_STREQ(radioName, L"");
   std::vector<MacAddress> bssids = accessPoint->getRadioBSSID();
   ASSERT_EQ(bssids.size(), 2u);
   EXPECT_EQ(bssids[1], MacAddress(bssid, 6));
}

TEST_F(AccessPointTest, ASamePeerIsNoChangeButClearingAlwaysIs)
{
   auto node = Insert(std::make_shared<Node>(L"switch", Address(L"10.9.1.1"), 0));
   auto iface = Insert(std::make_shared<Interface>(L"port-1", node->getId(), 0));
   accessPoint->setPeer(node.get(), iface.get(), LL_PROTO_LLDP);
   accessPoint->endSave(accessPoint->beginSave());
   accessPoint->setPeer(node.get(), iface.get(), LL_PROTO_LLDP);
   EXPECT_EQ(accessPoint->getModified() & CHANGE_AP_DATA, 0u);
   accessPoint->clearPeer();
   accessPoint->endSave(accessPoint->beginSave());
   accessPoint->clearPeer();
   EXPECT_NE(accessPoint->getModified() & CHANGE_AP_DATA, 0u);
   EXPECT_EQ(accessPoint->getPeerNodeId(), 0u);
}

TEST_F(AccessPointTest, TheBridgeReportsTheStateAndNoPingIsTried)
{
   WirelessBridge();
   accessPoint->setIpAddress(InetAddress::parse("127.0.0.1"));
   WirelessControllerBridge *bridge = nullptr;
   domain->setCustomAttribute(L"wlanlink", SharedString(L"TESTBRIDGE"), 0, StateChange::IGNORE);
   bridge = domain->getBridgeInterface();
   ASSERT_NE(bridge, nullptr);

   WirelessBridge().setState(7, AP_UNPROVISIONED);
   PollerMessages session;
   accessPoint->statusPollFromController(&session, 1, nullptr, nullptr, bridge);
   EXPECT_EQ(accessPoint->getApState(), AP_UNPROVISIONED);
   EXPECT_TRUE(session.contains(L"      State reported by bridge interface is UNPROVISIONED\r\n"));

   // Without a state from the bridge the access point is unknown, down in
   // its grace period; it is never pinged.
   WirelessBridge().setState(7, AP_UNKNOWN);
   session.messages.clear();
   accessPoint->statusPollFromController(&session, 1, nullptr, nullptr, bridge);
   EXPECT_EQ(accessPoint->getApState(), AP_UNKNOWN);
   EXPECT_TRUE(session.contains(L"\x7Fw      Unable to get AP state from bridge interface\r\n"));
   EXPECT_FALSE(session.contains(L"ICMP ping"));
   accessPoint->markAsDisappeared();
   EXPECT_EQ(accessPoint->getGracePeriodStart(), clock.now());
   accessPoint->updateState(AP_UP);
   accessPoint->statusPollFromController(&session, 1, nullptr, nullptr, bridge);
   EXPECT_EQ(accessPoint->getApState(), AP_DOWN);
   domain->deleteCustomAttribute(L"wlanlink");
}

TEST_F(AccessPointTest, WithoutAddressOrSourceTheStateIsUnknown)
{
   PollerMessages session;
   accessPoint->statusPollFromController(&session, 1, nullptr, nullptr, nullptr);
   EXPECT_EQ(accessPoint->getApState(), AP_UNKNOWN);
   EXPECT_TRUE(session.contains(L"Unable to get AP state from controller"));
   EXPECT_FALSE(session.contains(L"ICMP ping"));
}

class AccessPointPingTest : public AccessPointTest
{
 protected:
   void SetUp() override
   {
      AccessPointTest::SetUp();
      SetServerFlag(AF_ENABLE_ZONING);
      ASSERT_TRUE(agent.start());
      zone = Insert(std::make_shared<Zone>(ZONE_UIN, L"site"));
      proxy = Insert(std::make_shared<TestNode>(L"proxy", Address(L"127.0.0.1"), ZONE_UIN));
      proxy->setAgentPort(agent.port());
      proxy->setCapabilities(NC_IS_NATIVE_AGENT);
      zone->addProxy(*proxy);
      controller = Insert(std::make_shared<Node>(L"wlc", Address(L"10.5.0.1"), ZONE_UIN));
      accessPoint->attachToDomain(domain->getId(), controller->getId());
      accessPoint->setIpAddress(InetAddress::parse("10.5.0.77"));
   }
   void TearDown() override
   {
      agent.stop();
      controller.reset();
      proxy.reset();
      zone.reset();
      AccessPointTest::TearDown();
   }

   AccessPointState pollWithAnswer(const char *answer)
   {
      agent.config().options["ping"] = answer;
      accessPoint->statusPollFromController(&session, 1, controller.get(), nullptr, nullptr);
      return accessPoint->getApState();
   }

   TestAgent agent;
   PollerMessages session;
   std::shared_ptr<Zone> zone;
   std::shared_ptr<TestNode> proxy;
   std::shared_ptr<Node> controller;
};

TEST_F(AccessPointPingTest, TheProxysPingAnswerDecidesTheState)
{
   struct Case
   {
      const char *answer;
      AccessPointState before;
      AccessPointState after;
   } cases[] = {
      {"9999", AP_DOWN, AP_UNPROVISIONED}, {"10000", AP_UP, AP_DOWN},       {"12", AP_UP, AP_UNKNOWN},
      {"", AP_DOWN, AP_UNPROVISIONED},     {"abc", AP_DOWN, AP_UNKNOWN},    {"-5", AP_DOWN, AP_UNKNOWN},
      {"12ms", AP_DOWN, AP_UNKNOWN},       {"error 500", AP_DOWN, AP_UNKNOWN},
   };
   for (const Case &c : cases)
   {
      // Down after unprovisioned, so that an answer brings unprovisioned back.
      bringTo(AP_UNPROVISIONED);
      bringTo(c.before);
      EXPECT_EQ(pollWithAnswer(c.answer), c.after) << c.answer;
   }
   EXPECT_TRUE(session.contains(L"      Starting ICMP ping via proxy\r\n"));
   EXPECT_TRUE(session.contains(L"\x7F"
                                L"e      responded to ICMP ping\r\n"));
   EXPECT_TRUE(session.contains(L"\x7F"
                                L"e      no response to ICMP ping\r\n"));
   EXPECT_FALSE(session.contains(L"not supported"));
}

TEST_F(AccessPointPingTest, AProxyWithoutThePingMetricOrReachableAgentGivesUnknown)
{
   bringTo(AP_DOWN);
   EXPECT_EQ(pollWithAnswer("error 404"), AP_UNKNOWN);
   EXPECT_TRUE(session.contains(L"\x7Fw      ICMP ping metric is not supported by proxy agent (PING subagent may not be loaded)\r\n"));

   bringTo(AP_DOWN);
   proxy->setStateBits(DCSF_UNREACHABLE);
   EXPECT_EQ(pollWithAnswer("1"), AP_UNKNOWN);
   EXPECT_TRUE(session.contains(L"\x7F"
                                L"e      ICMP proxy not available\r\n"));
}
