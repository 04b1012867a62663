// The server's built-in SNMP agent on 127.0.0.1 against net-snmp's snmpget,
// snmpgetnext and snmpset, and against requests of our own SNMP library for
// what the tools cannot be made to send (a stale engine time, a discovery
// that asks for no report). The community and the passwords are watched for
// in every log line.
#include "../snmp-agent.h"
#include "core-db-environment.h"
#include "snmp-tool-state.h"
#include "log-capture.h"
#include "wait-until.h"

#include <ovcore-comm.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-server.h>

#include <ovversion.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace
{
const char *COMMUNITY = "agent-community-7";
const char *USER = "agentuser";
const char *AUTH_PASSWORD = "agent-auth-secret";
const char *PRIV_PASSWORD = "agent-priv-secret";
const time_t UPTIME_SECONDS = 90061;

struct Setting
{
   const wchar_t *name;
   const wchar_t *value;
};

std::string RunTool(const std::string &command)
{
   std::string output;
   FILE *pipe = popen((command + " 2>&1").c_str(), "r");
   if (pipe == nullptr)
      return output;
   char buffer[512];
   while (fgets(buffer, sizeof(buffer), pipe) != nullptr)
      output += buffer;
   pclose(pipe);
   return output;
}

class BuiltInSnmpAgentTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      if (access("/usr/bin/snmpget", X_OK) != 0)
         GTEST_SKIP() << "net-snmp tools are not installed";
      UsePrivateSnmpToolState();
      log = std::make_unique<LogCapture>(9);
      // Port 0: the kernel chooses, and the agent tells which.
      for (const Setting &setting : {Setting{L"SNMP.Agent.Enable", L"1"},
                                     {L"SNMP.Agent.ListenerPort", L"0"},
                                     {L"SNMP.Agent.AllowedVersions", L"7"},
                                     {L"SNMP.Agent.CommunityString", L"agent-community-7"},
                                     {L"SNMP.Agent.V3.UserName", L"agentuser"},
                                     {L"SNMP.Agent.V3.AuthenticationPassword", L"agent-auth-secret"},
                                     {L"SNMP.Agent.V3.EncryptionPassword", L"agent-priv-secret"},
                                     {L"SNMP.Agent.V3.AuthenticationMethod", L"2"},
                                     {L"SNMP.Agent.V3.EncryptionMethod", L"2"}})
         ASSERT_TRUE(ConfigWriteStr(setting.name, setting.value, true));
      StartSNMPAgent();
      ASSERT_TRUE(IsSNMPAgentRunning());
      ASSERT_TRUE(WaitUntil([] { return SNMPAgentListeningPort() != 0; }));
      port = SNMPAgentListeningPort();
   }
   void TearDown() override
   {
      StopSNMPAgent();
      if (log == nullptr)
         return;
      std::string lines = log->dump();
      for (const char *secret : {COMMUNITY, "renamed-community", AUTH_PASSWORD, PRIV_PASSWORD})
      {
         size_t found = lines.find(secret);
         EXPECT_EQ(found, std::string::npos) << secret << " reached the log: "
                                             << lines.substr(lines.rfind('\n', found) + 1,
                                                             lines.find('\n', found) - lines.rfind('\n', found));
      }
   }

   std::string run(const std::string &tool, const std::string &options, const std::string &oids)
   {
      return RunTool("/usr/bin/" + tool + " -M /nonexistent -m '' -On -r 0 -t 1 " + options + " 127.0.0.1:" + std::to_string(port) + " " +
                     oids);
   }

   uint16_t port = 0;
   std::unique_ptr<LogCapture> log;
};

// A client of our own SNMP library with a context the test sets up.
class RawClient
{
 public:
   RawClient(uint16_t port, SNMP_SecurityContext *context)
   {
      m_transport.createUDPTransport(InetAddress::LOOPBACK, port);
      m_transport.setSecurityContext(context);
   }

   void send(SNMP_Command command, uint32_t requestId, bool reportable = true)
   {
      SNMP_PDU request(command, requestId, SNMP_VERSION_3);
      request.setReportable(reportable);
      request.bindVariable(new SNMP_Variable(L".1.3.6.1.2.1.1.1.0"));
      m_transport.sendMessage(&request, 1000);
   }
   std::unique_ptr<SNMP_PDU> receive()
   {
      SNMP_PDU *pdu = nullptr;
      m_transport.readMessage(&pdu, 5000);
      return std::unique_ptr<SNMP_PDU>(pdu);
   }

 private:
   SNMP_UDPTransport m_transport;
};

