// A node's agent link over tunnels the server opens: when one is tried, the
// certificate pinned at the first one and another one reported once, no
// plain fall-back after a mismatch, the retry through a tunnel of an agent
// that refuses plain links (the tunnelled link gets the collection
// configuration), `openssl s_server` as an agent with the wrong
// certificate, a proxy reached through its tunnel, the "AgentEnv:"
// attributes pushed to the agent, the file update connection kept, and the
// status poll of a node that only its tunnel reaches.
#include "agent-link-fixture.h"
#include "peer-ports.h"
#include "status-poll-fixture.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovsrv-agent-errors.h>
#include <ovstrmap.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

namespace
{
// `openssl s_server` with a certificate: it finishes the TLS handshake of
// the server's tunnel and then says nothing an agent would.
class OpensslServer
{
   // Greater than 0 only while there is a child to end. stop() must not pass any other value to
   // kill(), where -1 addresses every process the user may signal.
   pid_t m_pid = -1;
   uint16_t m_port = 0;

 public:
   explicit OpensslServer(const TestCertificate &certificate)
   {
      // The two callbacks let the helper start the child on a port it picked and end it again. An
      // empty result leaves m_port at 0, which the test checks before using the port.
      std::vector<uint16_t> ports = StartPeerOnFreePorts(
          SOCK_STREAM, 1, [&](const std::vector<uint16_t> &picked) { return start(certificate, picked[0]); }, [this] { stop(); });
      if (!ports.empty())
         m_port = ports[0];
   }
   ~OpensslServer() { stop(); }
   // 0 when it could not listen.
   uint16_t port() const { return m_port; }

 private:
   pid_t start(const TestCertificate &certificate, uint16_t port)
   {
      std::string accept = "127.0.0.1:" + std::to_string(port);
      m_pid = fork();
      if (m_pid == 0)
      {
         // Keeps the child's messages out of the test output.
         freopen("/dev/null", "w", stdout);
         freopen("/dev/null", "w", stderr);
         execlp("openssl", "openssl", "s_server", "-quiet", "-accept", accept.c_str(), "-cert", certificate.certificateFile.c_str(), "-key",
                certificate.keyFile.c_str(), static_cast<char *>(nullptr));
         // Reached only when openssl cannot be run. _exit leaves without the parent's exit
         // handlers and without flushing output buffers copied by the fork; 127 is the shell's
         // code for a command not found.
         _exit(127);
      }
      return m_pid;
   }
   void stop()
   {
      if (m_pid > 0)
      {
         kill(m_pid, SIGTERM);
         // Collects the child, which would otherwise remain as a zombie, and returns only when it
         // has ended and its port is no longer held.
         waitpid(m_pid, nullptr, 0);
      }
      // Makes a second call do nothing, so the destructor may follow a stop() made through the
      // callback.
      m_pid = -1;
   }
};
} // namespace

