// The registry of data exports: the start of an export's background task
// behind a gate that lets the task find its record, the wrapper that runs
// the archive writer on a copy and deletes what a failed run left, and the
// removal of an export at its last needed download or an hour after its
// task ended, whichever comes first.
#include "ovcore-dc-services-export.h"

#include <ovbgtask.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovlog.h>
#include <ovmutex.h>
#include <ovthreadpool.h>
#include <ovunicode.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <map>

#define DATAEXPORT_DEBUG_TAG L"dataexport"

namespace
{
Mutex s_registryLock;
std::map<uint64_t, std::unique_ptr<DataExportInfo>> s_registry;
std::atomic<DataExportRunner> s_runner{nullptr};

void DeleteFile(const String &path)
{
   if (path.isEmpty())
      return;
   char *utf8 = UTF8StringFromWideString(path.cstr());
   unlink(utf8);
   MemFree(utf8);
}

void ScheduleRemoval(uint64_t taskId)
{
   ThreadPool *pool = ThreadPoolGetByName(L"MAIN");
   if (pool != nullptr)
      ThreadPoolScheduleRelative(pool, DATA_EXPORT_RETENTION_MS, RemoveDataExport, taskId);
}

bool RunRegisteredExport(const std::shared_ptr<DataExportRequest> &request, const std::shared_ptr<Condition> &gate, BackgroundTask *task)
{
   gate->wait();
   DataExportInfo record;
   {
      LockGuard guard(s_registryLock);
      auto it = s_registry.find(task->getId());
      if (it == s_registry.end())
         return task->failure(L"Internal error: export state not registered");
      record = *it->second;
   }
   DataExportRunner runner = s_runner;
   bool success = (runner != nullptr) ? runner(*request, &record, task) : task->failure(L"Internal error: no export writer");
   if (!success)
   {
      ovlog_debug_tag(DATAEXPORT_DEBUG_TAG, 4, L"Export task %" PRIu64 L" failed: %ls", task->getId(), task->getFailureReason().cstr());
      DeleteFile(record.fileName);
      DeleteFile(record.mappingFileName);
      record.fileName = String();
      record.mappingFileName = String();
   }
   {
      LockGuard guard(s_registryLock);
      auto it = s_registry.find(task->getId());
      if (it != s_registry.end())
      {
         DataExportInfo &stored = *it->second;
         stored.userId = record.userId;
         stored.fileName = record.fileName;
         stored.mappingFileName = record.mappingFileName;
         stored.metricCount = record.metricCount;
         stored.skippedCount = record.skippedCount;
         stored.sampleCount = record.sampleCount;
         stored.eventCount = record.eventCount;
      }
   }
   ScheduleRemoval(task->getId());
   return success;
}
} // namespace

DataExportRequest::DataExportRequest(const OVCPMessage &msg)
{
   rootObjectId = msg.getFieldAsUInt32(VID_OBJECT_ID);
   int32_t tagCount = std::min(msg.getFieldAsInt32(VID_NUM_TAGS), MAX_TAG_PATTERNS);
   for (int32_t i = 0; i < tagCount; i++)
   {
      wchar_t *pattern = msg.getFieldAsString(VID_TAG_PATTERN_LIST_BASE + i);
      if (pattern != nullptr)
         tagPatterns.add(pattern);
      MemFree(pattern);
   }
   int32_t dciCount = std::min(msg.getFieldAsInt32(VID_NUM_ITEMS), MAX_EXPLICIT_DCIS);
   for (int32_t k = 0; k < dciCount; k++)
   {
      uint64_t ownerId = msg.getFieldAsUInt32(VID_ITEM_LIST + 2 * k);
      uint64_t dciId = msg.getFieldAsUInt32(VID_ITEM_LIST + 2 * k + 1);
      dciList.push_back((dciId << 32) | ownerId);
   }
   timeFrom = msg.getFieldAsInt64(VID_TIME_FROM);
   timeTo = msg.getFieldAsInt64(VID_TIME_TO);
   tier = msg.getFieldAsInt16(VID_DATA_FORMAT);
   format = msg.getFieldAsInt16(VID_EXPORT_FORMAT);
   uint32_t flags = msg.getFieldAsUInt32(VID_FLAGS);
   anonymize = (flags & DATA_EXPORT_ANONYMIZE) != 0;
   keepMapping = (flags & (DATA_EXPORT_ANONYMIZE | DATA_EXPORT_KEEP_MAPPING)) == (DATA_EXPORT_ANONYMIZE | DATA_EXPORT_KEEP_MAPPING);
   includeEvents = (flags & DATA_EXPORT_INCLUDE_EVENTS) != 0;
}

void SetDataExportRunner(DataExportRunner runner)
{
   s_runner = runner;
}

std::shared_ptr<BackgroundTask> StartDataExport(const DataExportRequest &request, uint32_t userId)
{
   ThreadPool *pool = ThreadPoolGetByName(L"MAIN");
   if (pool == nullptr)
      return nullptr;
   auto copy = std::make_shared<DataExportRequest>(request);
   auto gate = std::make_shared<Condition>(true);
   std::shared_ptr<BackgroundTask> task = CreateBackgroundTask(
       pool, [copy, gate](BackgroundTask *task) { return RunRegisteredExport(copy, gate, task); }, L"DCI data export", 3600);
   if (task == nullptr)
      return nullptr;
   {
      LockGuard guard(s_registryLock);
      auto record = std::make_unique<DataExportInfo>();
      record->userId = userId;
      s_registry[task->getId()] = std::move(record);
   }
   gate->set();
   return task;
}

bool GetDataExportInfo(uint64_t taskId, DataExportInfo *info)
{
   LockGuard guard(s_registryLock);
   auto it = s_registry.find(taskId);
   if (it == s_registry.end())
      return false;
   *info = *it->second;
   info->fileDownloaded = false;
   info->mappingDownloaded = false;
   return true;
}

void MarkDataExportFileDownloaded(uint64_t taskId, int32_t fileType)
{
   {
      LockGuard guard(s_registryLock);
      auto it = s_registry.find(taskId);
      if (it == s_registry.end())
         return;
      DataExportInfo &record = *it->second;
      if (fileType == DATA_EXPORT_FILE_MAPPING)
      {
         record.mappingDownloaded = true;
         if (!record.fileDownloaded)
            return;
      }
      else
      {
         record.fileDownloaded = true;
         if (!record.mappingFileName.isEmpty() && !record.mappingDownloaded)
            return;
      }
   }
   RemoveDataExport(taskId);
}

void RemoveDataExport(uint64_t taskId)
{
   std::unique_ptr<DataExportInfo> record;
   {
      LockGuard guard(s_registryLock);
      auto it = s_registry.find(taskId);
      if (it == s_registry.end())
         return;
      record = std::move(it->second);
      s_registry.erase(it);
   }
   DeleteFile(record->fileName);
   DeleteFile(record->mappingFileName);
   ovlog_debug_tag(DATAEXPORT_DEBUG_TAG, 5, L"Export files for task %" PRIu64 L" removed", taskId);
}
