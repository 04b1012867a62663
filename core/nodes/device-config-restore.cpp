// Restoring a device's configuration from a backup or a client's text: access, driver and
// channel checks, the audit record with its hash, the background task, and its events.
#include "ovcore-comm-device-backup.h"

#include "ovcore-kernel-thread-pools.h"
#include "ovcore-nodes-device-config-restore.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-comm-device-context.h"
#include "ovcore-events-builder.h"
#include "ovcore-nodes-node.h"
#include "ovcore-kernel-generic-client-session.h"

#include <ovbgtask.h>
#include <ovbytestream.h>
#include <ovlog.h>

#include <openssl/evp.h>

#include <vector>

// Puts a configuration back on a device in two stages. The two Start functions check rights,
// driver, channel and content, write the audit record and create a background task, or return the
// code of the first check that fails. The task then runs RestoreDeviceConfig, which pushes the
// bytes through the driver, reads the running configuration back, posts events and asks for a new
// backup. CONFIG_RESTORE_STARTED therefore says only that the task was created; the outcome shows
// in the task and its events.
#define DEBUG_TAG L"backup"

namespace
{
String ConfigHash(const uint8_t *config, size_t size)
{
   // SHA-256 fills 32 bytes of this buffer, which has room for OpenSSL's largest digest; hashSize
   // receives the 32, so the text has 64 hex digits.
   uint8_t hash[EVP_MAX_MD_SIZE];
   unsigned int hashSize = 0;
   EVP_Digest(config, size, hash, &hashSize, EVP_sha256(), nullptr);
   StringBuffer text;
   text.appendAsHexString(hash, hashSize);
   return text;
}

// NF_DISABLE_SSH rules out both channels, NETCONF included. A NETCONF device without interactive
// SSH passes only while both disable flags are clear.
bool HasConfigChannel(const Node &node)
{
   uint64_t capabilities = node.getCapabilities();
   uint32_t flags = node.getFlags();
   if ((flags & NF_DISABLE_SSH) != 0)
      return false;
   return ((capabilities & NC_SSH_INTERACTIVE_CHANNEL) != 0) ||
          (((capabilities & NC_IS_NETCONF) != 0) && ((flags & NF_DISABLE_NETCONF) == 0));
}

// CONFIG_RESTORE_STARTED here means go on, not that anything has started; the callers return any
// other code as it is. Rights come first, so a user without them is not told whether the device
// has a driver or a channel.
uint32_t CheckRestoreEligibility(GenericClientSession *session, const Node &target)
{
   if (!target.checkAccessRights(session->getUserId(), ACCESS_RESTORE_CONFIG))
   {
      session->writeAuditLog(L"OBJECTS", false, target.getId(), L"Access denied on device configuration restore");
      return CONFIG_RESTORE_ACCESS_DENIED;
   }
   NetworkDeviceDriver *driver = target.getDriver();
   if ((driver == nullptr) || !driver->isConfigRestoreSupported())
      return CONFIG_RESTORE_NOT_SUPPORTED;
   return HasConfigChannel(target) ? CONFIG_RESTORE_STARTED : CONFIG_RESTORE_NO_CHANNEL;
}

// Compares the drivers by name, not by pointer. A node without a driver matches nothing, not even
// another node without one.
bool UseSameDriver(const Node &a, const Node &b)
{
   NetworkDeviceDriver *driverA = a.getDriver();
   NetworkDeviceDriver *driverB = b.getDriver();
   return (driverA != nullptr) && (driverB != nullptr) && !wcscmp(driverA->getName(), driverB->getName());
}

uint32_t BackupQueryFailure(DeviceBackupApiStatus status)
{
   return (status == DeviceBackupApiStatus::NOT_IMPLEMENTED) ? CONFIG_RESTORE_QUERY_NOT_IMPLEMENTED : CONFIG_RESTORE_BACKUP_UNAVAILABLE;
}

// The task owns a copy of the configuration for as long as it runs.
std::shared_ptr<BackgroundTask> StartRestoreTask(GenericClientSession *session, const std::shared_ptr<Node> &target, const uint8_t *config,
                                                 size_t size, uint32_t sourceNodeId, const wchar_t *sourceNodeName, int64_t backupId)
{
   // The key is built from the target alone, restore-config-42 for node 42, so restores of one
   // device share a key whatever their source.
   String key = String::format(L"restore-config-%u", target->getId());
   String description = String::format(L"Restore device configuration on %ls", target->getName());
   // The bytes may go away with the caller before the task runs, as the backup result of
   // StartDeviceConfigRestoreFromBackup does. The names are copied for the same reason, and the
   // captured shared pointer keeps the node alive.
   std::vector<uint8_t> copy(config, config + size);
   String sourceName(sourceNodeName);
   String userName(session->getLoginName());
   return CreateSerializedBackgroundTask(
       g_mainThreadPool, key.cstr(),
       [target, copy = std::move(copy), sourceNodeId, sourceName, backupId, userName](BackgroundTask *task)
       { return RestoreDeviceConfig(target, copy.data(), copy.size(), sourceNodeId, sourceName.cstr(), backupId, userName.cstr(), task); },
       description.cstr());
}

// The parameters every event of one restore carries.
struct RestoreEventParameters
{
   uint32_t targetId;
   uint32_t sourceNodeId;
   // The strings are borrowed and must outlive the struct. In RestoreDeviceConfig the hash is a
   // local declared before it, and the names are held by the task.
   const wchar_t *sourceNodeName;
   int64_t backupId;
   const wchar_t *configHash;
   const wchar_t *userName;

