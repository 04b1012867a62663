#include "ovcore-comm-device-backup.h"

DeviceBackupJobStatus CfgBackupGetLastJobStatus(const Node *)
{
   return DeviceBackupJobStatus{1, 2, 0, String()};
}
