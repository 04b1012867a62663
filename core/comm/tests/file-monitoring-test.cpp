// Files followed by client sessions on a node whose agent is the test agent
// on 127.0.0.1: the agent is told to stop a file exactly once, when its last
// follower goes, whichever way it goes, and the node keeps its file-update
// connection while it has followers.
#include "file-transfer-test-support.h"
#include "log-capture.h"
#include "test-agent.h"
#include "wait-until.h"

#include <ovcore-comm-agent-connection.h>
#include <ovcore-sessions-file-monitoring.h>
#include <ovcore-objects.h>

#include <ovcp-codes.h>
#include <ovsrvagent.h>
#include <ovthreadpool.h>

#include <csignal>

namespace
{
const wchar_t *FILE_ID = L"agent-file-0123456789abcdef0123456789abcdef-1";

enum class Step
{
   SESSION_1_CLOSES,
   SESSION_2_CLOSES,
   CLIENT_1_CANCELS,
   FILE_CANCELLED_BY_1,
   FILE_CANCELLED_BY_2,
   NODE_MONITORING_ENDS, // the agent disconnected or the node went
};

struct Expected
{
   Step step;
   size_t cancelsSent; // so far
   bool connectionKept;
   bool monitored;
};

class FileMonitoringTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      signal(SIGPIPE, SIG_IGN);
      ASSERT_TRUE(agent.start());
      node = Insert(std::make_shared<TransferNode>(L"web-1", Address(L"127.0.0.1"), 0));
      node->setStatusValue(STATUS_NORMAL);
      node->setAgentPort(agent.port());
      node->updateCapabilities(NC_IS_NATIVE_AGENT, true);
   }
   void TearDown() override
   {
      FileMonitoringList::removeBySession(1);
      FileMonitoringList::removeBySession(2);
      agent.stop();
      node.reset();
      ResetObjectStore();
   }

   void follow(const std::shared_ptr<Node> &target, const std::shared_ptr<AgentConnectionEx> &connection)
   {
      FileMonitoringList::add(target, connection, &first, FILE_ID, firstClient);
      FileMonitoringList::add(target, connection, &second, FILE_ID, secondClient);
   }

   void apply(Step step)
   {
      switch (step)
      {
         case Step::SESSION_1_CLOSES:
            FileMonitoringList::removeBySession(1);
            break;
         case Step::SESSION_2_CLOSES:
            FileMonitoringList::removeBySession(2);
            break;
         case Step::CLIENT_1_CANCELS:
            EXPECT_TRUE(FileMonitoringList::removeByClientId(firstClient, 1));
            break;
         case Step::FILE_CANCELLED_BY_1:
            EXPECT_TRUE(FileMonitoringList::removeByAgentId(FILE_ID, 1));
            break;
         case Step::FILE_CANCELLED_BY_2:
            EXPECT_TRUE(FileMonitoringList::removeByAgentId(FILE_ID, 2));
            break;
         case Step::NODE_MONITORING_ENDS:
            FileMonitoringList::removeByNode(node->getId());
            break;
      }
   }

   TestAgent agent;
   std::shared_ptr<TransferNode> node;
   RecordingSession first{1};
   RecordingSession second{2};
   uuid firstClient = uuid::generate();
   uuid secondClient = uuid::generate();
};
} // namespace

TEST_F(FileMonitoringTest, AgentStopsFileOnlyWhenItsLastFollowerGoes)
{
   struct Case
   {
      const char *name;
      std::vector<Expected> steps;
   } cases[] = {
       {"two sessions close one after the other",
        {{Step::SESSION_1_CLOSES, 0, true, true}, {Step::SESSION_2_CLOSES, 1, false, false}}},
       {"a client cancels by agent file id while another follows",
        {{Step::FILE_CANCELLED_BY_1, 0, true, true}, {Step::SESSION_2_CLOSES, 1, false, false}}},
       {"one cancels by client id, the other by agent file id",
        {{Step::CLIENT_1_CANCELS, 0, true, true}, {Step::FILE_CANCELLED_BY_2, 1, false, false}}},
       {"the agent or the node is lost, then a session closes",
        {{Step::NODE_MONITORING_ENDS, 0, false, false}, {Step::SESSION_1_CLOSES, 0, false, false}}},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      agent.clearReceived();
      std::shared_ptr<AgentConnectionEx> connection = node->createAgentConnection();
      ASSERT_NE(connection, nullptr);
      follow(node, connection);
      EXPECT_EQ(node->getFileUpdateConnection(), connection);
      EXPECT_EQ(agent.countReceived(CMD_ENABLE_FILE_UPDATES), 1u) << "the kept connection is enabled once";
      EXPECT_EQ(first.getPendingRequests(), 1);
      for (const Expected &e : c.steps)
      {
         apply(e.step);
         EXPECT_EQ(agent.countReceived(CMD_CANCEL_FILE_MONITORING), e.cancelsSent) << static_cast<int>(e.step);
         EXPECT_EQ(node->getFileUpdateConnection() != nullptr, e.connectionKept) << static_cast<int>(e.step);
         EXPECT_EQ(FileMonitoringList::isMonitored(node->getId(), FILE_ID), e.monitored) << static_cast<int>(e.step);
      }
      if (c.steps.back().cancelsSent > 0)
      {
         std::shared_ptr<OVCPMessage> cancel = agent.lastReceived(CMD_CANCEL_FILE_MONITORING);
         wchar_t name[128];
         EXPECT_STREQ(cancel->getFieldAsString(VID_FILE_NAME, name, 128), FILE_ID);
      }
      FileMonitoringList::removeBySession(1);
      FileMonitoringList::removeBySession(2);
      EXPECT_EQ(first.getPendingRequests(), 0);
      EXPECT_EQ(second.getPendingRequests(), 0);
   }
}

