// A node's bookkeeping on an empty object store: the duplicate checks of
// what its agents resend, the tunnel and certificate mapping setters, the
// agent environment sent to the test agent, its deletion (waiting for its
// polls, leaving its circuits), and the SSH channel through its proxy's
// agent to the test sshd, which a link in clear never carries.
#include "log-capture.h"
#include "network-namespace.h"
#include "node-read-fixture.h"
#include "sshd-peer.h"
#include "test-agent.h"
#include "wait-until.h"

#include <ovcore-classes-circuit.h>
#include <ovcore-classes-interface.h>
#include <ovcore-comm-cert-mapping.h>
#include <ovcore-comm-tunnels.h>
#include <ovcore-server.h>
#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovrcc.h>
#include <ovsrv-ssh-interactive-channel.h>
#include <ovstrmap.h>
#include <ovthread.h>
#include <ovthreadpool.h>

#include <atomic>
#include <functional>
#include <thread>

// Calls Node methods directly and checks them by what they return, the change marks they leave,
// the captured log and the messages a TestAgent received. The id, tunnel and mapping tests need
// only nodes in the store; the environment and SSH tests also need an agent that is started before
// a node is given its port. The SSH tests chain a device node to a proxy node, its agent and the
// test sshd. The definition here gives the fixture's static time its storage, which a program may
// hold only once.
time_t NodeReadTest::s_now = 0;

