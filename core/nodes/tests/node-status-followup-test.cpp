// The status poll's follow-up against the test agent, the test snmpd and a
// scripted agent of sysUpTime: restarts seen from the uptime, the clock
// offset warning, the agent's health events and bits, and an unreachable
// node left alone.
#include "python-snmp-peer.h"
#include "reconcile-fixture.h"
#include "snmp-peer.h"
#include "test-agent.h"

#include <ovcore-classes-interface.h>
#include <ovcore-events-codes.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <unistd.h>

namespace
{
// The offset in the poll's "Remote system time is ..., offset N ms" line.
long MeasuredClockOffset(const std::vector<std::wstring> &messages)
{
   for (const std::wstring &message : messages)
   {
      size_t at = message.find(L", offset ");
      if (message.find(L"Remote system time is") != std::wstring::npos && at != std::wstring::npos)
         return std::wcstol(message.c_str() + at + 9, nullptr, 10);
   }
   return 0;
}

class StatusFollowUp : public ReconcileTest
{
 protected:
   // The node's state bits as the status poll sets them.
   class StateNode : public Node
   {
    public:
      using Node::Node;
      void setStateBits(uint32_t state) { m_state = state; }
      uint32_t stateBits() const { return getState(); }
   };

   std::shared_ptr<StateNode> stateNode(uint16_t agentPort)
   {
      auto node = Insert(std::make_shared<StateNode>(L"host", InetAddress::LOOPBACK, 0));
      node->setCapabilities(NC_IS_NATIVE_AGENT);
      node->setAgentPort(agentPort);
      node->setPollRequestor(&log, 1);
      return node;
   }
};

TEST_F(StatusFollowUp, ASmallerUptimeIsOneRestartThatResyncsTheInterfaces)
{
   TestAgent agent;
   ASSERT_TRUE(agent.start());
   auto node = stateNode(agent.port());
   for (const char *uptime : {"1000", "2000", "0x10"})
   {
      agent.config().options["value:System.Uptime"] = uptime;
      node->statusPollFollowUp(1);
   }
   EXPECT_EQ(log.count(L"System was restarted since last status poll"), 1);
   EXPECT_GT(node->getChildrenCount(OBJECT_INTERFACE), 0) << "the restart read the agent's interfaces";
   time_t now = time(nullptr);
   EXPECT_GE(node->getBootTime(), now - 17);
   EXPECT_LE(node->getBootTime(), now - 16 + 1);
}

TEST_F(StatusFollowUp, WithConfigurationPollsOffTheRestartIsToldButNotResynced)
{
   TestAgent agent;
   ASSERT_TRUE(agent.start());
   auto node = stateNode(agent.port());
   node->setFlags(NF_DISABLE_CONF_POLL);
   for (const char *uptime : {"500", "10"})
   {
      agent.config().options["value:System.Uptime"] = uptime;
      node->statusPollFollowUp(1);
   }
   EXPECT_EQ(log.count(L"Interface resync skipped (configuration poll disabled)"), 1);
   EXPECT_EQ(node->getChildrenCount(OBJECT_INTERFACE), 0);
}

// The offset the poll measures is the agent's, give or take half the
// round trip's imbalance, so the warning is held to the offset it reports.
TEST_F(StatusFollowUp, AClockOffsetAbove5SecondsWarns)
{
   for (int64_t offset : {int64_t(-5001), int64_t(5000), int64_t(-6000), int64_t(4000)})
   {
      TestAgentConfig config;
      config.clockOffsetMs = offset;
      TestAgent agent(config);
      ASSERT_TRUE(agent.start());
      auto node = stateNode(agent.port());
      log.messages.clear();
      node->statusPollFollowUp(1);
      ASSERT_EQ(log.count(L"Remote system time is"), 1) << offset;
      long measured = MeasuredClockOffset(log.messages);
      EXPECT_NEAR(static_cast<double>(measured), static_cast<double>(offset), 1000.0);
      EXPECT_EQ(log.count(L"Time difference exceeds 5 seconds"), (std::labs(measured) > 5000) ? 1 : 0) << measured;
      ResetObjectStore();
      InitObjects();
   }
}

TEST_F(StatusFollowUp, AgentHealthPostsItsProblemsAndSetsItsBits)
{
   TestAgent agent;
   agent.config().options["value:Agent.LogFile.Status"] = "3";
   agent.config().options["value:Agent.LocalDatabase.Status"] = "7";
   agent.config().options["value:Agent.IsUserAgentInstalled"] = "1";
   agent.config().options["value:Agent.IsRestartPending"] = "1";
   ASSERT_TRUE(agent.start());
   auto node = stateNode(agent.port());
   takeEvents();
   node->statusPollFollowUp(1);
   std::vector<SeenEvent> events = takeEvents();
   std::map<uint32_t, std::map<std::wstring, std::wstring>> byCode;
   for (const SeenEvent &e : events)
      byCode[e.code] = e.parameters;
   EXPECT_EQ(byCode[SYS_AGENT_LOG_PROBLEM][L"status"], L"3");
   EXPECT_EQ(byCode[SYS_AGENT_LOG_PROBLEM][L"description"], L"could not open");
   EXPECT_EQ(byCode[SYS_AGENT_LOCAL_DB_PROBLEM][L"description"], L"unknown problem");
   EXPECT_TRUE(node->getCapabilities() & NC_HAS_USER_AGENT);
   EXPECT_TRUE(node->stateBits() & NSF_AGENT_RESTART_PENDING);

   agent.config().options["value:Agent.IsRestartPending"] = "no";
   node->statusPollFollowUp(1);
   EXPECT_FALSE(node->stateBits() & NSF_AGENT_RESTART_PENDING) << "a text that is no number clears the bit";
}

TEST_F(StatusFollowUp, AnUnreachableNodeLosesItsBootTimeAndIsNotAsked)
{
   TestAgent agent;
   agent.config().options["value:System.Uptime"] = "1000";
   ASSERT_TRUE(agent.start());
   auto node = stateNode(agent.port());
   node->statusPollFollowUp(1);
   ASSERT_NE(node->getBootTime(), 0);
   node->setStateBits(DCSF_UNREACHABLE);
   agent.clearReceived();
   log.messages.clear();
   node->statusPollFollowUp(1);
   EXPECT_EQ(node->getBootTime(), 0);
   EXPECT_TRUE(agent.received().empty());
   EXPECT_EQ(log.count(L"Remote system time"), 0);
}

// sysUpTime from a scripted agent, one poll for each reading in
// hundredths: unsigned in all 32 bits, counted on across the wrap of the
// counter, and a restart only where the uptime really went back.
TEST_F(StatusFollowUp, SysUpTimeIsUnsignedAndItsWrapIsNoRestart)
{
   const std::string ticksFile = "/tmp/ovuptime-" + std::to_string(getpid());
   std::ofstream(ticksFile) << 0;
   PythonSnmpPeer agent(UPTIME_AGENT, {ticksFile});
   ASSERT_NE(agent.port(), 0);
   const int64_t wrapSeconds = (int64_t(1) << 32) / 100;
   const struct
   {
      const char *why;
      std::vector<uint32_t> ticks;
      int restarts;
      int64_t uptime; // seconds, after the last reading
   } cases[] = {
       {"crossing 2^31 hundredths", {0x7FFFFF00u, 0x80000100u}, 0, 0x80000100u / 100},
       {"the counter runs over", {0xFFFFFF00u, 3000}, 0, wrapSeconds + 30},
       {"and goes on from there", {0xFFFFFF00u, 3000, 9000}, 0, wrapSeconds + 90},
       {"going back after the run-over", {0xFFFFFF00u, 3000, 1000}, 1, 10},
       {"going back from past 2^31", {0x80000100u, 500}, 1, 5},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.why);
      auto node = Insert(std::make_shared<Node>(L"snmp", InetAddress::LOOPBACK, 0));
      node->setCapabilities(NC_IS_SNMP);
      node->setSnmpPort(agent.port());
      node->setSnmpSecurityContext(SNMP_SecurityContext("public"));
      node->setPollRequestor(&log, 1);
      log.messages.clear();
      for (uint32_t ticks : c.ticks)
      {
         std::ofstream(ticksFile) << ticks;
         node->statusPollFollowUp(1);
      }
      EXPECT_EQ(log.count(L"System was restarted since last status poll"), c.restarts);
      time_t now = time(nullptr);
      EXPECT_GE(node->getBootTime(), now - c.uptime - 1);
      EXPECT_LE(node->getBootTime(), now - c.uptime + 1);
   }
   unlink(ticksFile.c_str());
}

TEST_F(StatusFollowUp, AnSnmpOnlyNodeTakesItsBootTimeFromSysUpTime)
{
   REQUIRE_SNMP_PEER();
   auto node = Insert(std::make_shared<Node>(L"snmp", InetAddress::LOOPBACK, 0));
   node->setCapabilities(NC_IS_SNMP);
   node->setSnmpPort(SnmpPeer::get().agentPort());
   node->setSnmpSecurityContext(SNMP_SecurityContext("public"));
   node->statusPollFollowUp(1);
   time_t now = time(nullptr);
   EXPECT_GT(node->getBootTime(), 0);
   EXPECT_LE(node->getBootTime(), now);
}
} // namespace
