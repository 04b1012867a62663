// Export of collected data: the background task that writes an export's
// data file and the registry of exports that downloads read and release.
#include "ovcore-dc-services-export-pseudonyms.h"
#include "ovcore-dc-services-export.h"
#include "ovcore-dc-services.h"

#include <ovbgtask.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovmutex.h>
#include <ovunicode.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <map>

namespace
{
// Runs an export as a background task and tracks it under the task's id. StartDataExport creates a
// record shared by the task and the registry; RunExport writes the CSV file without the lock, then
// publishes its path and row count in the record under s_exportLock. GetDataExportInfo copies that
// state out, and MarkDataExportFileDownloaded deletes the files and the entry once what there is
// to download has been fetched. Entries whose task is gone are cleared when the next export
// starts.
struct DataExport
{
   DataExportInfo info;
   bool dataDownloaded = false;
   bool eventsDownloaded = false;
};

// Guards the map and the contents of the records in it, which the task changes from its own
// thread.
Mutex s_exportLock;
std::map<uint64_t, std::shared_ptr<DataExport>> s_exports;

// A value holding a separator, quote or line break is quoted, so that the
// file's columns stay as written.
std::string CsvField(const String &value)
{
   char *utf8 = UTF8StringFromWideString(value.cstr());
   std::string field;
   AppendCsvField(field, utf8);
   MemFree(utf8);
   return field;
}

// The file exists only when this returns it open: O_EXCL refuses a path
// that anything else made first, link or file.
FILE *CreateExportFile(const String &path)
{
   char *utf8 = UTF8StringFromWideString(path.cstr());
   int fd = open(utf8, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
   MemFree(utf8);
   if (fd == -1)
      return nullptr;
   FILE *file = fdopen(fd, "w");
   if (file == nullptr)
      close(fd);
   return file;
}

bool WriteRows(FILE *file, const DataExportJob &job, const DataExportRequest &request, BackgroundTask *task, int64_t *records)
{
   // An anonymised file has no object or DCI ids: its metric column holds the metric's position in
   // job.metrics, counted from 1.
   fputs(request.anonymize ? "metric,timestamp,value\n" : "object id,DCI id,timestamp,value\n", file);
   std::vector<DataExportSample> samples;
   for (size_t i = 0; i < job.metrics.size(); i++)
   {
      const DataExportMetricInfo &metric = job.metrics[i];
      // The vector is reused, so without this the rows of one metric would be written again under
      // the next.
      samples.clear();
      if (!job.reader(metric, request.timeFrom, request.timeTo, &samples))
         return task->failure(L"Cannot read collected data of DCI [%u] on object [%u]", metric.dciId, metric.ownerId);
      // Rows are put oldest first, whatever order the reader delivers. The sort is not stable, so
      // samples with equal timestamps may come out in either order.
      std::sort(samples.begin(), samples.end(),
                [](const DataExportSample &a, const DataExportSample &b) { return a.timestamp < b.timestamp; });
      for (const DataExportSample &sample : samples)
      {
         if (request.anonymize)
            fprintf(file, "%zu,%lld,%s\n", i + 1, static_cast<long long>(sample.timestamp), CsvField(sample.value).c_str());
         else
            fprintf(file, "%u,%u,%lld,%s\n", metric.ownerId, metric.dciId, static_cast<long long>(sample.timestamp),
                    CsvField(sample.value).c_str());
      }
      *records += static_cast<int64_t>(samples.size());
      // Multiplying before dividing keeps the integer result useful: three metrics report 33, 66
      // and 100. The size cannot be zero inside the loop.
      task->markProgress(static_cast<int>((i + 1) * 100 / job.metrics.size()));
   }
   // The results of fputs and fprintf are not checked one by one; the stream's error flag stays
   // set after any failed write and is tested once here.
   return (ferror(file) == 0) || task->failure(L"Cannot write export file");
}

// An empty path means no file was made. The result of unlink is ignored, so a file that is already
// gone does no harm.
void RemoveFile(const String &path)
{
   if (path.isEmpty())
      return;
   char *utf8 = UTF8StringFromWideString(path.cstr());
   unlink(utf8);
   MemFree(utf8);
}

bool RunExport(const DataExportJob &job, const DataExportRequest &request, const std::shared_ptr<DataExport> &record, BackgroundTask *task)
{
   // The task id makes the name unique within a run, as in export-17.csv for task 17, and the
   // "export-" prefix is the one InitDataExport clears at start.
   String path = String::format(L"%ls/export-%" PRIu64 L".csv", job.folder.cstr(), task->getId());
   FILE *file = CreateExportFile(path);
   if (file == nullptr)
      return task->failure(L"Cannot create export file");
   int64_t records = 0;
   bool written = WriteRows(file, job, request, task, &records);
   // Buffered rows may reach the disk only at fclose, so a full disk can first show here. Testing
   // written as well keeps an earlier failure message from being replaced.
   if ((fclose(file) != 0) && written)
      written = task->failure(L"Cannot write export file");
   if (!written)
   {
      // A partial file is removed here because its path was not put in the record, so nothing else
      // could find it.
      RemoveFile(path);
      return false;
   }
   // Taken only after the file is complete and closed: until then dataFile is empty, and slow
   // reading and writing do not block other exports.
   LockGuard guard(s_exportLock);
   record->info.dataFile = path;
   record->info.recordCount = records;
   return true;
}

void RemoveExportFiles(const DataExportInfo &info)
{
   RemoveFile(info.dataFile);
   RemoveFile(info.eventFile);
}

// An export whose task has expired can no longer be downloaded; its files go
// with it. The caller holds s_exportLock.
void RemoveExpiredExports()
{
   for (auto it = s_exports.begin(); it != s_exports.end();)
   {
      // The registry keeps no expiry time of its own; an entry lives as long as its task can still
      // be looked up.
      if (GetBackgroundTask(it->first) != nullptr)
      {
         ++it;
         continue;
      }
      RemoveExportFiles(it->second->info);
      // erase returns the next entry, as the erased iterator may not be advanced.
      it = s_exports.erase(it);
   }
}
} // namespace

DataExportRequest::DataExportRequest(const OVCPMessage &msg)
{
   rootObjectId = msg.getFieldAsUInt32(VID_OBJECT_ID);
   // The count comes from the message, so it is capped before the loop; zero or a negative count
   // adds nothing.
   int32_t tagCount = std::min(msg.getFieldAsInt32(VID_NUM_TAGS), MAX_TAG_PATTERNS);
   for (int32_t i = 0; i < tagCount; i++)
   {
      wchar_t *pattern = msg.getFieldAsString(VID_EXPORT_TAGS_BASE + i);
      // An absent field is added as an empty pattern.
      tagPatterns.add(pattern != nullptr ? pattern : L"");
      MemFree(pattern);
   }
   int32_t dciCount = std::min(msg.getFieldAsInt32(VID_NUM_ITEMS), MAX_EXPLICIT_DCIS);
   // Each DCI takes two consecutive fields: k = 3 reads VID_ITEM_LIST + 6 and + 7.
   for (int32_t k = 0; k < dciCount; k++)
      explicitDcis.emplace_back(msg.getFieldAsUInt32(VID_ITEM_LIST + 2 * k), msg.getFieldAsUInt32(VID_ITEM_LIST + 2 * k + 1));
   timeFrom = msg.getFieldAsInt64(VID_TIME_FROM);
   timeTo = msg.getFieldAsInt64(VID_TIME_TO);
   tier = msg.getFieldAsInt16(VID_DATA_FORMAT);
   selector = msg.getFieldAsInt16(VID_EXPORT_SELECTOR);
   uint32_t flags = msg.getFieldAsUInt32(VID_FLAGS);
   anonymize = (flags & DATA_EXPORT_ANONYMIZE) != 0;
   includeEvents = (flags & DATA_EXPORT_INCLUDE_EVENTS) != 0;
}

void DataExportMetricInfo::fillMessage(OVCPMessage *msg, uint32_t baseId) const
{
   msg->setField(baseId, ownerId);
   msg->setField(baseId + 1, dciId);
   msg->setField(baseId + 2, ownerName);
   msg->setField(baseId + 3, dciName);
   msg->setField(baseId + 4, description);
   msg->setField(baseId + 5, unitName);
   msg->setField(baseId + 6, dataType);
   msg->setField(baseId + 7, tier);
}


// Returns null, with nothing registered, if the task cannot be created. The lambda holds its own
// copies of job and request, so neither has to outlive this call.
std::shared_ptr<BackgroundTask> StartDataExport(const DataExportRequest &request, uint32_t userId, DataExportJob job)
{
   auto record = std::make_shared<DataExport>();
   record->info.ownerUserId = userId;
   record->info.metricCount = static_cast<int32_t>(job.metrics.size());
   std::shared_ptr<BackgroundTask> task = CreateBackgroundTask(
       job.pool, [job, request, record](BackgroundTask *task) { return RunExport(job, request, record, task); }, L"DCI data export");
   if (task != nullptr)
   {
      // The task may already be running or finished by now; that is harmless, since its results go
      // into the shared record and not through the map.
      LockGuard guard(s_exportLock);
      RemoveExpiredExports();
      s_exports[task->getId()] = record;
   }
   return task;
}

// The info is copied under the lock, so the caller can use it freely afterwards. An export still
// running is found too, with an empty dataFile.
bool GetDataExportInfo(uint64_t taskId, DataExportInfo *info)
{
   LockGuard guard(s_exportLock);
   auto it = s_exports.find(taskId);
   if (it == s_exports.end())
      return false;
   *info = it->second->info;
   return true;
}

void MarkDataExportFileDownloaded(uint64_t taskId, int fileType)
{
   LockGuard guard(s_exportLock);
   auto it = s_exports.find(taskId);
   if (it == s_exports.end())
      return;
   DataExport &record = *it->second;
   (fileType == DATA_EXPORT_FILE_EVENTS ? record.eventsDownloaded : record.dataDownloaded) = true;
   // The data file must have been fetched, and the event file as well if there is one. Fetching
   // events first therefore leaves both files in place until the data follows.
   if (!record.dataDownloaded || (!record.info.eventFile.isEmpty() && !record.eventsDownloaded))
      return;
   // The files go first because record refers into the entry, and erasing it may free the record.
   RemoveExportFiles(record.info);
   s_exports.erase(it);
}
