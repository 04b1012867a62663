// The network device backup interface: the first module whose provider initialises, the
// calls on nodes passed to it (or answered as unavailable), the text of its status codes,
// and which configurations can reach a client only Base64-encoded.
#include "ovcore-comm-device-backup.h"

#include "ovcore-comm.h"
#include "ovcore-kernel-components.h"
#include "ovcore-kernel-modules.h"

#include <ovtypes.h>
#include <ovlog.h>
#include <ovunicode.h>
#include <ovsrvflags.h>

#include <algorithm>
#include <iterator>
#include <utility>

#define DEBUG_TAG L"backup"

// Written during start-up before the polls run, read without a lock after.
static DeviceBackupInterface *s_interface = nullptr;

// clang-format off
static const wchar_t *const API_STATUS_TEXTS[] = {
    L"No errors",
    L"Service provider unavailable",
    L"Function not implemented",
    L"External API error",
    L"Device not registered for backups",
    L"Backup job already in progress",
};
// clang-format on
static_assert(std::size(API_STATUS_TEXTS) == static_cast<size_t>(DeviceBackupApiStatus::JOB_ALREADY_IN_PROGRESS) + 1);

const wchar_t *GetDeviceBackupApiErrorMessage(DeviceBackupApiStatus status)
{
   auto index = static_cast<size_t>(status);
   return (index < std::size(API_STATUS_TEXTS)) ? API_STATUS_TEXTS[index] : L"Unknown error";
}

// The first module in load order whose interface initialises; null when
// none does or shutdown has begun.
static const OVMODULE *FindBackupProvider()
{
   const OVMODULE *provider = nullptr;
   if (IsServerFlagSet(AF_SHUTDOWN))
      return provider;
   ForEachModuleEntry(&OVMODULE::deviceBackupInterface,
                      [&provider](const OVMODULE &module, DeviceBackupInterface *candidate)
                      {
                         DeviceBackupApiStatus status = candidate->initialize();
                         if (status == DeviceBackupApiStatus::SUCCESS)
                         {
                            provider = &module;
                            return true;
                         }
                         ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG,
                                         L"Network device backup interface provided by module %ls cannot be initialized (%ls)", module.name,
                                         GetDeviceBackupApiErrorMessage(status));
                         return false;
                      });
   return provider;
}

// The node configuration poll keeps registrations with the interface only
// while AF_DEVICE_BACKUP_API_ENABLED is set.
void InitDeviceBackupInterface()
{
   const OVMODULE *provider = FindBackupProvider();
   s_interface = (provider != nullptr) ? provider->deviceBackupInterface : nullptr;
   SetServerFlag(AF_DEVICE_BACKUP_API_ENABLED, provider != nullptr);
   if (provider == nullptr)
   {
      ovlog_write_tag(OVLOG_INFO, DEBUG_TAG, L"Network device backup interface is not available");
      return;
   }
   ovlog_write_tag(OVLOG_INFO, DEBUG_TAG, L"Network device backup interface is provided by module %ls", provider->name);
   RegisterComponent(L"CFGBACKUP");
}

DeviceBackupApiStatus CfgBackupRegisterDevice(Node *node)
{
   return (s_interface != nullptr) ? s_interface->registerDevice(node) : DeviceBackupApiStatus::PROVIDER_UNAVAILABLE;
}

DeviceBackupApiStatus CfgBackupDeleteDevice(Node *node)
{
   return (s_interface != nullptr) ? s_interface->deleteDevice(node) : DeviceBackupApiStatus::PROVIDER_UNAVAILABLE;
}

bool CfgBackupIsDeviceRegistered(const Node &node)
{
   return (s_interface != nullptr) && s_interface->isDeviceRegistered(node);
}

DeviceBackupApiStatus CfgBackupValidateDeviceRegistration(Node *node)
{
   return (s_interface != nullptr) ? s_interface->validateDeviceRegistration(node) : DeviceBackupApiStatus::PROVIDER_UNAVAILABLE;
}

DeviceBackupApiStatus CfgBackupStartJob(const Node &node)
{
   return (s_interface != nullptr) ? s_interface->startJob(node) : DeviceBackupApiStatus::PROVIDER_UNAVAILABLE;
}

DeviceBackupJobStatus CfgBackupGetLastJobStatus(const Node &node)
{
   if (s_interface != nullptr)
      return s_interface->getLastJobStatus(node);
   return DeviceBackupJobStatus{DeviceBackupApiStatus::PROVIDER_UNAVAILABLE, 2, 0, {}};
}

DeviceConfigBackupResult CfgBackupGetLatestBackup(const Node &node)
{
   if (s_interface != nullptr)
      return s_interface->getLatestBackup(node);
   return DeviceConfigBackupResult{DeviceBackupApiStatus::PROVIDER_UNAVAILABLE, {}};
}

DeviceConfigBackupListResult CfgBackupGetBackupList(const Node &node)
{
   if (s_interface != nullptr)
      return s_interface->getBackupList(node);
   return DeviceConfigBackupListResult{DeviceBackupApiStatus::PROVIDER_UNAVAILABLE, {}};
}

DeviceConfigBackupResult CfgBackupGetBackupById(const Node &node, int64_t backupId)
{
   if (s_interface != nullptr)
      return s_interface->getBackupById(node, backupId);
   return DeviceConfigBackupResult{DeviceBackupApiStatus::PROVIDER_UNAVAILABLE, {}};
}

bool IsBinaryDeviceConfig(const uint8_t *config, size_t size, bool flaggedBinary)
{
   return flaggedBinary || ((config != nullptr) && !IsValidUTF8(reinterpret_cast<const char *>(config), size));
}

bool DeviceConfigBackup::hasBinaryConfig() const
{
   return IsBinaryDeviceConfig(runningConfig, runningConfigSize, isBinary) || IsBinaryDeviceConfig(startupConfig, startupConfigSize, isBinary);
}

DeviceConfigBackup::DeviceConfigBackup(DeviceConfigBackup &&other) noexcept
{
   *this = std::move(other);
}

DeviceConfigBackup &DeviceConfigBackup::operator=(DeviceConfigBackup &&other) noexcept
{
   if (this == &other)
      return *this;
   MemFree(runningConfig);
   MemFree(startupConfig);
   id = other.id;
   timestamp = other.timestamp;
   lastCheckTime = other.lastCheckTime;
   runningConfig = std::exchange(other.runningConfig, nullptr);
   runningConfigSize = std::exchange(other.runningConfigSize, 0);
   std::copy(std::begin(other.runningConfigHash), std::end(other.runningConfigHash), runningConfigHash);
   startupConfig = std::exchange(other.startupConfig, nullptr);
   startupConfigSize = std::exchange(other.startupConfigSize, 0);
   std::copy(std::begin(other.startupConfigHash), std::end(other.startupConfigHash), startupConfigHash);
   isBinary = other.isBinary;
   return *this;
}

DeviceConfigBackup::~DeviceConfigBackup()
{
   MemFree(runningConfig);
   MemFree(startupConfig);
}