SNMP_SecurityContext *AgentUserWithEngineTime(int32_t offsetSeconds)
{
   auto context = new SNMP_SecurityContext(USER, AUTH_PASSWORD, PRIV_PASSWORD, SNMP_AUTH_SHA1, SNMP_ENCRYPT_AES_128);
   SNMP_Engine engine = GetSNMPAgentEngine();
   context->setAuthoritativeEngine(SNMP_Engine(engine.getId(), engine.getIdLength(), 0, engine.getAdjustedTime() + offsetSeconds));
   return context;
}

SNMP_SecurityContext *DiscoveryContext()
{
   auto context = new SNMP_SecurityContext();
   context->setSecurityModel(SNMP_SECURITY_MODEL_USM);
   return context;
}
} // namespace

TEST_F(BuiltInSnmpAgentTest, AnswersAndRefusalsOfTheTools)
{
   const std::string v1 = std::string("-v1 -c ") + COMMUNITY;
   const std::string v2c = std::string("-v2c -c ") + COMMUNITY;
   const std::string authPriv = std::string("-v3 -u ") + USER + " -l authPriv -a SHA -A " + AUTH_PASSWORD + " -x AES -X " + PRIV_PASSWORD;
   const std::string timeout = "Timeout: No Response";
   // clang-format off
   struct Case
   {
      const char *name;
      std::string tool, options, oids, expected;
      Setting setting;
   } cases[] = {
       // Seconds may pass between setting the start time and the answer on a busy machine.
       {"v2c uptime", "snmpget", v2c, ".1.3.6.1.2.1.1.3.0", "Timeticks: (900", {}},
       {"v2c description", "snmpget", v2c, ".1.3.6.1.2.1.1.1.0", "STRING: \"Orvane Server " ORVANE_VERSION_STRING_A "\"", {}},
       {"v2c next after description", "snmpgetnext", v2c, ".1.3.6.1.2.1.1.1.0", ".1.3.6.1.2.1.1.2.0 = OID: .1.3.6.1.4.1.57163.1.2", {}},
       {"v2c next after uptime", "snmpgetnext", v2c, ".1.3.6.1.2.1.1.3.0", ".1.3.6.1.2.1.1.3.0 = No more variables left in this MIB View", {}},
       {"v2c next from the group's root", "snmpgetnext", v2c, ".1.3.6.1.2.1.1", ".1.3.6.1.2.1.1.1.0 = STRING", {}},
       {"v2c sysContact", "snmpget", v2c, ".1.3.6.1.2.1.1.4.0", "No Such Object available on this agent at this OID", {}},
       {"v1 description", "snmpget", v1, ".1.3.6.1.2.1.1.1.0", "STRING: \"Orvane Server", {}},
       {"v2c wrong community", "snmpget", "-v2c -c public", ".1.3.6.1.2.1.1.1.0", timeout, {}},
       {"v2c set is ignored", "snmpset", v2c, ".1.3.6.1.2.1.1.4.0 s admin", timeout, {}},
       {"v2c while only version 3 is allowed", "snmpget", v2c, ".1.3.6.1.2.1.1.1.0", timeout, {L"SNMP.Agent.AllowedVersions", L"4"}},
       {"v2c with the old community after a change", "snmpget", v2c, ".1.3.6.1.2.1.1.1.0", timeout,
        {L"SNMP.Agent.CommunityString", L"renamed-community"}},
       {"v2c with the new community after a change", "snmpget", "-v2c -c renamed-community", ".1.3.6.1.2.1.1.1.0", "STRING",
        {L"SNMP.Agent.CommunityString", L"renamed-community"}},
       {"v3 authPriv", "snmpget", authPriv, ".1.3.6.1.2.1.1.1.0 .1.3.6.1.2.1.1.2.0", ".1.3.6.1.2.1.1.2.0 = OID: .1.3.6.1.4.1.57163.1.2", {}},
       {"v3 authPriv while only version 3 is allowed", "snmpget", authPriv, ".1.3.6.1.2.1.1.1.0", "STRING", {L"SNMP.Agent.AllowedVersions", L"4"}},
       {"v3 set is ignored", "snmpset", authPriv, ".1.3.6.1.2.1.1.4.0 s admin", timeout, {}},
       {"v3 unknown user", "snmpget", "-v3 -u nobody -l authNoPriv -a SHA -A whatever-pw", ".1.3.6.1.2.1.1.1.0", "Unknown user name", {}},
       {"v3 wrong authentication password", "snmpget", std::string("-v3 -u ") + USER + " -l authNoPriv -a SHA -A wrong-password",
        ".1.3.6.1.2.1.1.1.0", "Authentication failure", {}},
       {"v3 without privacy for a user with privacy", "snmpget", std::string("-v3 -u ") + USER + " -l authNoPriv -a SHA -A " + AUTH_PASSWORD,
        ".1.3.6.1.2.1.1.1.0", "authorizationError", {}},
       {"v3 without authentication for a user with it", "snmpget", std::string("-v3 -u ") + USER + " -l noAuthNoPriv", ".1.3.6.1.2.1.1.1.0",
        "authorizationError", {}},
   };
   // clang-format on
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      // As a change made on another cluster node arrives, which traces every variable it applies.
      if (c.setting.name != nullptr)
         ConfigApplyChanges({{c.setting.name, c.setting.value}});
      g_serverStartTime = time(nullptr) - UPTIME_SECONDS;
      std::string output = run(c.tool, c.options, c.oids);
      EXPECT_NE(output.find(c.expected), std::string::npos) << output;
      ConfigApplyChanges({{L"SNMP.Agent.AllowedVersions", L"7"}, {L"SNMP.Agent.CommunityString", L"agent-community-7"}});
   }
}

