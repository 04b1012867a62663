// Links from the test agent to the server's agent connections, each with a
// node of its own holding 64 agent items whose agent-side cache is on, and
// the bulk messages its agent sends.
#pragma once

#include "test-agent.h"

#include <ovcore-comm-agent-connection.h>
#include <ovcore-nodes-node.h>

#include <cstdint>
#include <memory>
#include <vector>

constexpr int ELEMENTS = 8192;

struct Link
{
   std::shared_ptr<Node> node;
   std::shared_ptr<AgentConnectionEx> connection;
   std::shared_ptr<TestAgentSession> session;
   std::vector<std::vector<uint8_t>> messages; // encoded, as the agent sends them
};

// Every element a value of one of the node's items, each item's times
// rising from message to message, so that none is taken for a repeat.
std::vector<uint8_t> EncodedBulk(uint32_t requestId, int messageIndex);
// Exits when a link cannot connect.
std::vector<Link> ConnectLinks(TestAgent &agent, int count, int messagesPerLink, int *nodeCounter);
// The agent's side: each message sent and its reply awaited, as an agent
// with a backlog does. False when a batch was not accepted.
bool SendThroughLink(Link &link);
