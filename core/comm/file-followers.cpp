// The installed followers of agent files.
#include "ovcore-comm-file-followers.h"

// Forwards calls to one installed set of callbacks; while a callback is null, delivery returns 0
// and dropping a node does nothing.
static AgentFileFollowers s_followers = {nullptr, nullptr};

void SetAgentFileFollowers(const AgentFileFollowers &followers)
{
   s_followers = followers;
}

size_t DeliverToFileFollowers(OVCPMessage *msg, const wchar_t *agentFileId)
{
   return (s_followers.deliver != nullptr) ? s_followers.deliver(msg, agentFileId) : 0;
}

void DropFileFollowersOfNode(uint32_t nodeId)
{
   if (s_followers.dropNode != nullptr)
      s_followers.dropNode(nodeId);
}
