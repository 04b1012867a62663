#include "ovcore-comm-device-backup.h"
#include "ovcore-nodes-node.h"

void Node::updateConfigBackupStatus()
{
   DeviceBackupJobStatus job = CfgBackupGetLastJobStatus(this);
   if (job.errorCode != 0)
      return;
   bool changed;
   {
      LockGuard guard(m_mutex);
      changed = (job.status != m_cfgBackupStatus) || (job.timestamp != m_cfgBackupTime) || (job.message != m_cfgBackupMessage);
      m_cfgBackupStatus = job.status;
      m_cfgBackupTime = job.timestamp;
      m_cfgBackupMessage = job.message;
   }
   if (changed)
      setModified(0);
}
