// Device configuration backup, reached through the interface a server
// module supplies, and the restore of a device's configuration through its
// network device driver, whose results are given here.
//
// The server keeps no backups itself: at start-up it takes the interface of
// the first module whose interface initialises, and from then on reaches it
// only through the CfgBackup* wrappers, which answer "Service provider
// unavailable" when no module supplies one. Debug tag "backup".
//
// Thread-safety: the wrappers hold no lock; a module's interface is called
// from poller, client and task threads at once and guards its own state.
// Restores of one node run one after another as background tasks on the
// pool "MAIN"; restores of different nodes run in parallel. The restore
// itself works on the nodes (ovcore-nodes-device-config-restore.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class BackgroundTask;
class GenericClientSession;
class Node;

enum class DeviceBackupApiStatus : int32_t
{
   SUCCESS = 0,
   PROVIDER_UNAVAILABLE = 1,
   NOT_IMPLEMENTED = 2,
   EXTERNAL_API_ERROR = 3,
   DEVICE_NOT_REGISTERED = 4,
   JOB_ALREADY_IN_PROGRESS = 5
};

const wchar_t *GetDeviceBackupApiErrorMessage(DeviceBackupApiStatus status);

// The last backup job of a node.
struct DeviceBackupJobStatus
{
   DeviceBackupApiStatus status;
   int32_t jobStatus; // 0 successful, 1 failed, 2 unknown or none
   int64_t time;      // seconds since 1970; 0 when there was none
   wchar_t message[256];
};

// One stored backup. The configurations are blocks from malloc that the
// record owns and frees: a module hands them over with the record. List
// entries may leave them null; their consumers read only ids, times, sizes,
// hashes and isBinary.
struct DeviceConfigBackup
{
   int64_t id = -1;
   int64_t timestamp = 0;
   int64_t lastCheckTime = 0; // last time the device was found unchanged
   uint8_t *runningConfig = nullptr;
   size_t runningConfigSize = 0;
   uint8_t runningConfigHash[32] = {}; // SHA-256
   uint8_t *startupConfig = nullptr;
   size_t startupConfigSize = 0;
   uint8_t startupConfigHash[32] = {};
   bool isBinary = false;

   // Whether either configuration has to reach a client Base64-encoded
   // (IsBinaryDeviceConfig); the record's one flag then speaks for both.
   bool hasBinaryConfig() const;

   DeviceConfigBackup() = default;
   DeviceConfigBackup(DeviceConfigBackup &&other) noexcept;
   DeviceConfigBackup &operator=(DeviceConfigBackup &&other) noexcept;
   DeviceConfigBackup(const DeviceConfigBackup &) = delete;
   DeviceConfigBackup &operator=(const DeviceConfigBackup &) = delete;
   ~DeviceConfigBackup();
};

// Whether a configuration has to reach a client Base64-encoded: its
// provider flagged it binary, or its bytes are no valid UTF-8 (a device
// that keeps its configuration in Latin-1, say), which no JSON string can
// hold. Entries of a list, which may come without their configurations,
// go by the flag alone.
bool IsBinaryDeviceConfig(const uint8_t *config, size_t size, bool flaggedBinary);

struct DeviceConfigBackupResult
{
   DeviceBackupApiStatus status;
   DeviceConfigBackup backup;
};

struct DeviceConfigBackupListResult
{
   DeviceBackupApiStatus status;
   std::vector<DeviceConfigBackup> backups;
};

// What a module supplies in its descriptor; every entry is set.
struct DeviceBackupInterface
{
   DeviceBackupApiStatus (*initialize)();
   DeviceBackupApiStatus (*registerDevice)(Node *node);
   DeviceBackupApiStatus (*deleteDevice)(Node *node);
   bool (*isDeviceRegistered)(const Node &node);
   DeviceBackupApiStatus (*validateDeviceRegistration)(Node *node);
   DeviceBackupApiStatus (*startJob)(const Node &node);
   DeviceBackupJobStatus (*getLastJobStatus)(const Node &node);
   DeviceConfigBackupResult (*getLatestBackup)(const Node &node);
   DeviceConfigBackupListResult (*getBackupList)(const Node &node);
   DeviceConfigBackupResult (*getBackupById)(const Node &node, int64_t backupId);
};

DeviceBackupApiStatus CfgBackupRegisterDevice(Node *node);
DeviceBackupApiStatus CfgBackupDeleteDevice(Node *node);
bool CfgBackupIsDeviceRegistered(const Node &node);
DeviceBackupApiStatus CfgBackupValidateDeviceRegistration(Node *node);
DeviceBackupApiStatus CfgBackupStartJob(const Node &node);
DeviceBackupJobStatus CfgBackupGetLastJobStatus(const Node &node);
DeviceConfigBackupResult CfgBackupGetLatestBackup(const Node &node);
DeviceConfigBackupListResult CfgBackupGetBackupList(const Node &node);
DeviceConfigBackupResult CfgBackupGetBackupById(const Node &node, int64_t backupId);

// Results of the two restore starters; the client request handler and the
// web API map them to their own.
enum : uint32_t
{
   CONFIG_RESTORE_STARTED = 0,
   CONFIG_RESTORE_ACCESS_DENIED = 1, // audit record written
   CONFIG_RESTORE_NOT_SUPPORTED = 2, // by the node's device driver
   CONFIG_RESTORE_NO_CHANNEL = 3,
   CONFIG_RESTORE_DRIVER_MISMATCH = 4,
   CONFIG_RESTORE_QUERY_NOT_IMPLEMENTED = 5,
   CONFIG_RESTORE_BACKUP_UNAVAILABLE = 6, // no backup interface, or it failed otherwise
   CONFIG_RESTORE_BINARY_BACKUP = 7,
   CONFIG_RESTORE_EMPTY_CONFIG = 8
};
