// Clients that start a device's configuration backup, read the stored
// backups of a node and restore one, or a text of their own, to a device.
// The backups belong to the module's provider and the restore to its
// background task; these requests check rights and translate results.
#include "device-backup-requests.h"

#include "ovcore-comm-device-backup.h"
#include "ovcore-nodes-device-config-restore.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-sessions.h"

#include <ovbgtask.h>
#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

#include <functional>

void WriteDeviceConfigBackupRecord(OVCPMessage *msg, const DeviceConfigBackup &backup)
{
   msg->setField(VID_BACKUP_ID, backup.id);
   msg->setField(VID_TIMESTAMP, backup.timestamp);
   msg->setField(VID_LAST_CHECK_TIME, backup.lastCheckTime);
   msg->setField(VID_CONFIG_IS_BINARY, static_cast<int16_t>(backup.isBinary ? 1 : 0));
   msg->setField(VID_RUNNING_CONFIG_SIZE, static_cast<int64_t>(backup.runningConfigSize));
   msg->setField(VID_RUNNING_CONFIG_HASH, backup.runningConfigHash, sizeof(backup.runningConfigHash));
   msg->setField(VID_CONTENT, backup.runningConfig, backup.runningConfigSize);
   msg->setField(VID_STARTUP_CONFIG_SIZE, static_cast<int64_t>(backup.startupConfigSize));
   msg->setField(VID_STARTUP_CONFIG_HASH, backup.startupConfigHash, sizeof(backup.startupConfigHash));
   msg->setField(VID_STARTUP_CONFIG, backup.startupConfig, backup.startupConfigSize);
}

namespace
{
uint32_t BackupStatusToRCC(DeviceBackupApiStatus status)
{
   switch (status)
   {
      case DeviceBackupApiStatus::SUCCESS:
         return RCC_SUCCESS;
      case DeviceBackupApiStatus::NOT_IMPLEMENTED:
         return RCC_NOT_IMPLEMENTED;
      case DeviceBackupApiStatus::JOB_ALREADY_IN_PROGRESS:
         return RCC_OPERATION_IN_PROGRESS;
      default:
         return RCC_INTERNAL_ERROR;
   }
}

uint32_t RestoreResultToRCC(uint32_t result)
{
   switch (result)
   {
      case CONFIG_RESTORE_STARTED:
         return RCC_SUCCESS;
      case CONFIG_RESTORE_ACCESS_DENIED:
         return RCC_ACCESS_DENIED;
      case CONFIG_RESTORE_NOT_SUPPORTED:
      case CONFIG_RESTORE_QUERY_NOT_IMPLEMENTED:
         return RCC_NOT_IMPLEMENTED;
      case CONFIG_RESTORE_NO_CHANNEL:
      case CONFIG_RESTORE_BINARY_BACKUP:
         return RCC_INCOMPATIBLE_OPERATION;
      case CONFIG_RESTORE_DRIVER_MISMATCH:
         return RCC_DEVICE_DRIVER_MISMATCH;
      case CONFIG_RESTORE_EMPTY_CONFIG:
         return RCC_INVALID_ARGUMENT;
      default:
         return RCC_INTERNAL_ERROR;
   }
}

std::shared_ptr<Node> FindNode(uint32_t id)
{
   return std::static_pointer_cast<Node>(FindObjectById(id, OBJECT_NODE));
}

const uint32_t BACKUP_LIST_BASE = VID_LIST_BASE;
const uint32_t BACKUP_LIST_STRIDE = 10;

void WriteBackupListEntry(OVCPMessage *msg, uint32_t base, const DeviceConfigBackup &backup)
{
   msg->setField(base, backup.id);
   msg->setField(base + 1, backup.timestamp);
   msg->setField(base + 2, static_cast<int64_t>(backup.runningConfigSize));
   msg->setField(base + 3, backup.runningConfigHash, sizeof(backup.runningConfigHash));
   msg->setField(base + 4, static_cast<int64_t>(backup.startupConfigSize));
   msg->setField(base + 5, backup.startupConfigHash, sizeof(backup.startupConfigHash));
   msg->setField(base + 6, backup.lastCheckTime);
}


// The node of the request when the user holds the rights on it; otherwise
// null with the refusal in rcc, audited for the readers of configuration data.
std::shared_ptr<Node> FindBackupNode(ClientSession &session, const OVCPMessage &request, uint64_t rights, bool auditRefusal, uint32_t *rcc)
{
   std::shared_ptr<Node> node = FindNode(request.getFieldAsUInt32(VID_OBJECT_ID));
   if (node == nullptr)
   {
      *rcc = RCC_INVALID_OBJECT_ID;
      return nullptr;
   }
   if (!node->checkAccessRights(session.getUserId(), rights))
   {
      if (auditRefusal)
         session.writeAuditLog(L"OBJECTS", false, node->getId(), L"Access denied on reading device configuration backup");
      *rcc = RCC_ACCESS_DENIED;
      return nullptr;
   }
   *rcc = RCC_SUCCESS;
   return node;
}

// The whole record of the backup fetch picks, for a reader of backups.
void SendStoredBackup(ClientSession &session, const OVCPMessage &request,
                      const std::function<DeviceConfigBackupResult(const Node &)> &fetch)
{
   uint32_t rcc;
   std::shared_ptr<Node> node = FindBackupNode(session, request, OBJECT_ACCESS_READ_DEVICE_BACKUP, true, &rcc);
   if (node == nullptr)
   {
      session.sendResult(request.getId(), rcc);
      return;
   }
   DeviceConfigBackupResult result = fetch(*node);
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   rcc = BackupStatusToRCC(result.status);
   reply.setField(VID_RCC, rcc);
   if (rcc == RCC_SUCCESS)
      WriteDeviceConfigBackupRecord(&reply, result.backup);
   session.sendMessage(reply);
}
} // namespace