   // A null extraName leaves the event with the five shared parameters, as at the start; the
   // failure event adds errorMessage and the completion event newConfigHash.
   void post(uint32_t code, const wchar_t *extraName = nullptr, const wchar_t *extraValue = nullptr) const
   {
      EventBuilder event(code, targetId);
      event.param(L"sourceNodeId", sourceNodeId)
          .param(L"sourceNodeName", sourceNodeName)
          .param(L"backupId", backupId)
          .param(L"configHash", configHash)
          .param(L"userName", userName);
      if (extraName != nullptr)
         event.param(extraName, extraValue);
      event.post();
   }
};

// Progress only moves forward: a driver that reports 30 percent after 50 changes nothing.
void RaiseProgressTo(BackgroundTask *task, int percent)
{
   if (task->getProgress() < percent)
      task->markProgress(percent);
}

// The driver's share of the work is the first 80 percent; the rest is the
// read-back and the backup job.
void RaiseRestoreProgress(BackgroundTask *task, int done, int total)
{
   if (total <= 0)
      return;
   // 3 of 4 steps give 60. The product is taken in 64 bits, since an int would overflow once done
   // passed 26,843,545.
   int64_t percent = static_cast<int64_t>(done) * 80 / total;
   if (percent <= 100)
      RaiseProgressTo(task, static_cast<int>(percent));
}

// True with the hash of the configuration read back, or false with the
// reason of the failure in error.
bool PushConfig(const std::shared_ptr<Node> &target, const uint8_t *config, size_t size, BackgroundTask *task, StringBuffer *error,
                String *newConfigHash)
{
   NetworkDeviceDriver *driver = target->getDriver();
   NodeDeviceContext context(target, nullptr);
   ByteStream stream(size);
   stream.write(config, size);
   // Writing leaves the position behind the data, so the driver needs the stream rewound to read
   // it from the start.
   stream.seek(0);
   if (!driver->restoreConfig(&context, stream, error, [task](int done, int total) { RaiseRestoreProgress(task, done, total); }))
      return false;
   RaiseProgressTo(task, 85);
   ByteStream readBack(8192);
   // The device already holds the new configuration at this point. A failed read-back still counts
   // as a failed restore, so the failure event goes out and no backup job is started.
   if (!driver->getRunningConfig(&context, &readBack))
   {
      *error = L"Configuration was pushed and saved, but post-restore verification failed";
      return false;
   }
   *newConfigHash = ConfigHash(readBack.buffer(), readBack.size());
   // A read-back that differs from what was pushed still succeeds; the difference shows only by
   // comparing configHash with newConfigHash in the completion event.
   return true;
}
} // namespace

