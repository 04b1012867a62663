// The server's agent connections against the test agent on 127.0.0.1: a
// node in a small object tree, the "AGENT" pool the callbacks run on, and
// links that accept event acknowledgement, direct or through the test agent
// as their own proxy.
#pragma once

#include "lookup-tree.h"
#include "process-agent-pool.h"
#include "test-agent.h"
#include "wait-for-events.h"
#include "wait-until.h"

#include <ovcore-comm-agent-connection.h>
#include <ovcore-comm-agent-relays.h>
#include <ovcore-events-builder.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-status.h>
#include <ovcore-objects-insert.h>

#include <ovsrv-agent-errors.h>
#include <ovsrvagent.h>
#include <ovthreadpool.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

inline constexpr uint32_t ACKNOWLEDGEMENT_DELAY = 300;
inline const InetAddress NODE_ADDRESS = InetAddress::parse(L"10.9.9.9");

class TestNode : public Node
{
 public:
   using Node::Node;
   void setStatusValue(int status) { m_status = status; }
};

// Acknowledges after a short delay, so a test sees batching without
// waiting the real five seconds.
class TestConnection : public AgentConnectionEx
{
 public:
   TestConnection(uint32_t nodeId, const InetAddress &address, uint16_t port) : AgentConnectionEx(nodeId, address, port, nullptr, false)
   {
      m_trapAcknowledgementDelay = ACKNOWLEDGEMENT_DELAY;
   }
};

class AgentConnectionExTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      signal(SIGPIPE, SIG_IGN);
      g_agentConnectionThreadPool = ProcessAgentPool();
      ASSERT_TRUE(agent.start());
      node = Insert(std::make_shared<TestNode>(L"agent-node", NODE_ADDRESS, 0));
      node->setStatusValue(STATUS_NORMAL);
      WaitForEvents(1000, 0);
   }
   void TearDown() override
   {
      for (auto &c : m_connections)
         c->disconnect();
      m_connections.clear();
      agent.stop();
      waitForAgentPoolIdle();
      node.reset();
      ResetObjectStore();
      WaitForEvents(1000, 0);
   }

   // A connected link whose agent accepted event acknowledgement.
   std::shared_ptr<TestAgentSession> connect(uint32_t nodeId)
   {
      return connect(std::make_shared<TestConnection>(nodeId, Address(L"127.0.0.1"), agent.port()), 1);
   }
   // The agent at the node's address, reached through the test agent as
   // its proxy, which relays to itself: the second session is the link.
   std::shared_ptr<TestAgentSession> connectThroughProxy(uint32_t nodeId)
   {
      agent.config().options["proxyTargetPort"] = std::to_string(agent.port());
      auto c = std::make_shared<TestConnection>(nodeId, NODE_ADDRESS, 4700);
      c->setProxy(Address(L"127.0.0.1"), agent.port(), nullptr);
      return connect(c, 2);
   }
   std::shared_ptr<TestAgentSession> connect(const std::shared_ptr<TestConnection> &c, size_t sessions)
   {
      EXPECT_TRUE(c->connect());
      EXPECT_EQ(c->enableTraps(), ERR_SUCCESS);
      EXPECT_TRUE(c->isTrapAcknowledgementEnabled());
      m_connections.push_back(c);
      return agent.waitForSession(sessions, 2000);
   }

   TestAgent agent;
   std::shared_ptr<TestNode> node;
   std::vector<std::shared_ptr<AgentConnectionEx>> m_connections;

 private:
   // What the test's links left on the pool runs before their objects go.
   static void waitForAgentPoolIdle()
   {
      WaitUntil(
          []
          {
             ThreadPoolInfo info;
             ThreadPoolGetInfo(ProcessAgentPool(), &info);
             return info.activeRequests == 0;
          });
   }
};
