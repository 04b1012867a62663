// The module's settings from the server configuration variables, and the
// clock its jobs, scheduler and housekeeper read, which tests replace so that
// intervals and the retention pass without waiting.
#include "cfgbackup.h"

#include <ovcore-kernel-configvars.h>

#include <atomic>

CfgBackupSettings g_cfgBackupSettings;

void ReadCfgBackupSettings()
{
   g_cfgBackupSettings.interval = ConfigReadInt(L"DeviceConfigBackup.Interval", 86400);
   g_cfgBackupSettings.maxJobs = ConfigReadInt(L"DeviceConfigBackup.MaxJobs", 10);
   g_cfgBackupSettings.retentionDays = ConfigReadInt(L"DeviceConfigBackup.RetentionDays", 90);
}

static std::atomic<time_t (*)()> s_clock{nullptr};

time_t CfgBackupNow()
{
   time_t (*clock)() = s_clock.load(std::memory_order_acquire);
   return (clock != nullptr) ? clock() : time(nullptr);
}

void SetCfgBackupClock(time_t (*clock)())
{
   s_clock.store(clock, std::memory_order_release);
}
