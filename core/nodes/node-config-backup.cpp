// A node's device configuration backup status, taken from the last backup job.
#include "ovcore-comm-device-backup.h"
#include "ovcore-nodes-node.h"
#include "ovcore-nodes.h"
#include "ovcore-objects-indexes.h"
#include "node-conf-poll-internal.h"

void NodeConfPollSteps::updateConfigBackupStatus(Node &node)
{
   DeviceBackupJobStatus job = CfgBackupGetLastJobStatus(node);
   if (job.status != DeviceBackupApiStatus::SUCCESS)
      return;
   bool changed;
   {
      LockGuard guard(node.m_mutex);
      changed = (job.jobStatus != node.m_device.configBackupStatus) || (job.time != node.m_device.configBackupTime) ||
                (node.m_device.configBackupMessage != job.message);
      node.m_device.configBackupStatus = job.jobStatus;
      node.m_device.configBackupTime = job.time;
      node.m_device.configBackupMessage = job.message;
   }
   if (changed)
      node.setModified(0);
}

void UpdateNodeConfigBackupStatus(Node *node)
{
   NodeConfPollSteps::updateConfigBackupStatus(*node);
}

void UpdateConfigBackupStatuses()
{
   g_idxNodeById.forEach(
       [](NetObj *object)
       {
          auto node = static_cast<Node *>(object);
          if (node->getCapabilities() & NC_REGISTERED_FOR_BACKUP)
             NodeConfPollSteps::updateConfigBackupStatus(*node);
          return EnumerationCallbackResult::CONTINUE;
       });
}
