// Agent and SSH actions against the test agent: a node found by ID, by name
// and by address runs the agent action with its arguments, event text
// filling one argument each; an SSH command
// reaches the test run's sshd through the node's SSH proxy, and never goes
// to a proxy whose link is readable by others.
#include "action-test-support.h"
#include "log-capture.h"
#include "lookup-tree.h"
#include "network-namespace.h"
#include "process-agent-pool.h"
#include "sshd-peer.h"
#include "test-agent-actions.h"
#include "test-agent.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-events-action-execution.h>
#include <ovcore-nodes-node.h>

#include <ovcp-codes.h>
#include <ovsrvagent.h>

#include <csignal>
#include <mutex>
#include <unistd.h>

namespace
{
std::mutex s_recordedLock;
std::vector<std::vector<std::wstring>> s_recorded;

uint32_t RecordAction(TestAgentSession &, const StringList &args, TestAgentActionOutput &)
{
   std::vector<std::wstring> call;
   for (const wchar_t *arg : args)
      call.push_back(arg);
   std::lock_guard<std::mutex> guard(s_recordedLock);
   s_recorded.push_back(call);
   return 0;
}
TestAgentActionRegistration s_recordAction(L"Action.Record", RecordAction);

constexpr uint32_t SSH_KEY_ID = 5;

class AgentActionExecution : public ActionTestBase
{
 protected:
   void SetUp() override
   {
      signal(SIGPIPE, SIG_IGN);
      ActionTestBase::SetUp();
      g_agentConnectionThreadPool = ProcessAgentPool();
      // The server's default: a login to sshd through the agent may take
      // longer than the least command time-out on a busy machine.
      g_agentCommandTimeout = 4000;
      // The server's default too: the least connection time-out (100 ms)
      // is shorter than a busy machine may take to answer a first SYN.
      g_agentConnectionTimeout = 5000;
      std::lock_guard<std::mutex> guard(s_recordedLock);
      s_recorded.clear();
   }
   void TearDown() override
   {
      ActionTestBase::TearDown();
      ResetObjectStore();
   }

   std::shared_ptr<Node> agentNode(const wchar_t *name, const InetAddress &address, uint16_t port)
   {
      auto node = Insert(std::make_shared<Node>(name, address, 0));
      node->setCapabilities(NC_IS_NATIVE_AGENT);
      node->setAgentPort(port);
      return node;
   }
   std::shared_ptr<Node> sshTarget(const std::shared_ptr<Node> &proxy)
   {
      auto node = Insert(std::make_shared<Node>(L"ssh-target", InetAddress::LOOPBACK, 0));
      node->setSshPort(SshdPeer::get().port());
      node->setSshCredentials(SshdPeer::get().user().c_str(), L"");
      node->setSshKeyId(SSH_KEY_ID);
      node->setProxy(ProxyKind::SSH, proxy->getId());
      return node;
   }
   void run(uint32_t actionId, uint64_t eventId)
   {
      std::unique_ptr<Event> event = MakeActionEvent(eventId);
      ExecuteAction(actionId, event.get(), nullptr, uuid::generate(), nullptr);
   }
};
} // namespace

// The server does not index loopback addresses, so the node found by its
// address listens on this host's end of a veth pair of the test's own.
TEST_F(AgentActionExecution, AnAgentActionReachesTheNodeByIdNameOrAddress)
{
   NetworkNamespace own("ovact", PeerNetwork());
   if (!own.unavailable().empty())
      GTEST_SKIP() << own.unavailable();
   InetAddress external = own.hostEnd();
   TestAgent agent, remote;
   remote.config().listenAddress = external.getAddressV4();
   ASSERT_TRUE(agent.start());
   ASSERT_TRUE(remote.start());
   std::shared_ptr<Node> node = agentNode(L"agent-node", InetAddress::LOOPBACK, agent.port());
   agentNode(L"remote-node", external, remote.port());
   const std::wstring targets[] = {L"#" + std::to_wstring(node->getId()), L"@agent-node", external.toString().cstr()};
   uint32_t id = 1;
   for (const std::wstring &target : targets)
      addAction(id++, ACTION_REMOTE, target.c_str(), L"Action.Record \"one two\" three");
   for (uint32_t i = 1; i < id; i++)
      run(i, i);

   ASSERT_TRUE(WaitForExecutions(std::size(targets)));
   ThreadPoolWaitForIdle();
   for (const auto &[actionId, row] : ExecutionLog())
      EXPECT_EQ(row.success, L"1") << targets[actionId - 1];
   EXPECT_EQ(agent.countReceived(CMD_ACTION), 2u);
   EXPECT_EQ(remote.countReceived(CMD_ACTION), 1u);
   std::lock_guard<std::mutex> guard(s_recordedLock);
   ASSERT_EQ(s_recorded.size(), std::size(targets));
   for (const std::vector<std::wstring> &call : s_recorded)
      EXPECT_EQ(call, (std::vector<std::wstring>{L"one two", L"three"}));
}