// Needs two rights, restoring on the target and reading backups on the source, and both are tested
// before the backup is loaded. The task pointer is set only when CONFIG_RESTORE_STARTED is
// returned.
uint32_t StartDeviceConfigRestoreFromBackup(GenericClientSession *session, const std::shared_ptr<Node> &target,
                                            const std::shared_ptr<Node> &source, int64_t backupId, bool useStartupConfig,
                                            bool allowDriverMismatch, std::shared_ptr<BackgroundTask> *task)
{
   uint32_t eligibility = CheckRestoreEligibility(session, *target);
   if (eligibility != CONFIG_RESTORE_STARTED)
      return eligibility;
   if (!source->checkAccessRights(session->getUserId(), ACCESS_READ_CONFIG_BACKUP))
   {
      session->writeAuditLog(L"OBJECTS", false, source->getId(), L"Access denied on reading device configuration backup for restore");
      return CONFIG_RESTORE_ACCESS_DENIED;
   }
   if (!allowDriverMismatch && !UseSameDriver(*source, *target))
      return CONFIG_RESTORE_DRIVER_MISMATCH;

   DeviceConfigBackupResult result = CfgBackupGetBackupById(*source, backupId);
   if (result.status != DeviceBackupApiStatus::SUCCESS)
      return BackupQueryFailure(result.status);
   // The config pointer below comes from result, which has to stay in scope until StartRestoreTask
   // has copied the bytes.
   const DeviceConfigBackup &backup = result.backup;
   if (backup.isBinary)
      return CONFIG_RESTORE_BINARY_BACKUP;
   const uint8_t *config = useStartupConfig ? backup.startupConfig : backup.runningConfig;
   size_t size = useStartupConfig ? backup.startupConfigSize : backup.runningConfigSize;
   if ((config == nullptr) || (size == 0))
      return CONFIG_RESTORE_EMPTY_CONFIG;

   session->writeAuditLog(L"OBJECTS", true, target->getId(),
                          L"Device configuration restore initiated (source node \"%ls\" [%u], backup ID %lld, config SHA-256 %ls%ls)",
                          source->getName(), source->getId(), static_cast<long long>(backupId), ConfigHash(config, size).cstr(),
                          allowDriverMismatch ? L", driver mismatch override" : L"");
   *task = StartRestoreTask(session, target, config, size, source->getId(), source->getName(), backupId);
   return CONFIG_RESTORE_STARTED;
}

// With no source node there is no second right and no driver comparison; the task gets 0, an empty
// name and 0 for the source and backup.
uint32_t StartDeviceConfigRestoreFromText(GenericClientSession *session, const std::shared_ptr<Node> &target, const uint8_t *config,
                                          size_t size, std::shared_ptr<BackgroundTask> *task)
{
   uint32_t eligibility = CheckRestoreEligibility(session, *target);
   if (eligibility != CONFIG_RESTORE_STARTED)
      return eligibility;
   if ((config == nullptr) || (size == 0))
      return CONFIG_RESTORE_EMPTY_CONFIG;
   session->writeAuditLog(L"OBJECTS", true, target->getId(),
                          L"Device configuration restore initiated (client-supplied configuration, config SHA-256 %ls)",
                          ConfigHash(config, size).cstr());
   *task = StartRestoreTask(session, target, config, size, 0, L"", 0);
   return CONFIG_RESTORE_STARTED;
}

// Runs inside the background task. The start event is followed by exactly one other, failed or
// completed, and each carries the hash of the bytes to be pushed.
bool RestoreDeviceConfig(const std::shared_ptr<Node> &target, const uint8_t *config, size_t size, uint32_t sourceNodeId,
                         const wchar_t *sourceNodeName, int64_t backupId, const wchar_t *userName, BackgroundTask *task)
{
   String configHash = ConfigHash(config, size);
   ovlog_debug_tag(DEBUG_TAG, 4,
                   L"RestoreDeviceConfig(%ls [%u]): starting device configuration restore (%zu bytes, source node ID %u, backup ID %lld)",
                   target->getName(), target->getId(), size, sourceNodeId, static_cast<long long>(backupId));
   RestoreEventParameters events{target->getId(), sourceNodeId, sourceNodeName, backupId, configHash.cstr(), userName};
   events.post(SYS_DEVICE_CONFIG_RESTORE_STARTED);

   StringBuffer error;
   String newConfigHash;
   if (!PushConfig(target, config, size, task, &error, &newConfigHash))
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"RestoreDeviceConfig(%ls [%u]): restore failed (%ls)", target->getName(), target->getId(),
                      error.cstr());
      events.post(SYS_DEVICE_CONFIG_RESTORE_FAILED, L"errorMessage", error.cstr());
      return task->failure(L"%ls", error.cstr());
   }

   // A job that cannot start is only logged: the configuration is on the device by now, so the
   // restore still completes.
   DeviceBackupApiStatus backupJob = CfgBackupStartJob(*target);
   if (backupJob != DeviceBackupApiStatus::SUCCESS)
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"RestoreDeviceConfig(%ls [%u]): cannot start post-restore backup job (%ls)", target->getName(),
                      target->getId(), GetDeviceBackupApiErrorMessage(backupJob));
   }
   RaiseProgressTo(task, 100);
   events.post(SYS_DEVICE_CONFIG_RESTORE_COMPLETED, L"newConfigHash", newConfigHash.cstr());
   ovlog_debug_tag(DEBUG_TAG, 4, L"RestoreDeviceConfig(%ls [%u]): device configuration restore completed", target->getName(),
                   target->getId());
   return true;
}