// The peer accepts a tunnel every time, so whether one comes back depends on the node's decision
// alone.
TEST_F(AgentLinkTest, TlsModesDecideWhetherTheServerOpensATunnel)
{
   TunnelPeer peer(s_certificate, false);
   ASSERT_TRUE(peer.start());
   // Nothing connects to this node. It only lends its id to the case with a proxy.
   auto proxy = Insert(std::make_shared<Node>(L"proxy", Address(L"10.0.0.9"), 0));
   struct Case
   {
      int16_t tlsMode;
      uint32_t serverMode;
      bool requiresTls;
      bool supportsTunnels;
      bool proxied;
      bool tried;
   };
   // Mode 0 opens no tunnel and mode 2 opens one even with the server mode disabled. Mode 1
   // depends on the server mode: disabled gives none, allowed needs an agent that requires TLS,
   // preferred needs one that supports tunnels. A node behind a proxy gets none even in mode 2.
   const Case cases[] = {
       {0, AGENT_REVERSE_TUNNELS_PREFERRED, false, true, false, false},  {1, AGENT_REVERSE_TUNNELS_DISABLED, true, true, false, false},
       {1, AGENT_REVERSE_TUNNELS_ALLOWED, false, true, false, false},    {1, AGENT_REVERSE_TUNNELS_ALLOWED, true, true, false, true},
       {1, AGENT_REVERSE_TUNNELS_PREFERRED, false, false, false, false}, {1, AGENT_REVERSE_TUNNELS_PREFERRED, false, true, false, true},
       {2, AGENT_REVERSE_TUNNELS_DISABLED, false, false, false, true},   {2, AGENT_REVERSE_TUNNELS_PREFERRED, false, false, true, false},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(testing::Message() << "TLS mode " << c.tlsMode << ", server mode " << c.serverMode
                                      << (c.requiresTls ? ", requires TLS" : "") << (c.supportsTunnels ? ", supports tunnels" : "")
                                      << (c.proxied ? ", proxied" : ""));
      // Each case takes a new node, because the TLS requirement, the proxy and the pinned
      // certificate stay with a node.
      auto node = agentNode(peer.port(), c.tlsMode);
      node->updateCapabilities(NC_SUPPORTS_TLS_TUNNEL, c.supportsTunnels);
      if (c.requiresTls)
         node->markAgentTlsRequired();
      if (c.proxied)
         node->setProxy(ProxyKind::AGENT, proxy->getId());
      g_agentReverseTunnelMode = c.serverMode;
      bool plainAllowed = false;
      std::shared_ptr<AgentTunnel> tunnel = node->establishReverseAgentTunnel(&plainAllowed);
      EXPECT_EQ(tunnel != nullptr, c.tried);
      // Whether a plain link may follow depends on the TLS mode only, not on whether a tunnel was
      // opened. Mode 2 rules it out in the proxied case too.
      EXPECT_EQ(plainAllowed, c.tlsMode != 2);
      if (tunnel != nullptr)
      {
         EXPECT_EQ(GetTunnelForNode(node->getId()), tunnel) << "bound to the node";
      }
      // The test gives up its own reference before the tunnel is closed.
      tunnel.reset();
      closeTunnel(*node);
   }
}

// Runs through the life of a pin on one node: set by the first tunnel, kept against another
// certificate, and confirmed by the right one again. The node's port is switched between the two
// peers, while its address and identity stay the same.
TEST_F(AgentLinkTest, TheFirstTunnelPinsTheCertificateAndAnotherOneIsReportedOnce)
{
   TunnelPeer peer(s_certificate, false);
   ASSERT_TRUE(peer.start());
   // In mode 2 a link exists only over a tunnel, so each attempt below has to pass the certificate
   // check.
   auto node = agentNode(peer.port(), 2);
   std::shared_ptr<AgentConnectionEx> connection = node->createAgentConnection();
   ASSERT_NE(connection, nullptr);
   EXPECT_TRUE(connection->isOverTunnel());
   EXPECT_EQ(connection->nop(), static_cast<uint32_t>(ERR_SUCCESS));
   uint8_t pinned[AGENT_CERTIFICATE_FINGERPRINT_SIZE];
   ASSERT_TRUE(node->getAgentCertificateFingerprint(pinned));
   EXPECT_EQ(FingerprintHex(pinned), FingerprintHex(s_certificate.fingerprint));
   auto pinEvents = postedEvents(SYS_AGENT_TLS_CERT_PINNED);
   ASSERT_EQ(pinEvents.size(), 1u);
   EXPECT_EQ(EventParameter(*pinEvents[0], L"fingerprint"), FingerprintHex(s_certificate.fingerprint));
   EXPECT_EQ(EventParameter(*pinEvents[0], L"ipAddress"), L"127.0.0.1");
   connection.reset();
   closeTunnel(*node);

   // This peer holds a valid key for its own certificate, so the handshake itself succeeds and
   // only the comparison with the pin can refuse it.
   OpensslServer impostor(s_other->pair);
   ASSERT_NE(impostor.port(), 0);
   node->setAgentPort(impostor.port());
   // Every attempt must fail, but three failures with the same certificate must give a single
   // event.
   for (int attempt = 0; attempt < 3; attempt++)
      EXPECT_EQ(node->createAgentConnection(), nullptr) << "attempt " << attempt;
   auto mismatches = postedEvents(SYS_AGENT_TLS_CERT_MISMATCH);
   ASSERT_EQ(mismatches.size(), 1u) << "the same wrong certificate is reported once";
   EXPECT_EQ(EventParameter(*mismatches[0], L"expectedFingerprint"), FingerprintHex(s_certificate.fingerprint));
   EXPECT_EQ(EventParameter(*mismatches[0], L"actualFingerprint"), FingerprintHex(s_other->pair.fingerprint));
   // The pin event read earlier does not come back, so postedEvents returns an event only once.
   // Empty here means no second pin, and the one mismatch expected at the end is a new event.
   EXPECT_TRUE(postedEvents(SYS_AGENT_TLS_CERT_PINNED).empty());
   ASSERT_TRUE(node->getAgentCertificateFingerprint(pinned));
   EXPECT_EQ(FingerprintHex(pinned), FingerprintHex(s_certificate.fingerprint)) << "the pin stays";

   // The right certificate again clears the report, so the next wrong one
   // is an event again.
   node->setAgentPort(peer.port());
   ASSERT_NE(node->createAgentConnection(), nullptr);
   closeTunnel(*node);
   node->setAgentPort(impostor.port());
   EXPECT_EQ(node->createAgentConnection(), nullptr);
   EXPECT_EQ(postedEvents(SYS_AGENT_TLS_CERT_MISMATCH).size(), 1u);
}

