// SNMP through an agent: the test agent relays each request to the test
// snmpd, so what a proxy transport reads must equal what a direct transport
// reads from the same agent; and the agent's failures (refusal, its own
// SNMP time-out, no answer at all) must end a request the way the SNMP
// library expects.
#include "agent-test-fixture.h"
#include "snmp-peer.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovsrv-snmp-proxy-transport.h>

namespace
{
const wchar_t *SYS_NAME = L".1.3.6.1.2.1.1.5.0";
// Fixture tables of the test agent: the machine's own interface table
// changes while other tests add and remove interfaces.
const wchar_t *ENTITY = L".1.3.6.1.2.1.47";
const wchar_t *BRIDGE = L".1.3.6.1.2.1.17";

std::vector<std::string> WalkedOids(SNMP_Transport *transport, const wchar_t *root, uint32_t *rc)
{
   std::vector<std::string> oids;
   *rc = SnmpWalk(transport, root,
                  [&oids](SNMP_Variable *v) -> uint32_t
                  {
                     char text[512];
                     oids.push_back(v->getName().toStringA(text, sizeof(text)));
                     return SNMP_ERR_SUCCESS;
                  });
   return oids;
}

std::unique_ptr<SNMP_PDU> SysNameRequest()
{
   auto request = std::make_unique<SNMP_PDU>(SNMP_GET_REQUEST, SnmpNewRequestId());
   request->bindVariable(new SNMP_Variable(SYS_NAME));
   return request;
}

// One GET of sysName.0 with the library's request logic; the result code.
uint32_t RequestSysName(SNMP_Transport *transport, uint32_t timeoutMs, int retries)
{
   SNMP_PDU *response = nullptr;
   uint32_t rc = transport->doRequest(SysNameRequest().get(), &response, timeoutMs, retries);
   delete response;
   return rc;
}

std::wstring SysName(SNMP_Transport *transport, uint32_t *rc)
{
   wchar_t name[256] = L"";
   *rc = SnmpGetEx(transport, SYS_NAME, nullptr, 0, name, sizeof(name), SG_STRING_RESULT);
   return name;
}
} // namespace

class SnmpProxyTest : public AgentLinkTest
{
 protected:
   std::shared_ptr<AgentConnection> connection;

   SnmpProxyTest() : AgentLinkTest(L"snmp.proxy") {}

   void TearDown() override
   {
      connection.reset();
      AgentLinkTest::TearDown();
   }

   void connect()
   {
      startAgent();
      connection = connectToAgent();
      ASSERT_TRUE(connection->isConnected());
   }

   // A transport through the test agent to the test snmpd.
   std::unique_ptr<SNMP_ProxyTransport> proxy(SNMP_SecurityContext *context, SNMP_Version version = SNMP_VERSION_2C)
   {
      auto t = std::make_unique<SNMP_ProxyTransport>(connection, InetAddress::LOOPBACK, SnmpPeer::get().agentPort());
      t->setSnmpVersion(version);
      t->setSecurityContext(context);
      return t;
   }
};

TEST_F(SnmpProxyTest, ReadsWhatTheDeviceAnswersDirectly)
{
   REQUIRE_SNMP_PEER();
   connect();
   auto direct = SnmpPeer::get().community(SNMP_VERSION_2C);
   auto t = proxy(new SNMP_SecurityContext("public"));
   EXPECT_TRUE(t->isProxyTransport());
   EXPECT_TRUE(t->getPeerIpAddress().equals(InetAddress::LOOPBACK));
   EXPECT_EQ(SnmpPeer::get().agentPort(), t->getPort());

   uint32_t rc;
   EXPECT_EQ(L"ovtest-agent", SysName(t.get(), &rc));
   EXPECT_EQ(SNMP_ERR_SUCCESS, rc);
   for (const wchar_t *root : {ENTITY, BRIDGE})
   {
      uint32_t directRc;
      std::vector<std::string> expected = WalkedOids(direct.get(), root, &directRc);
      ASSERT_EQ(SNMP_ERR_SUCCESS, directRc);
      ASSERT_FALSE(expected.empty());
      EXPECT_EQ(expected, WalkedOids(t.get(), root, &rc));
      EXPECT_EQ(SNMP_ERR_SUCCESS, rc);
   }
}

