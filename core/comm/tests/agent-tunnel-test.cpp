// The agent tunnel listener on 127.0.0.1 with the throw-away server
// certificate of the tunnel tests, an internal CA made by openssl for this
// run, and test agents presenting certificates made by openssl (OU the node
// GUID, CN the tunnel GUID; revoked; none): attachment and refusals, the
// bind exchange and the reconnection with the issued certificate, binding
// by mapping data or by the agent's address, the unbound-tunnel handling
// (a node created for an agent no node matches included) and the renewal
// test.
#include "agent-tunnel-fixture.h"
#include "network-namespace.h"
#include <ovcore-nodes-tunnel-binding.h>

#include <ovcore-comm-console.h>
#include <ovcore-nodes-unbound-tunnels.h>
#include <ovlog.h>
#include <ovsrvbufferconsole.h>

#include <future>

namespace
{
// Each test connects agents with a chosen certificate or none, then compares the setup reply with
// the server's own view: the node's tunnel, the tunnel counts, the events and the certificate log.
// A bind that issues a certificate waits for the agent's answers, so it runs in a std::async task
// while the test thread plays the agent. After a bind the agent drops its tunnel and connects
// again with the new certificate to be attached. Since the listener lives as long as the suite,
// table-driven tests mostly drop the agent and wait for the count to reach zero between cases. The
// renewal test uses no listener at all.
class AgentTunnelTest : public AgentTunnelFixture
{
 protected:
   // The error texts of the tunnel set-up errors posted so far.
   static std::vector<std::wstring> setupErrors()
   {
      std::vector<std::wstring> errors;
      // Events are collected with a wait, because one may be posted after the agent already has
      // its setup reply.
      for (const auto &event : WaitForEvents(100, 500))
         if (event->getCode() == SYS_TUNNEL_SETUP_ERROR)
            errors.push_back(EventParameter(*event, L"error"));
      return errors;
   }
};

TEST_F(AgentTunnelTest, CertificateOfTheNodesTunnelAttachesTheAgentToTheNode)
{
   // The same GUID goes into the node and into the certificate's CN; the agent is attached because
   // the two agree.
   uuid tunnelId = uuid::generate();
   node->setTunnelId(tunnelId, L"");
   Agent *agent = connect(issueFor(*node, tunnelId, "attached"));
   ASSERT_NE(agent, nullptr);
   EXPECT_TRUE(isBound(agent));
   std::shared_ptr<AgentTunnel> tunnel = GetTunnelForNode(node->getId());
   ASSERT_NE(tunnel, nullptr);
   EXPECT_STREQ(tunnel->getHostname(), L"agent-host.example");
   EXPECT_EQ(GetAgentTunnelCount(AgentTunnelKind::ALL, true), 1);
   EXPECT_EQ(GetAgentTunnelCount(AgentTunnelKind::AGENT_PROXY, true), 0);
   StringBufferConsole console;
   ShowAgentTunnels(&console);
   wchar_t row[128];
   // The row is searched as plain text, so its widths, column order and values must match what
   // ShowAgentTunnels() prints. The numbers are padded, to four places for the tunnel and seven
   // for the node.
   swprintf(row, 128, L"%4d | %7u | IN  | NO  |     0 | 127.0.0.1                | agent-host", static_cast<int>(tunnel->getId()),
            node->getId());
   EXPECT_NE(wcsstr(console.getOutput(), row), nullptr) << "the console lists the tunnel under its node";
   EXPECT_NE(WaitForEvent(SYS_TUNNEL_OPEN, node->getId()), nullptr);
}

TEST_F(AgentTunnelTest, ReconnectionWithOtherHostDataIsReported)
{
   uuid tunnelId = uuid::generate();
   node->setTunnelId(tunnelId, L"");
   std::string certificate = issueFor(*node, tunnelId, "reconnecting");
   // The cases build on each other. The first connection has nothing earlier to differ from, the
   // second repeats its host name, and the third differs from the second, so reordering them
   // changes the expected results.
   struct
   {
      const wchar_t *hostname;
      bool mismatch;
   } cases[] = {{L"agent-host.example", false}, {L"agent-host.example", false}, {L"moved.example", true}};
   for (const auto &c : cases)
   {
      // Clears the events of the previous connection, so a mismatch counted below belongs to this
      // case.
      DropQueuedEvents();
      Agent *agent = connect(certificate, [&c](OVCPMessage &msg) { msg.setField(VID_HOSTNAME, c.hostname); });
      ASSERT_NE(agent, nullptr);
      ASSERT_TRUE(isBound(agent));
      bool reported = false;
      for (const auto &event : WaitForEvents(10, 500))
         reported |= (event->getCode() == SYS_TUNNEL_HOST_DATA_MISMATCH) && (EventParameter(*event, L"newHostName") == c.hostname);
      EXPECT_EQ(reported, c.mismatch) << std::string(c.hostname, c.hostname + wcslen(c.hostname));
   }
}

TEST_F(AgentTunnelTest, AgentsThatCannotBeAttachedWaitUnboundOrAreRefused)
{
   uuid tunnelId = uuid::generate();
   node->setTunnelId(tunnelId, L"");
   // The OU names the right node but the CN is a GUID the node does not have, so the node is found
   // and the tunnel id check fails.
   issueFor(*node, uuid::generate(), "stale");
   issueFor(*node, tunnelId, "revoked");
   // revoke() writes the list file that the next line loads, so it has to come first.
   s_certificates->revoke("revoked");
   AddLocalCRL(s_certificates->crl().c_str());
   struct
   {
      const char *name;
      std::string certificate;
      bool connectionKept;
      std::wstring error;
   } cases[] = {
       {"tunnel id not the node's", "stale", true, L"Tunnel ID "},
       {"no certificate", "", true, L"Agent certificate not provided"},
       {"revoked certificate", "revoked", false, L"Certificate is revoked"},
   };
   for (const auto &c : cases)
   {
      Agent *agent = connect(c.certificate);
      ASSERT_NE(agent, nullptr) << c.name;
      // A refusal shows as a missing setup reply and not as a failed connect(). The two harmless
      // cases do get a reply, but one that says unbound.
      EXPECT_EQ(agent->setupReply != nullptr, c.connectionKept) << c.name;
      if (c.connectionKept)
         EXPECT_FALSE(isBound(agent)) << c.name;
      else
         EXPECT_TRUE(agent->tunnel.waitForEnd(5000)) << c.name;
      std::vector<std::wstring> errors = setupErrors();
      ASSERT_EQ(errors.size(), 1u) << c.name;
      // Compares only the beginning of the text, since the message about a tunnel id goes on with
      // values that differ on every run.
      EXPECT_EQ(errors[0].rfind(c.error, 0), 0u) << c.name << ": " << std::string(errors[0].begin(), errors[0].end());
      agent->tunnel.drop();
      EXPECT_TRUE(WaitUntil([] { return GetAgentTunnelCount(AgentTunnelKind::ALL, false) == 0; })) << c.name;
   }
   EXPECT_EQ(GetTunnelForNode(node->getId()), nullptr);
}

TEST_F(AgentTunnelTest, BoundAgentGetsACertificateAndReconnectsWithIt)
{
   // The node and the agent get different random ids on purpose; the mismatch event is looked for
   // further down.
   node->setAgentId(uuid::generate());
   Agent *agent = connect("", [](OVCPMessage &msg) { msg.setField(VID_AGENT_ID, uuid::generate()); });
   ASSERT_NE(agent, nullptr);
   uint32_t tunnelId = unboundTunnelId();
   ASSERT_NE(tunnelId, 0u);
   DropQueuedEvents();

   // BindAgentTunnel() returns only after the agent has answered. Called on this thread it would
   // wait for messages that answerBind() could not yet send.
   auto bind = std::async(std::launch::async, [&] { return BindAgentTunnel(tunnelId, node->getId(), 0, MAP_CERTIFICATE_BY_SUBJECT); });
   OVCPMessage issued;
   EXPECT_EQ(answerBind(agent, "issued", &issued), static_cast<uint32_t>(ERR_SUCCESS));
   EXPECT_EQ(bind.get(), static_cast<uint32_t>(RCC_SUCCESS));
   // The agent is told to reset its tunnel, which is its cue to come back with the new
   // certificate.
   EXPECT_NE(agent->tunnel.waitForMessage(CMD_RESET_TUNNEL, 0, 5000), nullptr);
   EXPECT_EQ(BindAgentTunnel(tunnelId, node->getId(), 0, MAP_CERTIFICATE_BY_SUBJECT), static_cast<uint32_t>(RCC_OUT_OF_STATE_REQUEST))
       << "one exchange per tunnel";
   agent->tunnel.drop();

   EXPECT_EQ(issued.getFieldAsGUID(VID_GUID), node->getGuid());
   EXPECT_EQ(issued.getFieldAsString(VID_NAME), node->getGuid().toString()) << "OU is the node's GUID";
   EXPECT_EQ(issued.getFieldAsString(VID_HOSTNAME), issued.getFieldAsGUID(VID_TUNNEL_GUID).toString()) << "CN is the tunnel GUID";
   EXPECT_EQ(node->getTunnelId(), issued.getFieldAsGUID(VID_TUNNEL_GUID));
   // The bind counts as pending until the agent has returned with its certificate; the flag is
   // gone once the reconnection below is attached.
   EXPECT_TRUE(node->getRuntimeFlags() & NDF_TUNNEL_BIND_PENDING);
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM certificate_action_log WHERE operation=1 AND cert_type=2"), L"1");
   bool mismatchPosted = false;
   for (const auto &event : WaitForEvents(10, 500))
      mismatchPosted |= (event->getCode() == SYS_TUNNEL_AGENT_ID_MISMATCH);
   EXPECT_TRUE(mismatchPosted) << "a different agent id is reported, and the bind goes on";

   Agent *reconnected = connect("issued");
   ASSERT_NE(reconnected, nullptr);
   EXPECT_TRUE(isBound(reconnected));
   EXPECT_FALSE(node->getRuntimeFlags() & NDF_TUNNEL_BIND_PENDING);
   EXPECT_TRUE(node->getRuntimeFlags() & NDF_RECHECK_CAPABILITIES);

   // Unbinding undoes the whole state: the node loses its tunnel id, the open tunnel is closed and
   // a second kind of row appears in the certificate log.
   EXPECT_EQ(UnbindAgentTunnel(node->getId(), 0), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_TRUE(node->getTunnelId().isNull());
   EXPECT_TRUE(reconnected->tunnel.waitForEnd(5000)) << "unbinding shuts the node's tunnel down";
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM certificate_action_log WHERE operation=2"), L"1");
}

TEST_F(AgentTunnelTest, CertificateRequestsOutsideAnExchangeAreRefused)
{
   Agent *agent = connect();
   ASSERT_NE(agent, nullptr);
   // The key can be freed at once, because the encoded request already holds the public part and
   // the signature.
   EVP_PKEY *key = EVP_RSA_gen(2048);
   std::vector<uint8_t> request = MakeCertificateRequest(key);
   EVP_PKEY_free(key);
   // The request is well formed and differs from that of answerBind() just in its id, which
   // belongs to no bind request. The refusal therefore comes from the missing exchange.
   OVCPMessage certificateRequest(CMD_REQUEST_CERTIFICATE, agent->tunnel.nextRequestId());
   certificateRequest.setField(VID_CERTIFICATE, request.data(), request.size());
   agent->tunnel.sendMessage(certificateRequest);
   std::unique_ptr<OVCPMessage> answer = agent->tunnel.waitForMessage(CMD_NEW_CERTIFICATE, certificateRequest.getId(), 5000);
   ASSERT_NE(answer, nullptr);
   EXPECT_EQ(answer->getFieldAsUInt32(VID_RCC), static_cast<uint32_t>(ERR_OUT_OF_STATE_REQUEST));
   EXPECT_FALSE(answer->isFieldExist(VID_CERTIFICATE));
}

TEST_F(AgentTunnelTest, AgentWithItsOwnCertificateIsBoundByItsMappingData)
{
   // This subject has no GUIDs, so neither node nor tunnel can be read from it. The flag in the
   // setup message tells the server that the certificate was not issued by the bind exchange.
   s_certificates->issue("external", "/O=Elsewhere/CN=external-agent");
   auto externallyProvisioned = [](OVCPMessage &msg) { msg.setField(VID_EXT_PROVISIONED_CERT, static_cast<int16_t>(1)); };
   Agent *agent = connect("external", externallyProvisioned);
   ASSERT_NE(agent, nullptr);
   uint32_t tunnelId = unboundTunnelId();
   ASSERT_NE(tunnelId, 0u);
   EXPECT_EQ(BindAgentTunnel(tunnelId, node->getId(), 0, MAP_CERTIFICATE_BY_TEMPLATE_ID), static_cast<uint32_t>(RCC_INVALID_ARGUMENT))
       << "the certificate has no template id";
   // A method outside the known values is refused as an argument error. Both refused calls leave
   // the tunnel unbound and usable for the next attempt.
   EXPECT_EQ(BindAgentTunnel(tunnelId, node->getId(), 0, static_cast<CertificateMappingMethod>(4)),
             static_cast<uint32_t>(RCC_INVALID_ARGUMENT));
   // Needs no second thread: the agent keeps its own certificate, so there is no exchange to
   // answer and the call returns by itself.
   EXPECT_EQ(BindAgentTunnel(tunnelId, node->getId(), 0, MAP_CERTIFICATE_BY_CN), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_NE(agent->tunnel.waitForMessage(CMD_RESET_TUNNEL, 0, 5000), nullptr);
   agent->tunnel.drop();
   // What is stored depends on the mapping method; by CN it is the certificate's common name, and
   // reconnecting agents are found by it.
   EXPECT_STREQ(node->getCertificateMappingData().cstr(), L"external-agent");

   Agent *reconnected = connect("external", externallyProvisioned);
   ASSERT_NE(reconnected, nullptr);
   EXPECT_TRUE(isBound(reconnected));

   auto other = Insert(std::make_shared<Node>(L"other-node", Address(L"10.0.0.3"), 0));
   // Connects while the previous tunnel is still open, and the existence of another node does not
   // influence the match.
   Agent *second = connect("external", externallyProvisioned);
   ASSERT_NE(second, nullptr);
   EXPECT_TRUE(isBound(second)) << "the same data attaches to the same node again";

   EXPECT_EQ(UnbindAgentTunnel(node->getId(), 0), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_TRUE(node->getCertificateMappingData().isEmpty());
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM certificate_action_log"), L"0") << "nothing to revoke without a tunnel id";
   Agent *third = connect("external", externallyProvisioned);
   ASSERT_NE(third, nullptr);
   EXPECT_FALSE(isBound(third)) << "the mapping is gone with the unbind";
   // The unbind closes the node's tunnels in its own time; waiting here leaves the third agent as
   // the single tunnel that unboundTunnelId() can identify.
   ASSERT_TRUE(WaitUntil([] { return GetAgentTunnelCount(AgentTunnelKind::ALL, true) == 0; }));
   // Read before the fourth agent connects, since with two unbound tunnels the helper would return
   // 0.
   uint32_t thirdId = unboundTunnelId();
   Agent *fourth = connect("external", externallyProvisioned);
   ASSERT_NE(fourth, nullptr);
   EXPECT_EQ(BindAgentTunnel(thirdId, other->getId(), 0, MAP_CERTIFICATE_BY_CN), static_cast<uint32_t>(RCC_SUCCESS));
   std::vector<std::shared_ptr<InboundAgentTunnel>> unbound = GetUnboundTunnels();
   ASSERT_EQ(unbound.size(), 2u);
   // The order of the list is not relied on: the fourth tunnel is whichever is not the third.
   uint32_t fourthId = (unbound[0]->getId() == thirdId) ? unbound[1]->getId() : unbound[0]->getId();
   // Mapping data must point to one node. "external-agent" was free after the unbind and now
   // belongs to other-node, so the original node cannot have it back.
   EXPECT_EQ(BindAgentTunnel(fourthId, node->getId(), 0, MAP_CERTIFICATE_BY_CN), static_cast<uint32_t>(RCC_CERT_MAPPING_DATA_IN_USE))
       << "the data is another node's now";
}

TEST_F(AgentTunnelTest, IdleUnboundTunnelsAreHandledByTheConfiguredAction)
{
   struct
   {
      const wchar_t *timeout;
      const wchar_t *action;
      bool shutDown;
      bool eventPosted;
   } cases[] = {
       {L"-1", L"0", false, false}, {L"0", L"0", true, false},  {L"3600", L"0", false, false},
       {L"0", L"1", false, true},   {L"0", L"2", false, false},
   };
   for (const auto &c : cases)
   {
      ConfigWriteStr(L"AgentTunnels.UnboundTunnelTimeout", c.timeout, true);
      ConfigWriteStr(L"AgentTunnels.UnboundTunnelTimeoutAction", c.action, true);
      Agent *agent = connect();
      ASSERT_NE(agent, nullptr);
      DropQueuedEvents();
      // Runs one pass directly, so the test does not depend on when the server would do it.
      ProcessUnboundTunnels();
      std::wstring label = std::wstring(L"timeout ") + c.timeout + L", action " + c.action;
      // A close that should happen gets up to five seconds; one that should not is watched for 300
      // ms, which each such case costs in full.
      EXPECT_EQ(agent->tunnel.waitForEnd(c.shutDown ? 5000 : 300), c.shutDown) << std::string(label.begin(), label.end());
      bool posted = false;
      for (const auto &event : WaitForEvents(10, 300))
         posted |= (event->getCode() == SYS_UNBOUND_TUNNEL) && (EventParameter(*event, L"idleTimeout") == c.timeout);
      EXPECT_EQ(posted, c.eventPosted) << std::string(label.begin(), label.end());
      agent->tunnel.drop();
      EXPECT_TRUE(WaitUntil([] { return GetAgentTunnelCount(AgentTunnelKind::ALL, false) == 0; }));
   }
}

TEST_F(AgentTunnelTest, AnAgentWithoutCertificateIsAttachedByItsAddressOnlyWhenTheSettingSaysSo)
{
   // No node is found by a loopback address, so the agent comes from this
   // host's end of a veth pair of the test's own.
   NetworkNamespace own("ovtun", PeerNetwork());
   // Where the namespace cannot be set up, the test is skipped with the reason instead of failing.
   if (!own.unavailable().empty())
      GTEST_SKIP() << own.unavailable();
   InetAddress local = own.hostEnd();
   auto owner = Insert(std::make_shared<Node>(L"address-owner", local, 0));
   struct
   {
      const char *name;
      const wchar_t *setting;
      uint32_t source;
      bool bound;
   } cases[] = {
       {"setting off", L"0", local.getAddressV4(), false},
       {"setting on", L"1", local.getAddressV4(), true},
       {"setting on, no node has the loopback address", L"1", INADDR_LOOPBACK, false},
   };
   for (const auto &c : cases)
   {
      ConfigWriteStr(L"AgentTunnels.BindByIPAddress", c.setting, true);
      // Every case starts with a leftover tunnel id and subject on the node, so the checks for a
      // bound agent can show that attaching by address clears both.
      owner->setTunnelId(uuid::generate(), L"OU=earlier,CN=earlier");
      DropQueuedEvents();
      Agent *agent = connect("", nullptr, c.source);
      ASSERT_NE(agent, nullptr) << c.name;
      EXPECT_EQ(isBound(agent), c.bound) << c.name;
      EXPECT_EQ(GetTunnelForNode(owner->getId()) != nullptr, c.bound) << c.name;
      std::vector<std::wstring> errors = setupErrors();
      // The same missing certificate is an error in one case and not in the other: once the
      // address has attached the agent, no setup error is posted.
      EXPECT_EQ(errors.empty(), c.bound) << c.name << ": the missing certificate is reported when nothing attaches the agent";
      if (c.bound)
      {
         EXPECT_TRUE(owner->getTunnelId().isNull()) << c.name;
         EXPECT_TRUE(owner->getAgentCertificateSubject().isEmpty()) << c.name;
      }
      agent->tunnel.drop();
      // The tunnel is counted as bound or unbound depending on the case, so the wait has to ask
      // for the matching count.
      EXPECT_TRUE(WaitUntil([&c] { return GetAgentTunnelCount(AgentTunnelKind::ALL, c.bound) == 0; })) << c.name;
   }
}

TEST_F(AgentTunnelTest, AnIdleTunnelThatMatchesNoNodeGetsANewNodeOrLosesItWhenTheBindFails)
{
   ConfigWriteStr(L"AgentTunnels.UnboundTunnelTimeout", L"0", true);
   ConfigWriteStr(L"AgentTunnels.UnboundTunnelTimeoutAction", L"3", true);
   // The new node is expected under this container, which is matched by the name given here.
   auto container = Insert(std::make_shared<Container>(L"New Tunnel Nodes"));
   uuid agentId = uuid::generate();
   Agent *agent = connect("",
                          [&agentId](OVCPMessage &msg)
                          {
                             // The system name becomes the name of the new node, by which the test
                             // finds it; the agent id is copied to the node too.
                             msg.setField(VID_SYS_NAME, L"branch-agent");
                             msg.setField(VID_AGENT_ID, agentId);
                          });
   ASSERT_NE(agent, nullptr);
   // The pass binds the node it creates and so waits for the certificate exchange, which this
   // thread answers.
   auto pass = std::async(std::launch::async, [] { ProcessUnboundTunnels(); });
   EXPECT_EQ(answerBind(agent, "created"), static_cast<uint32_t>(ERR_SUCCESS));
   pass.get();

   auto created = std::static_pointer_cast<Node>(FindObjectByName(L"branch-agent", OBJECT_NODE));
   ASSERT_NE(created, nullptr);
   EXPECT_EQ(created->getStatus(), STATUS_UNMANAGED) << "managed only once the agent is back";
   EXPECT_EQ(created->getAgentId(), agentId);
   std::unique_ptr<SharedObjectArray<NetObj>> parents(created->getParents(OBJECT_CONTAINER));
   ASSERT_EQ(parents->size(), 1);
   EXPECT_EQ(parents->get(0)->getId(), container->getId());
   EXPECT_FALSE(created->getTunnelId().isNull());
   EXPECT_NE(agent->tunnel.waitForMessage(CMD_RESET_TUNNEL, 0, 5000), nullptr);
   agent->tunnel.drop();
   // The old unbound tunnel must be gone before the agent returns, so that the tunnel found for
   // the node is the new one.
   ASSERT_TRUE(WaitUntil([] { return GetAgentTunnelCount(AgentTunnelKind::ALL, false) == 0; }));
   Agent *reconnected = connect("created");
   ASSERT_NE(reconnected, nullptr);
   EXPECT_TRUE(isBound(reconnected));
   EXPECT_NE(GetTunnelForNode(created->getId()), nullptr);

   // An agent that refuses the certificate exchange leaves no node behind.
   Agent *refusing = connect("", [](OVCPMessage &msg) { msg.setField(VID_SYS_NAME, L"refusing-agent"); });
   ASSERT_NE(refusing, nullptr);
   // get() above has emptied the future, so the variable can take a second pass.
   pass = std::async(std::launch::async, [] { ProcessUnboundTunnels(); });
   std::unique_ptr<OVCPMessage> bind = refusing->tunnel.waitForMessage(CMD_BIND_AGENT_TUNNEL, 0, 5000);
   ASSERT_NE(bind, nullptr);
   // Answers the bind request with an error at once, in place of the certificate request that
   // answerBind() would send. The pass then ends with a failed bind.
   OVCPMessage refusal(CMD_REQUEST_COMPLETED, bind->getId());
   refusal.setField(VID_RCC, static_cast<uint32_t>(ERR_ENCRYPTION_ERROR));
   refusing->tunnel.sendMessage(refusal);
   // The node is deleted within the pass, so the search below has to wait for its end.
   pass.get();
   EXPECT_TRUE(refusing->tunnel.waitForEnd(5000));
   EXPECT_TRUE(FindObjectByName(L"refusing-agent", OBJECT_NODE) == nullptr) << "the node made for it is deleted";
   EXPECT_TRUE(FindObjectByName(L"branch-agent", OBJECT_NODE) != nullptr);
}

// Every line of the search and the bind names the peer's address, so the
// address-sanitized build sees a use of its text after its end.
TEST_F(AgentTunnelTest, AnIdleTunnelIsBoundToTheNodeThatHasItsAddress)
{
   // At this level the log lines are really formatted, which the check described above depends on;
   // -1 takes the tag's own level away again.
   ovlog_set_debug_level_tag(L"agent.tunnel", 9);
   ConfigWriteStr(L"AgentTunnels.UnboundTunnelTimeout", L"0", true);
   ConfigWriteStr(L"AgentTunnels.UnboundTunnelTimeoutAction", L"2", true);
   auto holder = Insert(std::make_shared<Node>(L"address-holder", InetAddress::LOOPBACK, 0));
   Agent *agent = connect();
   ASSERT_NE(agent, nullptr);
   auto pass = std::async(std::launch::async, [] { ProcessUnboundTunnels(); });
   EXPECT_EQ(answerBind(agent, "holder"), static_cast<uint32_t>(ERR_SUCCESS));
   pass.get();
   ovlog_set_debug_level_tag(L"agent.tunnel", -1);
   EXPECT_FALSE(holder->getTunnelId().isNull());
   EXPECT_NE(agent->tunnel.waitForMessage(CMD_RESET_TUNNEL, 0, 5000), nullptr);
   agent->tunnel.drop();
   ASSERT_TRUE(WaitUntil([] { return GetAgentTunnelCount(AgentTunnelKind::ALL, false) == 0; }));
   Agent *reconnected = connect("holder");
   ASSERT_NE(reconnected, nullptr);
   EXPECT_TRUE(isBound(reconnected));
   EXPECT_NE(GetTunnelForNode(holder->getId()), nullptr);
}

TEST_F(AgentTunnelTest, ChannelRequestsWaitAtLeastHalfASecondWhateverTheCommandTimeout)
{
   // The wait is the command timeout, but at least 500 ms. With a timeout of 100 an answer after
   // 300 ms is still in time because 500 applies; with 700 the setting itself applies and an
   // answer after 1200 ms is too late.
   struct
   {
      const wchar_t *commandTimeout;
      const char *agentDelay;
      bool created;
   } cases[] = {{L"0", "100", true}, {L"100", "300", true}, {L"700", "1200", false}};
   uuid tunnelId = uuid::generate();
   node->setTunnelId(tunnelId, L"");
   std::string certificate = issueFor(*node, tunnelId, "channels");
   for (const auto &c : cases)
   {
      std::string label =
          std::string(c.commandTimeout, c.commandTimeout + wcslen(c.commandTimeout)) + " ms, agent answers in " + c.agentDelay;
      ConfigWriteStr(L"Agent.CommandTimeout", c.commandTimeout, true);
      Agent *agent = connect(certificate);
      ASSERT_NE(agent, nullptr) << label;
      // Set after connecting, since the delay concerns channel requests and not the setup
      // exchange.
      agent->agent.config().options["tunnel.channelDelay"] = c.agentDelay;
      std::shared_ptr<AgentTunnel> tunnel = GetTunnelForNode(node->getId());
      ASSERT_NE(tunnel, nullptr) << label;
      std::shared_ptr<AbstractCommChannel> channel = tunnel->createChannel();
      EXPECT_EQ(channel != nullptr, c.created) << label;
      if (channel != nullptr)
         channel->close();
      // Gives up the test's own reference, so it does not keep the tunnel alive while the count is
      // awaited.
      tunnel.reset();
      agent->tunnel.drop();
      EXPECT_TRUE(WaitUntil([] { return GetAgentTunnelCount(AgentTunnelKind::ALL, true) == 0; })) << label;
   }
}

// openssl s_client offering one TLS version; true when the handshake completed.
bool OpensslHandshake(uint16_t port, const char *version)
{
   // Input from /dev/null ends the client as soon as it is connected, and its exit status tells
   // the result. It is not asked to insist on a trusted certificate, so the test CA does not
   // matter here.
   std::string command = "openssl s_client -connect 127.0.0.1:" + std::to_string(port) + " " + version + " </dev/null >/dev/null 2>&1";
   return std::system(command.c_str()) == 0;
}

TEST_F(AgentTunnelTest, LowestTlsVersionFollowsTheSetting)
{
   // Setting 3 shuts out TLS 1.2. The value 4, above the versions tested, behaves like 2 and does
   // not lock every agent out.
   struct
   {
      const wchar_t *minVersion;
      bool tls12;
      bool tls13;
   } cases[] = {{L"2", true, true}, {L"3", false, true}, {L"4", true, true}};
   for (const auto &c : cases)
   {
      // The listener is not restarted, so the new value must take effect for the next connection.
      ConfigWriteStr(L"AgentTunnels.TLS.MinVersion", c.minVersion, true);
      EXPECT_EQ(OpensslHandshake(s_port, "-tls1_2"), c.tls12) << "minimal version " << static_cast<char>(c.minVersion[0]);
      EXPECT_EQ(OpensslHandshake(s_port, "-tls1_3"), c.tls13) << "minimal version " << static_cast<char>(c.minVersion[0]);
   }
   // SetUp() does not clear this setting, so it is put back for the tests that follow.
   ConfigWriteStr(L"AgentTunnels.TLS.MinVersion", L"2", true);
   EXPECT_TRUE(WaitUntil([] { return GetAgentTunnelCount(AgentTunnelKind::ALL, false) == 0; }));
}

TEST_F(AgentTunnelTest, SixtyFifthConcurrentSetupIsRefused)
{
   // Connections that never start their handshake hold a set-up each.
   std::vector<SOCKET> silent;
   // Each connection sends nothing, so its set-up stays open on the server; 64 of them use up the
   // limit.
   for (int i = 0; i < 64; i++)
   {
      SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
      SockAddrBuffer sa;
      InetAddress::LOOPBACK.fillSockAddr(&sa, s_port);
      // The leading colons pick the socket function, as the fixture has a connect() of its own.
      ASSERT_EQ(::connect(s, &sa.sa, sizeof(sa.sa4)), 0);
      silent.push_back(s);
   }
   // Refused once the listener has taken all of them.
   EXPECT_TRUE(WaitUntil([] { return !OpensslHandshake(s_port, "-tls1_3"); }, 10000)) << "the 65th connection is refused";
   // Closing one silent connection ends its set-up and lowers the number from 64 to 63, so the
   // next handshake is accepted. It is taken out of the list so the loop below does not close it
   // twice.
   closesocket(silent.back());
   silent.pop_back();
   EXPECT_TRUE(WaitUntil([this] { return OpensslHandshake(s_port, "-tls1_3"); })) << "a finished set-up makes room";
   for (SOCKET s : silent)
      closesocket(s);
   // Has a longer limit than the other waits, as the server must first finish with all the
   // abandoned connections.
   EXPECT_TRUE(WaitUntil([] { return GetAgentTunnelCount(AgentTunnelKind::ALL, false) == 0; }, 20000));
}

TEST(AgentTunnelRenewal, CertificatesAreRenewedWithinThirtyDaysOfExpiryOrAfterTheReissueInterval)
{
   int64_t now = time(nullptr);
   // The limit of 30 days is 2592000 seconds and includes its end. The second row has two spare
   // seconds, so it stays above the limit even if the clock moves on before the check. The third
   // expires in 90 days, so its age alone causes the renewal. In the last, -now makes the expiry
   // time 0, which stands for no certificate.
   struct
   {
      const char *name;
      int64_t expiresIn;
      int64_t issuedAgo;
      bool renewed;
   } cases[] = {
       {"expires in exactly 30 days", 2592000, 0, true},
       {"expires in 30 days and a second", 2592001 + 2, 0, false},
       {"older than the reissue interval", 90 * 86400, 30 * 86400 + 5, true},
       {"no certificate", -now, 0, false},
   };
   for (const auto &c : cases)
   {
      TunnelCertificateInfo info;
      info.expirationTime = now + c.expiresIn;
      info.issueTime = now - c.issuedAgo;
      // The null pointers and the invalid socket are enough, because the question is answered from
      // the two times in info without any connection.
      InboundAgentTunnel tunnel(nullptr, nullptr, INVALID_SOCKET, InetAddress::LOOPBACK, 0, 0, info, nullptr);
      EXPECT_EQ(tunnel.needsCertificateRenewal(), c.renewed) << c.name;
   }
}
} // namespace
