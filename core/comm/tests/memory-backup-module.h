// A device backup module that lives in the test process, never installed:
// its descriptor goes straight into the server's module list, its backups
// are kept in memory per node, and the test sets the status its operations
// answer. One per process, as the interface is a table of plain functions.
#pragma once

#include <ovcore-comm-device-backup.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class MemoryBackupModule
{
 public:
   static MemoryBackupModule &get();

   DeviceBackupInterface interface;
   DeviceBackupApiStatus initializeStatus = DeviceBackupApiStatus::SUCCESS;
   // What every operation but initialize answers; SUCCESS serves the stored backups.
   DeviceBackupApiStatus status = DeviceBackupApiStatus::SUCCESS;

   // Appends a descriptor named name whose interface is this module's.
   void load(const wchar_t *name);
   void store(uint32_t nodeId, int64_t backupId, const std::string &runningConfig, const std::string &startupConfig, bool isBinary = false);
   std::vector<uint32_t> startedJobs() const;
   // Forgets backups, jobs and statuses.
   void reset();

 private:
   struct Stored
   {
      std::string runningConfig;
      std::string startupConfig;
      bool isBinary;
   };

   mutable std::mutex m_lock;
   std::map<uint32_t, std::map<int64_t, Stored>> m_backups;
   std::vector<uint32_t> m_startedJobs;

   MemoryBackupModule();
   DeviceConfigBackupResult find(const Node &node, int64_t backupId) const;
   DeviceConfigBackupListResult list(const Node &node) const;
   static DeviceConfigBackup describe(int64_t id, const Stored &stored, bool withConfigs);
   DeviceBackupApiStatus startJob(const Node &node);
};