TEST_F(SnmpProxyTest, RequestCarriesDeviceAndTimeout)
{
   REQUIRE_SNMP_PEER();
   connect();
   auto t = proxy(new SNMP_SecurityContext("public"));
   ASSERT_EQ(SNMP_ERR_SUCCESS, RequestSysName(t.get(), 1234, 0));

   std::shared_ptr<OVCPMessage> sent = agent.lastReceived(CMD_SNMP_REQUEST);
   ASSERT_NE(nullptr, sent);
   EXPECT_TRUE(sent->getFieldAsInetAddress(VID_IP_ADDRESS).equals(InetAddress::LOOPBACK));
   EXPECT_EQ(SnmpPeer::get().agentPort(), sent->getFieldAsUInt16(VID_PORT));
   EXPECT_EQ(1234u, sent->getFieldAsUInt32(VID_TIMEOUT));
   size_t size = 0;
   ASSERT_NE(nullptr, sent->getBinaryFieldPtr(VID_PDU, &size));
   EXPECT_EQ(size, sent->getFieldAsUInt32(VID_PDU_SIZE));
}

// Engine discovery and the encrypted exchange all pass through the agent.
TEST_F(SnmpProxyTest, WalksOverV3)
{
   REQUIRE_SNMP_PEER();
   connect();
   auto t = proxy(SnmpPeer::get().user(SNMP_AUTH_SHA256, SNMP_ENCRYPT_AES_128), SNMP_VERSION_3);
   auto direct = SnmpPeer::get().community(SNMP_VERSION_2C);
   uint32_t rc, directRc;
   EXPECT_EQ(WalkedOids(direct.get(), ENTITY, &directRc), WalkedOids(t.get(), ENTITY, &rc));
   EXPECT_EQ(SNMP_ERR_SUCCESS, rc);
}

// The agent's time-out is no answer: each retry asks the agent again, and a
// reply is read once.
TEST_F(SnmpProxyTest, AgentTimeoutIsNoAnswer)
{
   REQUIRE_SNMP_PEER();
   connect();
   auto t = proxy(new SNMP_SecurityContext("no-such-community"));
   EXPECT_EQ(SNMP_ERR_TIMEOUT, RequestSysName(t.get(), 200, 1));
   EXPECT_EQ(2u, agent.countReceived(CMD_SNMP_REQUEST));

   std::unique_ptr<SNMP_PDU> request = SysNameRequest();

   ASSERT_EQ(1, t->sendMessage(request.get(), 200));
   SNMP_PDU *pdu = request.get();
   EXPECT_EQ(0, t->readMessage(&pdu, 0));
   EXPECT_EQ(nullptr, pdu);
   EXPECT_EQ(-1, t->readMessage(&pdu, 0));
   EXPECT_TRUE(waitForDebugLine(L"SNMP_ProxyTransport::readMessage(127.0.0.1): rcc=408"));
}

// An agent that refuses the request, or answers it without a readable PDU,
// has answered: there is nothing more to wait for, and a retry would fare no
// better.
TEST_F(SnmpProxyTest, AnswerWithoutPduEndsTheRequest)
{
   REQUIRE_SNMP_PEER();
   const struct
   {
      const char *name;
      bool refuse;
      const char *reply;
   } cases[] = {
      {"refused", true, ""},
      {"garbage PDU", false, "garbage"},
      {"no PDU", false, "no-pdu"},
   };
   connect();
   auto t = proxy(new SNMP_SecurityContext("public"));
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.name);
      // The agent reads its configuration per request, and none is running.
      agentConfig().unknownCommands.clear();
      if (c.refuse)
         agentConfig().unknownCommands.insert(CMD_SNMP_REQUEST);
      agentConfig().options["snmp.reply"] = c.reply;
      agent.clearReceived();
      EXPECT_EQ(SNMP_ERR_COMM, RequestSysName(t.get(), 1000, 2));
      EXPECT_EQ(1u, agent.countReceived(CMD_SNMP_REQUEST));
   }
}

TEST_F(SnmpProxyTest, SilentAgentGivesNoReply)
{
   REQUIRE_SNMP_PEER();
   agentConfig().options["snmp.silent"] = "yes";
   connect();
   connection->setCommandTimeout(500);
   auto t = proxy(new SNMP_SecurityContext("public"));
   std::unique_ptr<SNMP_PDU> request = SysNameRequest();
   EXPECT_EQ(-1, t->sendMessage(request.get(), 200));
   SNMP_PDU *pdu = nullptr;
   EXPECT_EQ(-1, t->readMessage(&pdu, 0));
   EXPECT_EQ(nullptr, pdu);
   EXPECT_TRUE(waitForDebugLine(L"SNMP_ProxyTransport::sendMessage(127.0.0.1): request timeout"));
}
