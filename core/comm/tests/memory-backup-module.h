// A device backup module that lives in the test process, never installed:
// its descriptor goes straight into the server's module list, its backups
// are kept in memory per node, and the test sets the status its operations
// answer. One per process, as the interface is a table of plain functions.
// The server's own tests and those of the modules that show backups to
// clients share it, with the three kinds of configuration providers hand
// over (storeSamples).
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
   // The last job of every node while status is SUCCESS.
   DeviceBackupJobStatus lastJob = DEFAULT_LAST_JOB;

   static constexpr DeviceBackupJobStatus DEFAULT_LAST_JOB{DeviceBackupApiStatus::SUCCESS, 0, 1700000000, L"done"};
   // The same banner in UTF-8 and in Latin-1, and a firmware-like image
   // with zero bytes and bytes no text holds.
   static inline const std::string TEXT_CONFIG = "hostname core1\nbanner motd \"Gr\xC3\xBC\xC3\x9F Gott\"\ninterface vlan 1\n";
   static inline const std::string LATIN1_CONFIG = "hostname core1\nbanner motd \"Gr\xFC\xDF Gott\"\ninterface vlan 1\n";
   static inline const std::string BINARY_CONFIG{"\x7F" "CFG\x00\x01\xFF\xFE\x00\x80\xC3(", 12};
   static constexpr int64_t TEXT_BACKUP = 1;   // running TEXT_CONFIG, no startup configuration
   static constexpr int64_t LATIN1_BACKUP = 2; // running LATIN1_CONFIG, startup TEXT_CONFIG
   static constexpr int64_t BINARY_BACKUP = 3; // running BINARY_CONFIG flagged binary, no startup configuration

   // Appends a descriptor named name whose interface is this module's.
   void load(const wchar_t *name);
   void store(uint32_t nodeId, int64_t backupId, const std::string &runningConfig, const std::string &startupConfig, bool isBinary = false);
   // The three backups above for the node.
   void storeSamples(uint32_t nodeId);
   // The SHA-256 the module gives for a configuration, in the 64 upper-case
   // hexadecimal digits clients are shown.
   static std::string hashText(const std::string &config);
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
   DeviceBackupJobStatus lastJobStatus() const;
};
