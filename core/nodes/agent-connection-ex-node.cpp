// An agent connection's own node: found by its id, or by the agent's
// address, and charged with the traffic the connection exchanges.
#include "ovcore-comm-agent-connection.h"
#include "ovcore-comm-traffic.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-lookup-address.h"

std::shared_ptr<Node> AgentConnectionEx::findNodeById() const
{
   return std::static_pointer_cast<Node>(findNodeObject());
}

std::shared_ptr<Node> AgentConnectionEx::findNode(int32_t zoneUIN) const
{
   std::shared_ptr<Node> node = findNodeById();
   return (node != nullptr) ? node : FindNodeByIP(zoneUIN, getAddress());
}

void AgentConnectionEx::countNodeTraffic(uint64_t bytes, void (Node::*count)(uint64_t)) const
{
   if (bytes == 0)
      return;
   std::shared_ptr<Node> node = findNodeById();
   if (node != nullptr)
      ((*node).*count)(bytes);
}

void AgentConnectionEx::onBytesSent(uint64_t bytes)
{
   CountAgentBytesSent(bytes);
   countNodeTraffic(bytes, &Node::addAgentBytesSent);
}

void AgentConnectionEx::onBytesReceived(uint64_t bytes)
{
   CountAgentBytesReceived(bytes);
   countNodeTraffic(bytes, &Node::addAgentBytesReceived);
}
