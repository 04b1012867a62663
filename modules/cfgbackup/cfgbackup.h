// The built-in device configuration backup provider: it keeps the running
// and startup configurations of network devices in device_configs, fetched
// through each node's device driver by jobs on the main thread pool, which a
// scheduler thread of its own starts by a per-node interval.
//
// Thread-safety: the interface operations run on core threads, jobs on pool
// threads, the scheduler on its own thread. The job mutex guards the set of
// nodes with a job; the job count and the row id counter are atomics; node
// attributes go through the core's thread-safe operations. At most one job
// per node is queued or running at a time.
#pragma once

#include <ovcore-comm-device-backup.h>

#include <cstdint>
#include <ctime>
#include <memory>

#define CFGBACKUP_DEBUG_TAG L"cfgbackup"

// The node attributes the module keeps.
#define ATTR_REGISTERED L"$cfgbackup.registered"
#define ATTR_LAST_BACKUP_TIME L"$cfgbackup.lastBackupTime"
#define ATTR_LAST_JOB_STATUS L"$cfgbackup.lastJobStatus"
#define ATTR_LAST_JOB_MESSAGE L"$cfgbackup.lastJobMessage"
#define ATTR_INTERVAL_OVERRIDE L"SysConfig:DeviceConfigBackup.Interval"

class Node;

struct CfgBackupSettings
{
   int32_t interval = 86400; // seconds between backups of a node
   int32_t maxJobs = 10;     // jobs the scheduler lets run at once
   int32_t retentionDays = 90;
};

// Read once by the module's initialize; the scheduler and the housekeeper
// read them afterwards.
extern CfgBackupSettings g_cfgBackupSettings;
void ReadCfgBackupSettings();

// Seconds since 1970 as jobs, the scheduler and the housekeeper see them:
// the system clock unless a test sets its own (null brings it back).
time_t CfgBackupNow();
void SetCfgBackupClock(time_t (*clock)());

// The row id counter from the stored rows; false when they cannot be read,
// since new rows would then reuse ids of stored ones.
bool InitBackupIdCounter();
int64_t NextBackupId();

bool IsNodeRegisteredForCfgBackup(const Node &node);

// Queues a job unless one is queued or running for the node.
bool SubmitBackupJob(const std::shared_ptr<Node> &node);
int32_t GetActiveBackupJobCount();
// The job's body; the end of the job is recorded by its caller.
void ExecuteBackupJob(const std::shared_ptr<Node> &node);

// One pass over the nodes at the given time: due nodes get a job while the
// scheduler's limit allows. Returns how long to sleep before the next pass.
uint32_t RunBackupSchedulerRound(time_t now);
void StartBackupScheduler();
void StopBackupScheduler();
void WakeUpBackupScheduler();

void CfgBackupHousekeeper();

// The interface operations.
DeviceBackupApiStatus OvCfgBackupRegisterDevice(Node *node);
DeviceBackupApiStatus OvCfgBackupDeleteDevice(Node *node);
bool OvCfgBackupIsDeviceRegistered(const Node &node);
DeviceBackupApiStatus OvCfgBackupValidateDeviceRegistration(Node *node);
DeviceBackupApiStatus OvCfgBackupStartJob(const Node &node);
DeviceBackupJobStatus OvCfgBackupGetLastJobStatus(const Node &node);
DeviceConfigBackupResult OvCfgBackupGetLatestBackup(const Node &node);
DeviceConfigBackupListResult OvCfgBackupGetBackupList(const Node &node);
DeviceConfigBackupResult OvCfgBackupGetBackupById(const Node &node, int64_t backupId);

// The table the module's descriptor carries.
extern DeviceBackupInterface g_cfgBackupInterface;