void HandleStartDeviceConfigBackup(ClientSession &session, const OVCPMessage &request)
{
   uint32_t rcc;
   std::shared_ptr<Node> node = FindBackupNode(session, request, OBJECT_ACCESS_CONTROL, false, &rcc);
   if (node != nullptr)
      rcc = BackupStatusToRCC(CfgBackupStartJob(*node));
   session.sendResult(request.getId(), rcc);
}

void HandleGetLastDeviceConfigBackup(ClientSession &session, const OVCPMessage &request)
{
   SendStoredBackup(session, request, [](const Node &node) { return CfgBackupGetLatestBackup(node); });
}

void HandleGetDeviceConfigBackup(ClientSession &session, const OVCPMessage &request)
{
   int64_t backupId = request.getFieldAsInt64(VID_BACKUP_ID);
   SendStoredBackup(session, request, [backupId](const Node &node) { return CfgBackupGetBackupById(node, backupId); });
}

void HandleGetDeviceConfigBackups(ClientSession &session, const OVCPMessage &request)
{
   uint32_t rcc;
   std::shared_ptr<Node> node = FindBackupNode(session, request, OBJECT_ACCESS_READ, false, &rcc);
   if (node == nullptr)
   {
      session.sendResult(request.getId(), rcc);
      return;
   }
   DeviceConfigBackupListResult result = CfgBackupGetBackupList(*node);
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   rcc = BackupStatusToRCC(result.status);
   reply.setField(VID_RCC, rcc);
   if (rcc == RCC_SUCCESS)
   {
      reply.setField(VID_NUM_ELEMENTS, static_cast<uint32_t>(result.backups.size()));
      uint32_t base = BACKUP_LIST_BASE;
      for (const DeviceConfigBackup &backup : result.backups)
      {
         WriteBackupListEntry(&reply, base, backup);
         base += BACKUP_LIST_STRIDE;
      }
   }
   session.sendMessage(reply);
}

void HandleRestoreDeviceConfig(ClientSession &session, const OVCPMessage &request)
{
   std::shared_ptr<Node> target = FindNode(request.getFieldAsUInt32(VID_OBJECT_ID));
   if (target == nullptr)
   {
      session.sendResult(request.getId(), RCC_INVALID_OBJECT_ID);
      return;
   }
   std::shared_ptr<BackgroundTask> task;
   uint32_t result;
   if (request.isFieldExist(VID_SOURCE_OBJECT_ID))
   {
      std::shared_ptr<Node> source = FindNode(request.getFieldAsUInt32(VID_SOURCE_OBJECT_ID));
      if (source == nullptr)
      {
         session.sendResult(request.getId(), RCC_INVALID_OBJECT_ID);
         return;
      }
      result = StartDeviceConfigRestoreFromBackup(&session, target, source, request.getFieldAsInt64(VID_BACKUP_ID),
                                                  request.getFieldAsBoolean(VID_USE_STARTUP_CONFIG),
                                                  request.getFieldAsBoolean(VID_FORCE_BINDING), &task);
   }
   else
   {
      size_t size = 0;
      const uint8_t *config = request.getBinaryFieldPtr(VID_CONTENT, &size);
      result = StartDeviceConfigRestoreFromText(&session, target, config, (config != nullptr) ? size : 0, &task);
   }
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   uint32_t rcc = RestoreResultToRCC(result);
   reply.setField(VID_RCC, rcc);
   if ((rcc == RCC_SUCCESS) && (task != nullptr))
      reply.setField(VID_TASK_ID, task->getId());
   session.sendMessage(reply);
}