// The node is in mode 1, where a plain link is normally allowed after a tunnel fails. A
// certificate that differs from the pin has to take that choice away.
TEST_F(AgentLinkTest, AMismatchNeverFallsBackToAPlainLink)
{
   TestAgentConfig config;
   config.versionCapabilities = AGENT_PEER_CAP_TLS_TUNNEL;
   // With true the peer also takes plain links on its port, so a fall-back would succeed and show
   // up as an agent session.
   TunnelPeer pinning(s_certificate, true, config);
   ASSERT_TRUE(pinning.start());
   auto node = agentNode(pinning.port(), 1);
   node->updateCapabilities(NC_SUPPORTS_TLS_TUNNEL, true);
   ASSERT_NE(node->createAgentConnection(), nullptr);
   closeTunnel(*node);

   TunnelPeer other(s_other->pair, true, config);
   ASSERT_TRUE(other.start());
   node->setAgentPort(other.port());
   EXPECT_EQ(node->createAgentConnection(), nullptr);
   uint32_t error = 0;
   // connectToAgent makes the primary link and createAgentConnection a separate one. Both ways in
   // are tried, since each must refuse the plain link.
   EXPECT_FALSE(node->connectToAgent(&error, nullptr, nullptr, true, nullptr));
   EXPECT_EQ(error, static_cast<uint32_t>(ERR_CONNECT_FAILED));
   EXPECT_TRUE(other.agent.sessions().empty()) << "no plain link after the mismatch";

   // The same port does serve plain links to a node that wants no tunnel.
   auto plainNode = agentNode(other.port(), 0);
   // The counter-check: the port does accept plain links, so the empty session list above was the
   // first node's decision and not a dead peer.
   EXPECT_NE(plainNode->createAgentConnection(), nullptr);
   EXPECT_EQ(other.agent.sessions().size(), 1u);
}

