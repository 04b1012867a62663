// Data of a followed file that the agent sends on the node's file-update
// connection, handed to every session that follows the file.
#include "ovcore-comm-agent-connection.h"
#include "ovcore-comm-file-followers.h"
#include "ovcore-objects-netobj.h"

#include <ovcp-fields.h>
#include <ovshutdown.h>

void AgentConnectionEx::onFileMonitoringData(OVCPMessage *msg)
{
   if (IsShutdownInProgress())
      return;
   std::shared_ptr<NetObj> node = findNodeObject();
   if (node == nullptr)
   {
      DropFileFollowersOfNode(m_nodeId);
      debugPrintf(6, L"AgentConnectionEx::onFileMonitoringData: node object not found");
      return;
   }
   wchar_t agentFileId[260];
   msg->getFieldAsString(VID_FILE_NAME, agentFileId, 260);
   size_t followers = DeliverToFileFollowers(msg, agentFileId);
   debugPrintf(8, L"AgentConnectionEx::onFileMonitoringData: sent to %d sessions for file monitors with agent ID %ls on node %ls [%u]",
               static_cast<int>(followers), agentFileId, node->getName(), node->getId());
}
