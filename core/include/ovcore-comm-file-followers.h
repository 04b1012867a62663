// The sessions that follow files on agents, as the agent connections and
// the nodes below the sessions reach them: the data of a followed file goes
// to its followers, and a node's followers are dropped when its monitoring
// ends. The sessions keep the followers and the start-up installs the hook;
// until then no file has followers.
//
// Thread-safety: installed on the start-up thread before any agent
// connects; called from any thread.
#pragma once

#include <cstddef>
#include <cstdint>

class OVCPMessage;

struct AgentFileFollowers
{
   // Sets VID_MONITOR_ID for each follower and sends it the message; the
   // number of followers.
   size_t (*deliver)(OVCPMessage *msg, const wchar_t *agentFileId);
   // Tells every follower of the node's files that monitoring failed.
   void (*dropNode)(uint32_t nodeId);
};

void SetAgentFileFollowers(const AgentFileFollowers &followers);
size_t DeliverToFileFollowers(OVCPMessage *msg, const wchar_t *agentFileId);
void DropFileFollowersOfNode(uint32_t nodeId);