// Here the agent takes a plain connection but refuses to work over it. In mode 1 the node has to
// learn this from the refusal, remember it and try again through a tunnel.
TEST_F(AgentLinkTest, AnAgentThatRefusesPlainLinksIsRetriedThroughATunnel)
{
   TestAgentConfig config;
   config.requireTls = true;
   config.versionCapabilities = AGENT_PEER_CAP_TLS_TUNNEL;
   TunnelPeer peer(s_certificate, true, config);
   ASSERT_TRUE(peer.start());
   struct Case
   {
      int16_t tlsMode;
      uint32_t serverMode;
      bool connected;
      bool requiresTls;
   };
   // Mode 0 gives up and notes nothing. Mode 1 notes the requirement in both rows, but connects
   // only where the server mode permits a tunnel. Mode 2 starts with the tunnel, never meets the
   // refusal and so connects with nothing noted.
   const Case cases[] = {
       {0, AGENT_REVERSE_TUNNELS_PREFERRED, false, false},
       {1, AGENT_REVERSE_TUNNELS_PREFERRED, true, true},
       {1, AGENT_REVERSE_TUNNELS_DISABLED, false, true},
       {2, AGENT_REVERSE_TUNNELS_DISABLED, true, false},
   };
   for (bool primary : {false, true})
      for (const Case &c : cases)
      {
         SCOPED_TRACE(testing::Message() << (primary ? "primary link" : "separate link") << ", TLS mode " << c.tlsMode << ", server mode "
                                         << c.serverMode);
         g_agentReverseTunnelMode = c.serverMode;
         // A new node for each case, or a requirement learned in one would decide the next.
         auto node = agentNode(peer.port(), c.tlsMode);
         bool connected;
         if (primary)
         {
            // One agent serves all cases, so its count keeps growing. Only the difference across
            // this call says whether the new link got its configuration.
            size_t configurationsBefore = peer.agent.countReceived(CMD_DATA_COLLECTION_CONFIG);
            uint32_t error = 0;
            connected = node->connectToAgent(&error, nullptr, nullptr, true, nullptr);
            if (connected)
            {
               EXPECT_EQ(peer.agent.countReceived(CMD_DATA_COLLECTION_CONFIG), configurationsBefore + 1)
                   << "the tunnelled link gets the collection configuration";
            }
            else
            {
               EXPECT_EQ(error, static_cast<uint32_t>(ERR_TLS_REQUIRED));
            }
         }
         else
         {
            connected = node->createAgentConnection() != nullptr;
         }
         EXPECT_EQ(connected, c.connected);
         EXPECT_EQ(GetTunnelForNode(node->getId()) != nullptr, c.connected);
         EXPECT_EQ(node->isAgentTlsRequired(), c.requiresTls);
         // The capability is learned in two ways, from a tunnel that worked or from the refusal.
         // Mode 1 with the server mode disabled has it without being connected; mode 0 has
         // neither.
         EXPECT_EQ((node->getCapabilities() & NC_SUPPORTS_TLS_TUNNEL) != 0, c.connected || c.requiresTls);
         closeTunnel(*node);
      }
}

TEST_F(AgentLinkTest, AgentEnvAttributesReachTheAgentOnConnectAndOnChange)
{
   TestAgent agent;
   ASSERT_TRUE(agent.start());
   auto node = agentNode(agent.port(), 0);
   // Set before the link exists, without the pool, so no change task
   // connects early.
   ThreadPool *pool = g_mainThreadPool;
   g_mainThreadPool = nullptr;
   // This attribute has nothing after the colon and Location lacks the prefix, so neither may
   // reach the agent.
   node->setCustomAttribute(L"AgentEnv:", SharedString(L"bare"), 0, StateChange::IGNORE);
   node->setCustomAttribute(L"AgentEnv:PATH", SharedString(L"/opt/bin"), 0, StateChange::IGNORE);
   node->setCustomAttribute(L"Location", SharedString(L"rack 4"), 0, StateChange::IGNORE);
   // The pool has to be back before the link is made and before the later change, which is
   // expected to reach the agent without another connect call.
   g_mainThreadPool = pool;

   ASSERT_TRUE(node->connectToAgent(nullptr, nullptr, nullptr, true, nullptr));
   ASSERT_TRUE(agent.waitForReceived(CMD_SET_ENVIRONMENT_VARIABLES, 5000));
   StringMap sent;
   sent.addAllFromMessage(*agent.lastReceived(CMD_SET_ENVIRONMENT_VARIABLES), VID_LIST_BASE, VID_NUM_ELEMENTS);
   EXPECT_EQ(sent.size(), 1) << "the bare prefix names no variable";
   EXPECT_STREQ(sent.get(L"PATH"), L"/opt/bin");

   // Drops the first message, or the wait below would be met by it at once.
   agent.clearReceived();
   node->setCustomAttribute(L"AgentEnv:LANG", SharedString(L"C"), 0, StateChange::IGNORE);
   ASSERT_TRUE(agent.waitForReceived(CMD_SET_ENVIRONMENT_VARIABLES, 5000)) << "a change is pushed at once";
   StringMap changed;
   changed.addAllFromMessage(*agent.lastReceived(CMD_SET_ENVIRONMENT_VARIABLES), VID_LIST_BASE, VID_NUM_ELEMENTS);
   // A change sends the whole set again, PATH and LANG, not just the variable that changed.
   EXPECT_EQ(changed.size(), 2);
   EXPECT_STREQ(changed.get(L"LANG"), L"C");
}

