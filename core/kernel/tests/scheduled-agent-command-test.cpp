// The scheduled task "Agent.ExecuteCommand" on nodes of an empty object
// store, each node's agent a test agent of its own on 127.0.0.1: which
// nodes below an object run the action, as the task's owner may, and the
// action and arguments each agent receives.
#include "../config-internal.h"
#include "log-capture.h"
#include "lookup-tree.h"
#include "process-agent-pool.h"
#include "test-agent.h"

#include <ovcore-objects-access-rights.h>
#include <ovcore-nodes-agent-tasks.h>

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovsrvagent.h>
#include <ovsrvflags.h>
#include <ovstrlist.h>

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <string>
#include <vector>

namespace
{
// Any user but 0 will do: the tests grant this user's rights object by object.
const uint32_t OWNER = 7;

struct ReceivedAction
{
   std::wstring name;
   std::vector<std::wstring> args;
};

ReceivedAction LastAction(TestAgent &agent)
{
   std::shared_ptr<OVCPMessage> request = agent.lastReceived(CMD_ACTION);
   if (request == nullptr)
      return {L"<none>", {}};
   wchar_t name[256];
   StringList args(*request, VID_LIST_BASE, VID_NUM_ARGS);
   // The name is copied into the result's own string, so the local buffer may go when the function
   // returns.
   ReceivedAction action{request->getFieldAsString(VID_ACTION_NAME, name, 256), {}};
   for (const wchar_t *arg : args)
      action.args.emplace_back(arg);
   return action;
}

// Calls the task's handler directly on the test's thread, without the scheduler, so the tests look
// at the agents and the log as soon as it returns.
void RunTask(uint32_t objectId, const wchar_t *commandLine, uint32_t userId = OWNER)
{
   ExecuteAgentCommandTask(std::make_shared<ScheduledTaskParameters>(L"key", userId, objectId, commandLine, nullptr, nullptr));
}

// Gives each test three running agents and nodes that point at them by port. The object store is
// emptied after each test, so rights and links do not carry over.
class AgentCommandTest : public testing::Test
{
 protected:
   std::array<TestAgent, 3> agents;

   void SetUp() override
   {
      // Writing to a connection whose other end has closed raises SIGPIPE, which would by default
      // end the whole test process; ignored, it becomes an ordinary write error.
      signal(SIGPIPE, SIG_IGN);
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA); // no per-object tables: no database
      // Read by every agent connection; without a database only the cache answers.
      ConfigCache().store(L"DBWriter.MaxQueueSize", L"0");
      g_agentConnectionThreadPool = ProcessAgentPool();
      for (TestAgent &agent : agents)
         ASSERT_TRUE(agent.start());
   }

   void TearDown() override
   {
      ResetObjectStore();
      for (TestAgent &agent : agents)
         agent.stop();
   }

   // Makes a node on the loopback address that differs from the others only by its agent's port.
   // The native agent capability is set by hand, as no poll runs here to discover it.
   std::shared_ptr<Node> agentNode(const wchar_t *name, uint16_t agentPort)
   {
      auto node = Insert(std::make_shared<Node>(name, Address(L"127.0.0.1"), 0));
      node->setAgentPort(agentPort);
      node->updateCapabilities(NC_IS_NATIVE_AGENT, true);
      return node;
   }

   // The id in the form in which the log lines put it after an object's name, such as " [12]".
   std::wstring idText(const std::shared_ptr<NetObj> &object) { return L" [" + std::to_wstring(object->getId()) + L"]"; }
};
} // namespace