TEST_F(BuiltInSnmpAgentTest, ReportsOfEngineDiscoveryAndTimeWindow)
{
   const SNMP_ObjectId unknownEngineIds = SNMP_ObjectId::parse(L".1.3.6.1.6.3.15.1.1.4.0");
   const SNMP_ObjectId notInTimeWindows = SNMP_ObjectId::parse(L".1.3.6.1.6.3.15.1.1.2.0");
   struct Case
   {
      const char *name;
      std::function<SNMP_SecurityContext *()> context;
      SNMP_Command command;
      bool reportable;
      // What the reply to the case is, or null when none is due: a second,
      // answered request of the same client then gets the first reply.
      const SNMP_ObjectId *reportCounter;
   } cases[] = {
       {"discovery", DiscoveryContext, SNMP_GET_REQUEST, true, &unknownEngineIds},
       {"discovery asking for no report", DiscoveryContext, SNMP_GET_REQUEST, false, nullptr},
       {"151 seconds behind the engine", [] { return AgentUserWithEngineTime(-151); }, SNMP_GET_REQUEST, true, &notInTimeWindows},
       {"151 seconds ahead of the engine", [] { return AgentUserWithEngineTime(151); }, SNMP_GET_REQUEST, true, &notInTimeWindows},
       {"100 seconds behind the engine", [] { return AgentUserWithEngineTime(-100); }, SNMP_GET_REQUEST, true, nullptr},
       {"set", [] { return AgentUserWithEngineTime(0); }, SNMP_SET_REQUEST, true, nullptr},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      RawClient client(port, c.context());
      client.send(c.command, 100, c.reportable);
      bool answered = (c.reportCounter != nullptr) || (c.command == SNMP_GET_REQUEST && c.reportable);
      if (!answered)
         client.send(SNMP_GET_REQUEST, 200);
      std::unique_ptr<SNMP_PDU> reply = client.receive();
      ASSERT_NE(reply, nullptr);
      EXPECT_EQ(reply->getRequestId(), answered ? 100u : 200u);
      if (c.reportCounter == nullptr)
         continue;
      ASSERT_EQ(reply->getCommand(), SNMP_REPORT);
      ASSERT_EQ(reply->getNumVariables(), 1u);
      EXPECT_EQ(reply->getVariable(0)->getName(), *c.reportCounter);
      EXPECT_EQ(reply->getVariable(0)->getType(), static_cast<uint32_t>(ASN_COUNTER32));
      EXPECT_EQ(reply->getVariable(0)->getValueAsUInt(), 1u);
      EXPECT_TRUE(reply->getAuthoritativeEngine().equalsId(GetSNMPAgentEngine()));
   }
}

TEST_F(BuiltInSnmpAgentTest, EncryptionWithoutAuthenticationLeavesAUserWithoutPrivacy)
{
   ASSERT_TRUE(ConfigWriteStr(L"SNMP.Agent.V3.AuthenticationMethod", L"0", true));
   EXPECT_TRUE(log->contains(L"SNMPv3 encryption without authentication is not allowed, encryption disabled for built-in SNMP agent"));
   EXPECT_TRUE(log->contains(L"SNMPv3 user for built-in SNMP agent set to \"agentuser\" (authentication: none, encryption: none)"));
   std::string output = run("snmpget", std::string("-v3 -u ") + USER + " -l noAuthNoPriv", ".1.3.6.1.2.1.1.1.0");
   EXPECT_NE(output.find("STRING: \"Orvane Server"), std::string::npos) << output;
}