TEST_F(AgentLinkTest, AProxyBoundThroughATunnelIsUsedThroughItWhateverItsAddress)
{
   TunnelPeer proxyAgent(s_certificate, false);
   ASSERT_TRUE(proxyAgent.start());
   TestAgent target;
   ASSERT_TRUE(target.start());
   auto proxy = agentNode(proxyAgent.port(), 2);
   bool plainAllowed = true;
   ASSERT_NE(proxy->establishReverseAgentTunnel(&plainAllowed), nullptr);
   proxy->setPrimaryIPAddress(Address(L"192.0.2.1"));

   auto node = agentNode(target.port(), 0);
   node->setProxy(ProxyKind::AGENT, proxy->getId());
   std::shared_ptr<AgentConnectionEx> connection = node->createAgentConnection();
   ASSERT_NE(connection, nullptr);
   EXPECT_EQ(connection->getProxyNodeId(), proxy->getId());
   // The session at the target alone would not tell a relayed link from a direct one. This
   // request, received by the proxy's agent, does.
   EXPECT_EQ(proxyAgent.agent.countReceived(CMD_SETUP_PROXY_CONNECTION), 1u);
   EXPECT_EQ(target.sessions().size(), 1u) << "relayed by the proxy's agent";
}

// The agent refuses the node's secret, so the poll's one agent request
// fails while the tunnel stays up.
TEST_F(AgentLinkTest, ANodeWithoutAUsableAddressIsUnreachableOnlyOnceItsTunnelIsGone)
{
   TestAgentConfig config;
   config.secret = "agent-secret";
   TunnelPeer peer(s_certificate, false, config);
   ASSERT_TRUE(peer.start());
   auto node = agentNode(peer.port(), 2);
   bool plainAllowed = true;
   ASSERT_NE(node->establishReverseAgentTunnel(&plainAllowed), nullptr);
   // The address is removed after the tunnel has been opened through it. From here on the tunnel
   // is the only way to reach the node.
   node->setPrimaryIPAddress(InetAddress());
   node->setSharedSecret(L"another-secret");
   // Removes what the set-up posted, so that the events taken below come from the polls.
   DropQueuedEvents();

   PollerSession session;
   ForcedStatusPoll(*node, &session);
   EXPECT_NE(session.messages.find(L"Cannot connect to Orvane agent"), std::wstring::npos) << session.messages;
   EXPECT_NE(GetTunnelForNode(node->getId()), nullptr);
   // The failed agent request is reported to the poller, but the bound tunnel counts as proof that
   // the node can be reached.
   EXPECT_EQ(node->getState() & DCSF_UNREACHABLE, 0u);
   std::vector<uint32_t> codes = CodesOf(TakeSystemEvents());
   EXPECT_EQ(std::count(codes.begin(), codes.end(), SYS_NODE_UNREACHABLE), 0) << "posted while the tunnel is bound";

   // The tunnel is the only thing changed between the two polls, so the new state and the event
   // follow from its loss.
   closeTunnel(*node);
   ForcedStatusPoll(*node, &session);
   EXPECT_NE(node->getState() & DCSF_UNREACHABLE, 0u);
   std::vector<SystemEvent> events = TakeSystemEvents();
   auto unreachable = std::find_if(events.begin(), events.end(), [](const SystemEvent &e) { return e.code == SYS_NODE_UNREACHABLE; });
   ASSERT_NE(unreachable, events.end());
   EXPECT_EQ(unreachable->parameters[L"reasonCode"], L"9");
}

TEST_F(AgentLinkTest, TheFirstFileUpdateConnectionStays)
{
   TestAgent agent;
   ASSERT_TRUE(agent.start());
   auto node = agentNode(agent.port(), 0);
   std::shared_ptr<AgentConnectionEx> first = node->createAgentConnection();
   std::shared_ptr<AgentConnectionEx> second = node->createAgentConnection();
   ASSERT_NE(first, nullptr);
   ASSERT_NE(second, nullptr);
   EXPECT_TRUE(node->setFileUpdateConnection(first));
   // The second connection is just as good as the first and is still turned down. The caller
   // learns from false that its connection was not kept.
   EXPECT_FALSE(node->setFileUpdateConnection(second));
   EXPECT_EQ(node->getFileUpdateConnection(), first);
   EXPECT_TRUE(agent.waitForReceived(CMD_ENABLE_FILE_UPDATES, 5000));
   // Both connections lead to the same agent, so a request sent for the refused one would make
   // this 2.
   EXPECT_EQ(agent.countReceived(CMD_ENABLE_FILE_UPDATES), 1u);
}
