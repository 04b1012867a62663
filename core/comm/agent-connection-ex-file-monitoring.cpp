// Data of a followed file that the agent sends on the node's file-update
// connection, handed to every session that follows the file.
#include "ovcore-comm-agent-connection.h"
#include "ovcore-comm-file-monitoring.h"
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
      FileMonitoringList::removeByNode(m_nodeId);
      debugPrintf(6, L"AgentConnectionEx::onFileMonitoringData: node object not found");
      return;
   }
   wchar_t agentFileId[260];
   msg->getFieldAsString(VID_FILE_NAME, agentFileId, 260);
   std::vector<FileMonitorReceiver> receivers = FileMonitoringList::findClientsByAgentId(agentFileId);
   debugPrintf(8, L"AgentConnectionEx::onFileMonitoringData: found %d sessions for file monitors with agent ID %ls on node %ls [%u]",
               static_cast<int>(receivers.size()), agentFileId, node->getName(), node->getId());
   for (const FileMonitorReceiver &receiver : receivers)
   {
      msg->setField(VID_MONITOR_ID, receiver.clientId());
      receiver.sendMessage(*msg);
   }
}
