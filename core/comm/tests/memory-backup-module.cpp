// A device backup module held in the test process: backups per node in memory (sample ones
// of each kind on request), started jobs recorded, and every operation answering the status
// the test set.
#include "memory-backup-module.h"

#include <ovcore-kernel-modules.h>
#include <ovcore-nodes-node.h>

#include <ovtext.h>

#include <openssl/evp.h>

#include <cstring>

namespace
{
// Size and hash are set before the empty check, so an empty configuration gives null, size 0 and
// the SHA-256 of no bytes. The copy has no terminator, as a binary configuration may hold zero
// bytes; go by the size.
uint8_t *HeapCopy(const std::string &text, size_t *size, uint8_t *hash)
{
   *size = text.size();
   EVP_Digest(text.data(), text.size(), hash, nullptr, EVP_sha256(), nullptr);
   if (text.empty())
      return nullptr;
   auto copy = static_cast<uint8_t *>(MemAlloc(text.size()));
   memcpy(copy, text.data(), text.size());
   return copy;
}
} // namespace

// Built on the first call and kept until the process exits, so the interface pointer that load()
// hands out stays valid.
MemoryBackupModule &MemoryBackupModule::get()
{
   static MemoryBackupModule module;
   return module;
}

MemoryBackupModule::MemoryBackupModule()
{
   // The lambdas capture nothing, so they convert to plain function pointers and reach the
   // instance through get(). None may run before the constructor returns, as get() would re-enter
   // its own initialisation. The statuses are read at each call, so a test may change them at any
   // time between calls.
   interface.initialize = [] { return get().initializeStatus; };
   interface.registerDevice = [](Node *) { return get().status; };
   interface.deleteDevice = [](Node *) { return get().status; };
   interface.isDeviceRegistered = [](const Node &) { return get().status == DeviceBackupApiStatus::SUCCESS; };
   interface.validateDeviceRegistration = [](Node *) { return get().status; };
   interface.startJob = [](const Node &node) { return get().startJob(node); };
   interface.getLastJobStatus = [](const Node &) { return get().lastJobStatus(); };
   interface.getLatestBackup = [](const Node &node) { return get().find(node, -1); };
   interface.getBackupList = [](const Node &node) { return get().list(node); };
   interface.getBackupById = [](const Node &node, int64_t backupId) { return get().find(node, backupId); };
}

void MemoryBackupModule::load(const wchar_t *name)
{
   OVMODULE *module = g_moduleList.addPlaceholder();
   wcsncpy(module->name, name, MAX_MODULE_NAME - 1);
   module->deviceBackupInterface = &interface;
}

// Replaces a backup already stored under the same id. Ids alone decide which backup is the latest,
// not the order of the calls.
void MemoryBackupModule::store(uint32_t nodeId, int64_t backupId, const std::string &runningConfig, const std::string &startupConfig,
                               bool isBinary)
{
   std::lock_guard<std::mutex> guard(m_lock);
   m_backups[nodeId][backupId] = Stored{runningConfig, startupConfig, isBinary};
}

std::string MemoryBackupModule::hashText(const std::string &config)
{
   uint8_t hash[32];
   EVP_Digest(config.data(), config.size(), hash, nullptr, EVP_sha256(), nullptr);
   // 32 bytes make 64 digits, plus the terminator. The returned string is built from this buffer
   // before it goes out of scope.
   char text[sizeof(hash) * 2 + 1];
   return BinToStrA(hash, sizeof(hash), text);
}

void MemoryBackupModule::storeSamples(uint32_t nodeId)
{
   store(nodeId, TEXT_BACKUP, TEXT_CONFIG, "");
   store(nodeId, LATIN1_BACKUP, LATIN1_CONFIG, TEXT_CONFIG);
   store(nodeId, BINARY_BACKUP, BINARY_CONFIG, "", true);
}

std::vector<uint32_t> MemoryBackupModule::startedJobs() const
{
   std::lock_guard<std::mutex> guard(m_lock);
   return m_startedJobs;
}

// Descriptors added by load() stay in the module list and still point to this module.
void MemoryBackupModule::reset()
{
   std::lock_guard<std::mutex> guard(m_lock);
   m_backups.clear();
   m_startedJobs.clear();
   initializeStatus = DeviceBackupApiStatus::SUCCESS;
   status = DeviceBackupApiStatus::SUCCESS;
   lastJob = DEFAULT_LAST_JOB;
}

DeviceBackupJobStatus MemoryBackupModule::lastJobStatus() const
{
   std::lock_guard<std::mutex> guard(m_lock);
   DeviceBackupJobStatus job = lastJob;
   // Only the status of the copy changes; the rest still comes from lastJob.
   if (status != DeviceBackupApiStatus::SUCCESS)
      job.status = status;
   return job;
}

// backupId -1: the newest.
DeviceConfigBackupResult MemoryBackupModule::find(const Node &node, int64_t backupId) const
{
   DeviceConfigBackupResult result{status, {}};
   std::lock_guard<std::mutex> guard(m_lock);
   auto backups = m_backups.find(node.getId());
   // A node with nothing stored is no error: the answer is SUCCESS with an empty backup. An
   // unknown id on a node that has backups is an error, set below.
   if ((status != DeviceBackupApiStatus::SUCCESS) || (backups == m_backups.end()) || backups->second.empty())
      return result;
   // The map is sorted by id, so its last entry is the newest: after storeSamples, -1 finds id 3.
   // std::prev needs the map not to be empty, which the check above ensures.
   auto entry = (backupId == -1) ? std::prev(backups->second.end()) : backups->second.find(backupId);
   if (entry == backups->second.end())
   {
      result.status = DeviceBackupApiStatus::EXTERNAL_API_ERROR;
      return result;
   }
   result.backup = describe(entry->first, entry->second, true);
   return result;
}

// As a provider lists them: sizes and hashes, no configurations.
DeviceConfigBackupListResult MemoryBackupModule::list(const Node &node) const
{
   DeviceConfigBackupListResult result{status, {}};
   std::lock_guard<std::mutex> guard(m_lock);
   auto backups = m_backups.find(node.getId());
   if ((status != DeviceBackupApiStatus::SUCCESS) || (backups == m_backups.end()))
      return result;
   for (const auto &[id, stored] : backups->second)
      result.backups.push_back(describe(id, stored, false));
   return result;
}

DeviceConfigBackup MemoryBackupModule::describe(int64_t id, const Stored &stored, bool withConfigs)
{
   DeviceConfigBackup backup;
   backup.id = id;
   backup.timestamp = 1700000000;
   backup.runningConfig = HeapCopy(stored.runningConfig, &backup.runningConfigSize, backup.runningConfigHash);
   backup.startupConfig = HeapCopy(stored.startupConfig, &backup.startupConfigSize, backup.startupConfigHash);
   backup.isBinary = stored.isBinary;
   // The copies are made even for a list, because HeapCopy also sets the sizes and hashes, which
   // remain after the copies are freed.
   if (!withConfigs)
   {
      MemFreeAndNull(backup.runningConfig);
      MemFreeAndNull(backup.startupConfig);
   }
   return backup;
}

DeviceBackupApiStatus MemoryBackupModule::startJob(const Node &node)
{
   std::lock_guard<std::mutex> guard(m_lock);
   // Recorded whatever the status, so a refused start shows in startedJobs() too.
   m_startedJobs.push_back(node.getId());
   return status;
}