// Event text fills the argument it stands in and never makes arguments of
// its own, whatever blanks and quotes it holds.
TEST_F(AgentActionExecution, ExpandedTextIsOneArgumentOfAnAgentAction)
{
   TestAgent agent;
   ASSERT_TRUE(agent.start());
   std::shared_ptr<Node> node = agentNode(L"agent-node", InetAddress::LOOPBACK, agent.port());
   const wchar_t *hostile = L"a b 'c d' \"e\"";
   m_source->setCustomAttribute(L"hostile", SharedString(hostile), 0, StateChange::IGNORE);
   addAction(1, ACTION_REMOTE, (L"#" + std::to_wstring(node->getId())).c_str(), L"Action.Record 'one two' %{hostile}");
   run(1, 1);

   ASSERT_TRUE(WaitForExecutions(1));
   ThreadPoolWaitForIdle();
   EXPECT_EQ(ExecutionLog().find(1)->second.success, L"1");
   std::lock_guard<std::mutex> guard(s_recordedLock);
   EXPECT_EQ(s_recorded, (std::vector<std::vector<std::wstring>>{{L"one two", hostile}}));
}

// An address no node has is reached on the agent's standard port. The
// agent listens at the far end of a veth pair of the test's own, inside its
// namespace, where no agent of the machine or of a test beside it holds
// the port.
TEST_F(AgentActionExecution, AnAddressOfNoNodeGetsTheActionOnTheStandardAgentPort)
{
   NetworkNamespace own("ovstr", PeerNetwork());
   if (!own.unavailable().empty())
      GTEST_SKIP() << own.unavailable();
   InetAddress address = own.farEnd();
   TestAgent stranger;
   stranger.config().listenAddress = address.getAddressV4();
   bool started = false;
   ASSERT_TRUE(own.runWithin([&] { started = stranger.start(4700); })) << "this thread cannot enter " << own.name();
   ASSERT_TRUE(started);
   addAction(1, ACTION_REMOTE, address.toString().cstr(), L"Action.Record alone");
   run(1, 1);

   ASSERT_TRUE(WaitForExecutions(1));
   ThreadPoolWaitForIdle();
   std::multimap<uint32_t, LoggedExecution> log = ExecutionLog();
   ASSERT_EQ(log.count(1), 1u);
   EXPECT_EQ(log.find(1)->second.success, L"1");
   EXPECT_EQ(stranger.countReceived(CMD_ACTION), 1u);
   std::lock_guard<std::mutex> guard(s_recordedLock);
   EXPECT_EQ(s_recorded, (std::vector<std::vector<std::wstring>>{{L"alone"}}));
}

TEST_F(AgentActionExecution, AnSshCommandRunsOnTheNodeThroughItsProxy)
{
   REQUIRE_SSHD_PEER();
   TestAgent agent;
   agent.config().options["ssh.key." + std::to_string(SSH_KEY_ID)] = SshdPeer::get().keyFile();
   ASSERT_TRUE(agent.start());
   std::shared_ptr<Node> target = sshTarget(agentNode(L"proxy", InetAddress::LOOPBACK, agent.port()));
   char directory[] = "/tmp/ov-ssh-action-XXXXXX";
   ASSERT_NE(mkdtemp(directory), nullptr);
   std::string marker = std::string(directory) + "/ran";
   addAction(1, ACTION_SSH_COMMAND, (L"#" + std::to_wstring(target->getId())).c_str(), String(("touch " + marker).c_str()));
   run(1, 1);

   ASSERT_TRUE(WaitForExecutions(1));
   EXPECT_EQ(ExecutionLog().find(1)->second.success, L"1");
   EXPECT_EQ(access(marker.c_str(), F_OK), 0) << "the command ran on the SSH host";
   unlink(marker.c_str());
   rmdir(directory);
}

// The node's login and password travel as request arguments; the proxy
// listens on this host's end of a veth pair of the test's own, a link
// beside loopback.
TEST_F(AgentActionExecution, AnSshCommandIsRefusedOnALinkOthersCanRead)
{
   NetworkNamespace own("ovact", PeerNetwork());
   if (!own.unavailable().empty())
      GTEST_SKIP() << own.unavailable();
   InetAddress external = own.hostEnd();
   TestAgent remote;
   remote.config().listenAddress = external.getAddressV4();
   ASSERT_TRUE(remote.start());
   std::shared_ptr<Node> target = sshTarget(agentNode(L"remote-proxy", external, remote.port()));
   target->setSshCredentials(L"admin", L"s3cret-pass");
   addAction(1, ACTION_SSH_COMMAND, (L"#" + std::to_wstring(target->getId())).c_str(), L"uptime");
   LogCapture log;
   run(1, 1);

   ASSERT_TRUE(WaitForExecutions(1));
   EXPECT_EQ(ExecutionLog().find(1)->second.success, L"0");
   EXPECT_EQ(remote.countReceived(CMD_ACTION), 0u);
   EXPECT_TRUE(log.contains(L"is not encrypted")) << log.dump();
   EXPECT_FALSE(log.contains(L"s3cret-pass")) << log.dump();
}