// What the agent sends of the file reaches both followers, each under its
// own client id; the agent going away ends the node's monitors.
TEST_F(FileMonitoringTest, AgentDataReachesEveryFollowerAndItsDisconnectEndsTheMonitors)
{
   ThreadPool *pool = ThreadPoolCreate(L"AGENT", 1, 2);
   g_agentConnectionThreadPool = pool;
   std::shared_ptr<AgentConnectionEx> connection = node->createAgentConnection();
   ASSERT_NE(connection, nullptr);
   follow(node, connection);
   std::shared_ptr<TestAgentSession> session = agent.lastSession();
   ASSERT_NE(session, nullptr);
   session->push(CMD_FILE_MONITORING, [](OVCPMessage &msg) {
      msg.setField(VID_FILE_NAME, FILE_ID);
      msg.setField(VID_NAME, L"new line");
   });
   auto received = [](const RecordingSession &s) {
      for (const SentMessage &m : s.sent())
         if (m.code == CMD_FILE_MONITORING)
            return m;
      return SentMessage{};
   };
   WaitUntil([&] { return (received(first).code != 0) && (received(second).code != 0); });
   EXPECT_EQ(received(first).monitorId, firstClient);
   EXPECT_EQ(received(second).monitorId, secondClient);
   EXPECT_EQ(received(second).name, L"new line");

   agent.stop();
   WaitUntil([&] { return !FileMonitoringList::isMonitored(node->getId(), FILE_ID); });
   EXPECT_FALSE(FileMonitoringList::isMonitored(node->getId(), FILE_ID));
   EXPECT_EQ(first.getPendingRequests(), 0);
   connection.reset();
   g_agentConnectionThreadPool = nullptr;
   ThreadPoolDestroy(pool);
}

TEST_F(FileMonitoringTest, LastFollowerLineNamesTheReason)
{
   std::shared_ptr<AgentConnectionEx> connection = node->createAgentConnection();
   ASSERT_NE(connection, nullptr);
   FileMonitoringList::add(node, connection, &first, FILE_ID, firstClient);
   LogCapture log;
   EXPECT_FALSE(FileMonitoringList::removeByClientId(uuid::generate(), -1)) << "no record holds that client id";
   EXPECT_FALSE(FileMonitoringList::removeByAgentId(FILE_ID, 2)) << "another session's file";
   EXPECT_TRUE(FileMonitoringList::removeByClientId(firstClient, -1));
   std::wstring nodeText = L"node web-1 [" + std::to_wstring(node->getId()) + L"]";
   EXPECT_TRUE(log.contains(L"Cancelling file monitor on " + nodeText + L" with ID " + FILE_ID + L" because no valid client sessions left"))
      << log.dump();
   EXPECT_TRUE(log.contains(L"Closing file monitor connection for " + nodeText)) << log.dump();
}

// A record whose node left the store goes with the missing-node line, and
// no agent hears of it.
TEST_F(FileMonitoringTest, RecordOfAMissingNodeIsRemovedSilently)
{
   auto gone = std::make_shared<TransferNode>(L"gone", Address(L"127.0.0.1"), 0);
   gone->setAgentPort(agent.port());
   std::shared_ptr<AgentConnectionEx> connection = node->createAgentConnection();
   ASSERT_NE(connection, nullptr);
   FileMonitoringList::add(gone, connection, &first, FILE_ID, firstClient);
   LogCapture log;
   FileMonitoringList::removeBySession(1);
   EXPECT_TRUE(log.contains(L"File monitor for unknown node [" + std::to_wstring(gone->getId()) + L"] with agent ID " + FILE_ID)) << log.dump();
   EXPECT_EQ(agent.countReceived(CMD_CANCEL_FILE_MONITORING), 0u);
   EXPECT_EQ(first.getPendingRequests(), 0);
}
