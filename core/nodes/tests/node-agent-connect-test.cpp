// The node's primary agent link: what a new link tells the agent, how an
// agent that does not know the server id is marked, and when no attempt is
// made at all.
#include "node-read-fixture.h"
#include "test-agent.h"

#include <ovcp-codes.h>
#include <ovsrv-agent-errors.h>

#include <cerrno>

TEST_F(NodeReadTest, ANewLinkGetsTheServerIdTheCollectionConfigurationAndTraps)
{
   TestAgent agent;
   ASSERT_TRUE(agent.start());
   auto node = agentNode(L"host", agent.port());
   bool isNew = false;
   // Starts at a value the call cannot leave by accident, so the 0 checked below must have been
   // written by connectToAgent.
   uint32_t proxyId = 77;
   ASSERT_TRUE(node->connectToAgent(nullptr, nullptr, &isNew, false, &proxyId));
   EXPECT_TRUE(isNew);
   EXPECT_EQ(proxyId, 0u);
   // The agent receives on its own time, so the counts are read only after this message has
   // arrived.
   EXPECT_TRUE(agent.waitForReceived(CMD_ENABLE_AGENT_TRAPS, 5000));
   EXPECT_EQ(agent.countReceived(CMD_SET_SERVER_ID), 1u);
   EXPECT_EQ(agent.countReceived(CMD_DATA_COLLECTION_CONFIG), 1u);
   EXPECT_EQ(node->getState() & NodeState::CacheModeNotSupported, 0u);
   EXPECT_NE(node->getLastAgentCommTime(), 0);

   // The link is still alive and is used again: nothing is new and the agent still sees a single
   // session.
   ASSERT_TRUE(node->connectToAgent(nullptr, nullptr, &isNew, false, nullptr));
   EXPECT_FALSE(isNew);
   EXPECT_EQ(agent.sessions().size(), 1u);
}

TEST_F(NodeReadTest, AnAgentThatDoesNotKnowTheServerIdCannotCacheAndGetsNoCollectionConfiguration)
{
   TestAgentConfig config;
   // The agent answers this command as unknown, which the node takes as a sign that it cannot
   // cache.
   config.unknownCommands = {CMD_SET_SERVER_ID};
   TestAgent agent(config);
   ASSERT_TRUE(agent.start());
   auto node = agentNode(L"host", agent.port());
   ASSERT_TRUE(node->connectToAgent(nullptr, nullptr, nullptr, false, nullptr));
   // Without this wait the zero count below could merely mean that it was read too early.
   EXPECT_TRUE(agent.waitForReceived(CMD_ENABLE_AGENT_TRAPS, 5000));
   EXPECT_NE(node->getState() & NodeState::CacheModeNotSupported, 0u);
   EXPECT_EQ(agent.countReceived(CMD_DATA_COLLECTION_CONFIG), 0u);
}

TEST_F(NodeReadTest, AFailedAttemptBlocksUnforcedOnesForHalfAMinute)
{
   // Starting and stopping an agent yields a port on which nothing listens any more, so a real
   // attempt is refused at once with ECONNREFUSED.
   TestAgent gone;
   ASSERT_TRUE(gone.start());
   uint16_t closedPort = gone.port();
   gone.stop();
   auto node = agentNode(L"host", closedPort);
   uint32_t error = 0, socketError = 0;
   EXPECT_FALSE(node->connectToAgent(&error, &socketError, nullptr, false, nullptr));
   EXPECT_EQ(socketError, static_cast<uint32_t>(ECONNREFUSED));

   struct Case
   {
      time_t after;
      bool forced;
      bool attempted;
   };
   // The delays add up: 10 s after the first failure an unforced call is blocked, at 20 s a forced
   // one goes through and fails, and 31 s after that an unforced one is tried again.
   const Case cases[] = {{10, false, false}, {10, true, true}, {31, false, true}};
   for (const Case &c : cases)
   {
      s_now += c.after;
      error = socketError = 99;
      EXPECT_FALSE(node->connectToAgent(&error, &socketError, nullptr, c.forced, nullptr));
      EXPECT_EQ(error, static_cast<uint32_t>(ERR_CONNECT_FAILED)) << c.after;
      // A blocked call returns the same ERR_CONNECT_FAILED as a real failure. Only the socket
      // error differs: 0 means that no socket was opened.
      EXPECT_EQ(socketError, c.attempted ? static_cast<uint32_t>(ECONNREFUSED) : 0u) << c.after << (c.forced ? " forced" : "");
   }
}

TEST_F(NodeReadTest, ATunnelOnlyNodeIsNeverReachedDirectly)
{
   TestAgent agent;
   ASSERT_TRUE(agent.start());
   auto node = agentNode(L"host", agent.port());
   node->updateFlags(NF_AGENT_OVER_TUNNEL_ONLY, NF_AGENT_OVER_TUNNEL_ONLY);
   // Forced, and with a listening agent on the node's port, so only the flag can be what prevents
   // the connection.
   EXPECT_FALSE(node->connectToAgent(nullptr, nullptr, nullptr, true, nullptr));
   EXPECT_EQ(node->getAgentConnection(), nullptr);
   EXPECT_EQ(agent.sessions().size(), 0u);
}
