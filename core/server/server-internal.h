// What the start-up, the activation and the shutdown hand to each other:
// the threads and pools the activation starts, the server key, the
// database driver, and the start-up steps that tests drive on their own.
//
// Thread-safety: written on the start-up thread before other threads use
// them, read on the shutdown thread after those threads stopped.
#pragma once

#include <ovcore-kernel-startup-completion.h>
#include <ovcore-server.h>
#include <ovmutex.h>
#include <ovthread.h>
#include <ovthreadpool.h>

#include <memory>
#include <vector>

typedef struct evp_pkey_st EVP_PKEY;
struct db_driver_t;
struct db_handle_t;
struct ScheduledTaskParameters;

// Schema version this server is built for; the database must match exactly.
#define DB_SCHEMA_VERSION_MAJOR 70
#define DB_SCHEMA_VERSION_MINOR 66

// Joinable threads started by the activation; INVALID_THREAD_HANDLE when a
// thread was not started.
struct ServerThreads
{
   THREAD syncer = INVALID_THREAD_HANDLE;
   THREAD pollManager = INVALID_THREAD_HANDLE;
   THREAD eventProcessor = INVALID_THREAD_HANDLE;
   THREAD tunnelListener = INVALID_THREAD_HANDLE;
   THREAD clientListener = INVALID_THREAD_HANDLE;
   THREAD mobileDeviceListener = INVALID_THREAD_HANDLE;
   THREAD statCollector = INVALID_THREAD_HANDLE;
};
extern ServerThreads g_serverThreads;
extern ThreadPool *g_discoveryThreadPool;

extern db_driver_t *g_dbDriver;
// g_serverKey (ovcore-server.h) is owned by the kernel unless it came with
// the server certificate.
void FreeServerKey();

// The activation mark: set on entry to ActivateServer, so the shutdown can
// tell an active server from a standby node.
bool IsServerActivated();
void SetServerActivated();

// Start-up steps. Those returning bool log why they failed; false stops the
// start-up.
bool OpenServerLog();
void LogStartupHeader();
void LogHardwareId();
bool LoadDatabaseDriver();
// Null when every attempt failed.
db_handle_t *ConnectToDatabase();
// Schema version and dialect; sets g_dbSyntax.
bool CheckDatabase(db_handle_t *hdb);
// Closes the first connection in any case.
bool StartConnectionPool(db_handle_t *hdb);
// Creates the folder, its missing parents and its fixed subfolders.
bool PrepareDataDirectory(const wchar_t *dataDirectory);
bool InitServerCryptography(const wchar_t *dataDirectory);
void CreateServerThreadPools();
void DestroyServerThreadPools();

// Scheduled task handlers and built-in recurrent tasks of the activation.
void RegisterTaskHandlers();
// False, logged, when one of them could not be stored.
bool AddBuiltInRecurrentTasks();
void ScheduledMaintenanceHandler(const std::shared_ptr<ScheduledTaskParameters> &parameters, bool enter);
// After a reset of the monitoring state ("Internal.MonitoringStateReset"),
// posts a new "maintenance entered" event for every object in maintenance.
void RegenerateMaintenanceModeEvents();

// Whether the activation may go on after a load of what from its table:
// true when it loaded; else, logged with what, false in a cluster and true
// on a single server.
bool CheckActivationLoad(bool loaded, const wchar_t *what);

// Start-up pieces that tests reach directly.
// The 16-byte system UUID of raw SMBIOS tables; empty when absent, cut off or
// left unset by the firmware (all zero or all ones).
std::vector<uint8_t> FindSystemUUID(const std::vector<uint8_t> &tables);
// True for configuration keys whose values must never be written out.
bool IsSecretConfigKey(const wchar_t *name);
void LogConfigTree();
