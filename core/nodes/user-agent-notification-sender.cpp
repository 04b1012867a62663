// A node's agent as the receiver of user agent notifications: only nodes whose agent runs the
// user support application get them, sent without waiting for an answer.
#include "ovcore-config-tools-user-agent.h"
#include "ovcore-comm-agent-connection.h"
#include "ovcore-nodes-node.h"

#include <ovcp.h>

static void SendToUserAgent(NetObj &object, OVCPMessage *msg)
{
   Node &node = static_cast<Node &>(object);
   if (!(node.getCapabilities() & NC_HAS_USER_AGENT))
      return;
   std::shared_ptr<AgentConnectionEx> connection = node.getAgentConnection();
   if (connection == nullptr)
      return;
   msg->setId(connection->generateRequestId());
   connection->sendMessage(msg);
}

static const bool s_senderRegistered = (SetUserAgentNotificationSender(SendToUserAgent), true);
