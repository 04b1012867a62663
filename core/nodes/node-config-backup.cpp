// A node's device configuration backup status, taken from the last backup job.
#include "ovcore-comm-device-backup.h"
#include "ovcore-nodes-node.h"
#include "ovcore-nodes.h"
#include "ovcore-objects-indexes.h"

void Node::updateConfigBackupStatus()
{
   DeviceBackupJobStatus job = CfgBackupGetLastJobStatus(*this);
   if (job.status != DeviceBackupApiStatus::SUCCESS)
      return;
   bool changed;
   {
      LockGuard guard(m_mutex);
      changed = (job.jobStatus != m_device.configBackupStatus) || (job.time != m_device.configBackupTime) || (m_device.configBackupMessage != job.message);
      m_device.configBackupStatus = job.jobStatus;
      m_device.configBackupTime = job.time;
      m_device.configBackupMessage = job.message;
   }
   if (changed)
      setModified(0);
}

void UpdateConfigBackupStatuses()
{
   g_idxNodeById.forEach(
       [](NetObj *object)
       {
          auto node = static_cast<Node *>(object);
          if (node->getCapabilities() & NC_REGISTERED_FOR_BACKUP)
             node->updateConfigBackupStatus();
          return EnumerationCallbackResult::CONTINUE;
       });
}