// Below "site": "controlled" directly and again through "rack", "readOnly"
// without the control right, "hidden" not readable, "offline" without an
// agent that answers.
TEST_F(AgentCommandTest, ContainerRunsOnceOnEveryNodeTheOwnerMayControl)
{
   auto site = Insert(std::make_shared<Container>(L"site"));
   auto rack = Insert(std::make_shared<Container>(L"rack"));
   auto controlled = agentNode(L"controlled", agents[0].port());
   auto readOnly = agentNode(L"readOnly", agents[1].port());
   auto hidden = agentNode(L"hidden", agents[2].port());
   // No test agent has port 1, so the connection to this node is refused.
   auto offline = agentNode(L"offline", 1);
   NetObj::linkObjects(site, rack);
   for (const std::shared_ptr<Node> &node : {controlled, readOnly, hidden, offline})
      NetObj::linkObjects(site, node);
   // The second way to the same node: site to controlled, and site to rack to controlled. Without
   // duplicates being dropped, the agent would get the action twice.
   NetObj::linkObjects(rack, controlled);
   // The grant is on the container alone. The nodes "controlled" and "offline" have no entry of
   // their own and take their rights from it, while the next two entries override it for their
   // nodes.
   site->setUserAccess(OWNER, ACCESS_READ | ACCESS_CONTROL);
   readOnly->setUserAccess(OWNER, ACCESS_READ);
   hidden->setUserAccess(OWNER, 0);

   LogCapture log;
   // The two blanks and the quotes are deliberate: the line must split into the action
   // "Test.Restart" and the arguments "web server" and "now".
   RunTask(site->getId(), L"Test.Restart  'web server' now");

   EXPECT_EQ(1u, agents[0].countReceived(CMD_ACTION));
   ReceivedAction action = LastAction(agents[0]);
   EXPECT_EQ(L"Test.Restart", action.name);
   EXPECT_EQ((std::vector<std::wstring>{L"web server", L"now"}), action.args);
   EXPECT_EQ(0u, agents[1].countReceived(CMD_ACTION));
   EXPECT_EQ(0u, agents[2].countReceived(CMD_ACTION));
   EXPECT_EQ(1u, log.count(L"ExecuteScheduledAgentCommand: scheduled command execution on node controlled" + idText(controlled) +
                           L" by user [7]: "))
       << log.dump();
   EXPECT_TRUE(log.contains(L"ExecuteScheduledAgentCommand: user [7] has no control rights on node readOnly" + idText(readOnly)));
   EXPECT_TRUE(log.contains(L"ExecuteScheduledAgentCommand: cannot create agent connection to node offline" + idText(offline)));
   // A node the owner may not read is passed over without its name in the log, unlike one that
   // only lacks the control right.
   EXPECT_FALSE(log.contains(L"hidden"));
}

TEST_F(AgentCommandTest, NodeObjectRunsTheActionOfItsCommandLine)
{
   auto node = agentNode(L"server", agents[0].port());
   node->setUserAccess(OWNER, ACCESS_READ | ACCESS_CONTROL);
   struct Case
   {
      const wchar_t *commandLine;
      ReceivedAction expected;
   } cases[] = {
       {L"Agent.Restart", {L"Agent.Restart", {}}},
       {L"", {L"", {}}},
   };
   // An empty command line is still sent, as an action with an empty name and no arguments. The
   // total of 2 after the loop shows that the second case did not just read the first request
   // again.
   for (const Case &c : cases)
   {
      RunTask(node->getId(), c.commandLine);
      ReceivedAction action = LastAction(agents[0]);
      EXPECT_EQ(c.expected.name, action.name);
      EXPECT_EQ(c.expected.args, action.args);
   }
   EXPECT_EQ(2u, agents[0].countReceived(CMD_ACTION));
}

// Nothing runs for an object that does not exist or that the owner may not read.
TEST_F(AgentCommandTest, MissingOrUnreadableObjectRunsNothing)
{
   auto node = agentNode(L"server", agents[0].port());
   // Control without read: the read check on the task's own object comes first and stops the task
   // even though the owner could control the node.
   node->setUserAccess(OWNER, ACCESS_CONTROL);
   struct Case
   {
      uint32_t objectId;
      std::wstring line;
   } cases[] = {
       {node->getId() + 1000, L"ExecuteScheduledAgentCommand: invalid object ID [" + std::to_wstring(node->getId() + 1000) + L"]"},
       {node->getId(), L"ExecuteScheduledAgentCommand: user [7] has no read access to object server" + idText(node)},
   };
   // The first case takes an id 1000 above the node's, which no object here has. Each case has its
   // own log, so one refusal cannot pass for the other.
   for (const Case &c : cases)
   {
      LogCapture log;
      RunTask(c.objectId, L"Agent.Restart");
      EXPECT_TRUE(log.contains(c.line)) << log.dump();
   }
   EXPECT_EQ(0u, agents[0].countReceived(CMD_ACTION));
}
