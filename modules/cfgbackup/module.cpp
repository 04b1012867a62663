// The built-in configuration backup module's entry: its descriptor with the
// device-backup interface and the housekeeper hook, the settings read at
// initialisation and the scheduler stopped at shutdown.
#include "cfgbackup.h"

#include <ovcore-kernel-module-descriptor.h>
#include <ovcore-kernel-module-metadata.h>

#include <ovlog.h>

#include <cwchar>

DEFINE_MODULE_METADATA("CFGBACKUP", "Orvane")

namespace
{
bool CfgBackupModuleInit(Config *)
{
   ReadCfgBackupSettings();
   ovlog_debug_tag(CFGBACKUP_DEBUG_TAG, 2, L"CFGBACKUP module initialized (interval=%d, maxJobs=%d, retention=%d days)",
                   g_cfgBackupSettings.interval, g_cfgBackupSettings.maxJobs, g_cfgBackupSettings.retentionDays);
   return true;
}

void CfgBackupModuleShutdown()
{
   StopBackupScheduler();
   ovlog_debug_tag(CFGBACKUP_DEBUG_TAG, 2, L"CFGBACKUP module shut down");
}
} // namespace

extern "C" __attribute__((visibility("default"))) bool OVM_Register(OVMODULE *module)
{
   module->size = sizeof(OVMODULE);
   wcsncpy(module->name, L"CFGBACKUP", MAX_MODULE_NAME - 1);
   module->pfInitialize = CfgBackupModuleInit;
   module->pfShutdown = CfgBackupModuleShutdown;
   module->pfHousekeeperHook = CfgBackupHousekeeper;
   module->deviceBackupInterface = &g_cfgBackupInterface;
   return true;
}