namespace
{
// An unusual text, so that finding it in a captured log can only mean the password was written
// there.
const wchar_t SSH_PASSWORD[] = L"pw-never-logged";

TEST_F(NodeReadTest, EachKindOfMessageIdMustGrowOnItsOwn)
{
   const struct
   {
      const char *kind;
      // The ids are passed as 64 bits for all kinds; the SNMP check takes 32, and the small ids
      // used here lose nothing in the cast.
      std::function<bool(Node &, uint64_t)> check;
   } kinds[] = {
       {"agent trap", [](Node &n, uint64_t id) { return n.checkAgentTrapId(id); }},
       {"SNMP trap", [](Node &n, uint64_t id) { return n.checkSNMPTrapId(static_cast<uint32_t>(id)); }},
       {"syslog message", [](Node &n, uint64_t id) { return n.checkSyslogMessageId(id); }},
       {"Windows event", [](Node &n, uint64_t id) { return n.checkWindowsEventId(id); }},
       {"push request", [](Node &n, uint64_t id) { return n.checkAgentPushRequestId(id); }},
   };
   for (const auto &k : kinds)
   {
      // A new node for each kind, since the ids accepted by the previous round would make the same
      // numbers count as resent.
      auto node = Insert(std::make_shared<Node>(L"sender", Address(L"10.1.0.1"), 0));
      EXPECT_TRUE(k.check(*node, 10)) << k.kind;
      EXPECT_FALSE(k.check(*node, 10)) << k.kind << ": resent";
      EXPECT_FALSE(k.check(*node, 9)) << k.kind << ": older";
      EXPECT_TRUE(k.check(*node, 11)) << k.kind;
      for (const auto &other : kinds)
      {
         // The node has just accepted 11 for this kind, so a counter shared between kinds would
         // refuse 1. Both references point into the same array, so comparing addresses is enough
         // to leave out the kind itself.
         if (&other != &k)
            EXPECT_TRUE(other.check(*node, 1)) << other.kind << " after " << k.kind;
      }
   }
}

// Relay ids are the agent's 32-bit message ids: they wrap, and a
// restarted agent numbers from 1 again.
TEST_F(NodeReadTest, RelayIdsSurviveTheWrapAndTheAgentsRestart)
{
   const struct
   {
      const char *name;
      // Zero means that the node has accepted no id yet.
      uint32_t accepted;
      bool restart;
      uint32_t next;
      bool expected;
   } cases[] = {
       {"first id in the upper half", 0, false, 0x90000000u, true},
       {"wrapped past the top", 0xFFFFFFF0u, false, 3, true},
       {"wrapped, then a resend from before the wrap", 3, false, 0xFFFFFFF0u, false},
       {"older, no restart", 1000, false, 999, false},
       {"from 1 again, no restart", 1000, false, 1, false},
       {"from 1 again after the restart", 1000, true, 1, true},
       {"high id after the restart", 0x90000000u, true, 0x10u, true},
   };
   // The wrap cases fit a distance taken modulo 2^32: from 0xFFFFFFF0 to 3 is 19 steps forward, so
   // 3 is new, while from 3 to 0xFFFFFFF0 is 0xFFFFFFED, more than half the range, so that id is
   // old. By such a distance 0x90000000 would look old from 0, which is why a node without an
   // accepted id must take any first one.
   for (const auto &c : cases)
   {
      auto node = Insert(std::make_shared<Node>(L"relay", Address(L"10.1.0.9"), 0));
      if (c.accepted != 0)
         ASSERT_TRUE(node->checkSNMPTrapId(c.accepted)) << c.name;
      // The restart makes the node forget the last id: 1 after 1000 is refused without it and
      // accepted with it.
      if (c.restart)
         node->agentRestarted();
      EXPECT_EQ(node->checkSNMPTrapId(c.next), c.expected) << c.name;
   }
}

bool IsPropertyChangeMarked(const Node &node)
{
   return (node.getModified() & CHANGE_NODE_PROPERTIES) != 0;
}

// As after the node's save.
void MarkSaved(Node &node)
{
   // Ends a save at once without writing anything, so that a mark seen afterwards comes from the
   // calls under test and not from the node's creation.
   node.endSave(node.beginSave());
}

TEST_F(NodeReadTest, TheSameTunnelAndSubjectChangeNothing)
{
   auto node = Insert(std::make_shared<Node>(L"tunnelled", Address(L"10.1.0.2"), 0));
   MarkSaved(*node);
   LogCapture log;
   node->setTunnelId(uuid::NULL_UUID, nullptr);
   node->setTunnelId(uuid::NULL_UUID, L"");
   EXPECT_FALSE(IsPropertyChangeMarked(*node)) << "none and a null subject as the node has them";

   uuid tunnel = uuid::generate();
   node->setTunnelId(tunnel, L"CN=agent");
   EXPECT_TRUE(IsPropertyChangeMarked(*node));
   EXPECT_EQ(log.count(L"Tunnel ID for node tunnelled"), 1u) << log.dump();
   EXPECT_EQ(log.count(L"Agent certificate subject for node tunnelled [" + std::to_wstring(node->getId()) + L"] set to CN=agent"), 1u)
       << log.dump();
   log.clear();
   // Both log lines contain "for node tunnelled", so a count of zero after the clear covers the
   // tunnel id and the subject together.
   node->setTunnelId(tunnel, L"CN=agent");
   EXPECT_EQ(log.count(L"for node tunnelled"), 0u) << log.dump();
}

TEST_F(NodeReadTest, ACertificateMappingHeldByAnotherNodeIsRefused)
{
   auto first = Insert(std::make_shared<Node>(L"first", Address(L"10.1.0.3"), 0));
   auto second = Insert(std::make_shared<Node>(L"second", Address(L"10.1.0.4"), 0));
   MarkSaved(*first);
   MarkSaved(*second);
   EXPECT_EQ(first->setAgentCertificateMapping(MAP_CERTIFICATE_BY_CN, L"agent-one"), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(FindNodeByCertificateMapping(MAP_CERTIFICATE_BY_CN, L"agent-one"), first);
   EXPECT_TRUE(IsPropertyChangeMarked(*first));
   EXPECT_EQ(second->setAgentCertificateMapping(MAP_CERTIFICATE_BY_CN, L"agent-one"), static_cast<uint32_t>(RCC_CERT_MAPPING_DATA_IN_USE));
   // The cast makes a method value outside those the setter accepts; it must be refused as an
   // argument, not stored.
   EXPECT_EQ(second->setAgentCertificateMapping(static_cast<CertificateMappingMethod>(9), L"x"),
             static_cast<uint32_t>(RCC_INVALID_ARGUMENT));
   // Neither refusal may leave a trace: the second node holds no mapping data and has nothing to
   // save.
   EXPECT_TRUE(second->getCertificateMappingData().isEmpty());
   EXPECT_FALSE(IsPropertyChangeMarked(*second));

   // Moving the first node to other data frees the old key.
   EXPECT_EQ(first->setAgentCertificateMapping(MAP_CERTIFICATE_BY_CN, L"agent-two"), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(second->setAgentCertificateMapping(MAP_CERTIFICATE_BY_CN, L"agent-one"), static_cast<uint32_t>(RCC_SUCCESS));
}

TEST_F(NodeReadTest, AgentEnvironmentAttributesReachTheAgentByTheirOwnName)
{
   // One worker runs queued tasks one after another. The attributes that must send nothing are set
   // first, so anything they queued would run before the message awaited below.
   g_mainThreadPool = ThreadPoolCreate(L"MAIN", 1, 1);
   TestAgent agent;
   ASSERT_TRUE(agent.start());
   auto node = agentNode(L"host", agent.port());
   // A link made for the change would send the set once more as it starts.
   ASSERT_NE(node->getAgentConnection(), nullptr);
   node->setCustomAttribute(L"AgentEnv:", SharedString(L"nothing"), 0, StateChange::IGNORE);
   node->setCustomAttribute(L"Other", SharedString(L"nothing"), 0, StateChange::IGNORE);
   node->setCustomAttribute(L"AgentEnv:EXTRA_PATH", SharedString(L"/opt/tools"), 0, StateChange::IGNORE);
   ASSERT_TRUE(agent.waitForReceived(CMD_SET_ENVIRONMENT_VARIABLES, 5000));
   // Destroyed before the messages are counted, so that no task of the pool can still add one, and
   // the pointer is cleared so that nothing reaches the dead pool.
   ThreadPoolDestroy(g_mainThreadPool);
   g_mainThreadPool = nullptr;
   EXPECT_EQ(agent.countReceived(CMD_SET_ENVIRONMENT_VARIABLES), 1u) << "only the attribute with a name after the prefix";
   std::shared_ptr<OVCPMessage> sent = agent.lastReceived(CMD_SET_ENVIRONMENT_VARIABLES);
   // The message carries names and values as a string map; the name arrives as EXTRA_PATH, without
   // the "AgentEnv:" prefix.
   StringMap variables;
   variables.addAllFromMessage(*sent, VID_LIST_BASE, VID_NUM_ELEMENTS);
   EXPECT_EQ(variables.size(), 1);
   EXPECT_STREQ(variables.get(L"EXTRA_PATH"), L"/opt/tools");
   agent.stop();
}

// Deletion waits for running polls (there is no time limit), but not for
// the automatic binding or map polls, and takes the node's interfaces out
// of the circuits that also hold them.
TEST_F(NodeReadTest, DeletionWaitsForRunningPollsAndLeavesCircuits)
{
   auto node = Insert(std::make_shared<Node>(L"leaving", Address(L"10.1.0.5"), 0));
   auto iface = Insert(std::make_shared<Interface>(L"eth0", node->getId(), 0));
   auto circuit = Insert(std::make_shared<Circuit>(L"line"));
   // The interface gets two parents, the node and the circuit, so deleting the node has to undo a
   // link the node itself is no part of.
   NetObj::linkObjects(node, iface);
   NetObj::linkObjects(circuit, iface);
   const int TOPOLOGY = 4, AUTOBIND = 7, MAP = 8;
   // Only the topology poll is cleared later. The other two stay pending to the end, so the join
   // below would hang if deletion waited for them.
   for (int state : {TOPOLOGY, AUTOBIND, MAP})
      node->getPollState(state).markPending();

   // Written by the deleting thread and read by this one, hence atomic; deleteObject blocks, so it
   // cannot run on the test's own thread.
   std::atomic<bool> deleted{false};
   std::thread deletion(
       [&]
       {
          node->deleteObject();
          deleted = true;
       });
   // Once the deletion has begun, it is given time to finish wrongly.
   EXPECT_TRUE(WaitUntil([&] { return node->isDeleteInitiated(); }));
   ThreadSleepMs(300);
   EXPECT_FALSE(deleted.load()) << "a topology poll still runs";
   node->getPollState(TOPOLOGY).clearPending();
   // Returns only once deleteObject has finished, so the checks after it see the final state.
   deletion.join();
   EXPECT_TRUE(node->isDeleted());
   EXPECT_EQ(circuit->getChildrenCount(-1), 0);
}

// Holds the three parts of an SSH connection: the agent, the proxy node that stands for it and the
// device whose SSH goes through that proxy. The device is on loopback with the test sshd's port,
// so the agent reaches the sshd by the device's own address, and key id 1 on the device matches
// the agent's "ssh.key.1" option.
class SshChannelTest : public NodeReadTest
{
 protected:
   void SetUp() override
   {
      NodeReadTest::SetUp();
      REQUIRE_SSHD_PEER();
      agent.config().options["ssh.key.1"] = SshdPeer::get().keyFile();
      ASSERT_TRUE(agent.start());
      proxy = agentNode(L"proxy", agent.port());
      device = Insert(std::make_shared<ReadNode>(L"device", InetAddress::LOOPBACK, 0));
      device->setCapabilities(NC_IS_SSH);
      device->setProxy(ProxyKind::SSH, proxy->getId());
      device->setSshPort(SshdPeer::get().port());
      device->setSshCredentials(SshdPeer::get().user().c_str(), SSH_PASSWORD);
      device->setSshKeyId(1);
   }
   void TearDown() override
   {
      // Google Test runs TearDown even when SetUp ended early, so this may be called on an agent
      // that was never started.
      agent.stop();
      NodeReadTest::TearDown();
   }

   TestAgent agent;
   std::shared_ptr<ReadNode> proxy;
   std::shared_ptr<ReadNode> device;
};

TEST_F(SshChannelTest, TheChannelOpensThroughTheProxyAgentWithTheNodesCredentials)
{
   LogCapture log;
   // The call names no credentials, so the channel can open only with those SetUp stored on the
   // device.
   std::shared_ptr<SSHInteractiveChannel> channel = device->openInteractiveSSHChannel(nullptr, nullptr, 0);
   ASSERT_NE(channel, nullptr) << log.dump();
   std::shared_ptr<OVCPMessage> request = agent.lastReceived(CMD_OPEN_SSH_CHANNEL);
   ASSERT_NE(request, nullptr);
   EXPECT_EQ(request->getFieldAsUInt32(VID_WIDTH), 200u);
   EXPECT_EQ(request->getFieldAsUInt32(VID_HEIGHT), 24u);
   // Closed before the log is searched, so that lines written while closing are searched too.
   channel.reset();
   EXPECT_FALSE(log.contains(SSH_PASSWORD)) << log.dump();

   // Without SSH the proxy is not even asked.
   size_t sessions = agent.sessions().size();
   device->setCapabilities(0);
   EXPECT_EQ(device->openInteractiveSSHChannel(nullptr, nullptr, 0), nullptr);
   EXPECT_EQ(agent.sessions().size(), sessions);
   EXPECT_TRUE(
       log.contains(L"Node::openSSHInteractiveChannel(device [" + std::to_wstring(device->getId()) + L"]): node does not support SSH"));
}

TEST_F(SshChannelTest, AProxyReachedInClearGetsNoCredentials)
{
   // This host's end of a veth pair of the test's own is a link beside loopback.
   NetworkNamespace own("ovchn", PeerNetwork());
   if (!own.unavailable().empty())
      GTEST_SKIP() << own.unavailable();
   InetAddress external = own.hostEnd();
   // Declared after the namespace and so destroyed before it: the address it listens on outlives
   // it.
   TestAgent remote;
   remote.config().listenAddress = external.getAddressV4();
   // The same key as in SetUp, so that a missing key cannot be the reason for the refusal.
   remote.config().options["ssh.key.1"] = SshdPeer::get().keyFile();
   ASSERT_TRUE(remote.start());
   // Built by hand because agentNode takes no address, and here the address is the point: the
   // proxy on loopback does get the request.
   auto remoteProxy = Insert(std::make_shared<ReadNode>(L"remote-proxy", external, 0));
   remoteProxy->setCapabilities(NC_IS_NATIVE_AGENT);
   remoteProxy->setAgentPort(remote.port());
   device->setProxy(ProxyKind::SSH, remoteProxy->getId());

   LogCapture log;
   EXPECT_EQ(device->openInteractiveSSHChannel(nullptr, nullptr, 0), nullptr);
   // A session on the remote agent shows that the connection was made, so the null channel and the
   // missing open request come from the unencrypted link and not from an unreachable proxy.
   ASSERT_NE(remote.waitForSession(1, 5000), nullptr) << "the proxy was reached";
   EXPECT_EQ(remote.countReceived(CMD_OPEN_SSH_CHANNEL), 0u);
   EXPECT_TRUE(log.contains(L"is not encrypted, credentials not sent")) << log.dump();
   EXPECT_FALSE(log.contains(SSH_PASSWORD)) << log.dump();
   remote.stop();
}
} // namespace
