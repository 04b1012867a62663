// The state of an export task and the download of its files, both only for
// the user who started the export: the files hold collected data that
// user's rights selected.
#include "background-task-fields.h"
#include "chat-bots-and-exports.h"
#include "result-answers.h"

#include <ovcore-dc-services-export.h>

#include <ovbgtask.h>
#include <ovfilesize.h>
#include <ovunicode.h>

#include <jansson.h>
#include <strings.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cinttypes>
#include <cwchar>
#include <memory>

namespace
{
// Filled by GetDataExportTask and used by both handlers. The shared pointer keeps the task object
// alive for as long as the handler works with it, and info is the handler's own instance.
struct ExportTask
{
   uint64_t id = 0;
   std::shared_ptr<BackgroundTask> task;
   DataExportInfo info;
};

// False, with the status left in *status, for an unknown export or one
// another user started.
bool GetDataExportTask(Context *context, ExportTask *exportTask, int *status)
{
   exportTask->id = ReadTaskId(context->getPlaceholderValue(L"task-id"));
   exportTask->task = GetBackgroundTask(exportTask->id);
   // Both the task and its export record must exist, so the id of a background task without an
   // export record is answered with 404 as well.
   if ((exportTask->task == nullptr) || !GetDataExportInfo(exportTask->id, &exportTask->info))
   {
      *status = 404;
      return false;
   }
   // The owner is known only from the export record, so this test must follow the load above. Both
   // handlers pass through it before they read any state or file.
   if (exportTask->info.userId != context->getUserId())
   {
      context->writeAuditLog(L"OBJECTS", false, 0, L"Access denied on DCI data export produced by another user (task %llu)",
                             static_cast<unsigned long long>(exportTask->id));
      *status = 403;
      return false;
   }
   return true;
}

// Called only for a completed task. The archive size is taken from the file on disk at the time of
// the request, not from the record.
void AddCompletionFigures(json_t *answer, const DataExportInfo &info)
{
   json_object_set_new(answer, "metricCount", json_integer(info.metricCount));
   json_object_set_new(answer, "skippedCount", json_integer(info.skippedCount));
   json_object_set_new(answer, "sampleCount", json_integer(info.sampleCount));
   json_object_set_new(answer, "eventCount", json_integer(info.eventCount));
   json_object_set_new(answer, "archiveSize", json_integer(FileSizeW(info.fileName.cstr())));
   json_object_set_new(answer, "mappingAvailable", json_boolean(!info.mappingFileName.isEmpty()));
}

// -1 when the file cannot be opened as a regular file.
int OpenForDownload(const String &path, uint64_t *size)
{
   char *utf8Path = UTF8StringFromWideString(path.cstr());
   int fd = open(utf8Path, O_RDONLY | O_CLOEXEC);
   MemFree(utf8Path);
   struct stat st;
   // The tests use the open descriptor, not the path, so type and size belong to the very file
   // that will be sent. The regular file test matters because a directory can be opened read-only
   // too.
   if ((fd != -1) && ((fstat(fd, &st) != 0) || !S_ISREG(st.st_mode)))
   {
      close(fd);
      fd = -1;
   }
   *size = (fd != -1) ? static_cast<uint64_t>(st.st_size) : 0;
   return fd;
}
} // namespace

// Answers for a task in any state. The failure reason is null unless the task failed and left a
// text, and the figures are added only on completion, so clients must expect those members to be
// absent before that.
int H_DataExportStatus(Context *context)
{
   ExportTask exportTask;
   int status;
   if (!GetDataExportTask(context, &exportTask, &status))
      return status;
   // Read once, so the state name, the failure reason and the figures in one answer agree with
   // each other.
   BackgroundTaskState state = exportTask.task->getState();
   json_t *answer = json_object();
   json_object_set_new(answer, "taskId", json_integer(static_cast<json_int_t>(exportTask.id)));
   json_object_set_new(answer, "state", json_string(BackgroundTaskStateName(state)));
   json_object_set_new(answer, "progress", json_integer(exportTask.task->getProgress()));
   String reason = exportTask.task->getFailureReason();
   json_object_set_new(answer, "failureReason",
                       ((state == BackgroundTaskState::FAILED) && !reason.isEmpty()) ? json_string_w(reason.cstr()) : json_null());
   if (state == BackgroundTaskState::COMPLETED)
      AddCompletionFigures(answer, exportTask.info);
   return AnswerWithDocument(context, answer, 200);
}

int H_DataExportDownload(Context *context)
{
   ExportTask exportTask;
   int status;
   if (!GetDataExportTask(context, &exportTask, &status))
      return status;
   // An unfinished or failed export is answered with 409, which sets it apart from the 404 for an
   // unknown task or file.
   if (exportTask.task->getState() != BackgroundTaskState::COMPLETED)
   {
      context->setErrorResponse("Export is not completed");
      return 409;
   }
   const char *type = context->getQueryParameter("type");
   // Only "mapping", in any letter case, selects the mapping; a missing or different type selects
   // the archive.
   bool mapping = (type != nullptr) && !strcasecmp(type, "mapping");
   const String &path = mapping ? exportTask.info.mappingFileName : exportTask.info.fileName;
   // An export without a mapping has an empty mapping file name and ends here.
   if (path.isEmpty())
      return 404;
   uint64_t size;
   int fd = OpenForDownload(path, &size);
   if (fd == -1)
      return 404;
   // The descriptor goes to the context, and this function does not close it afterwards.
   context->setResponseFile(fd, size, mapping ? "text/csv; charset=utf-8" : "application/zip");
   wchar_t disposition[128];
   // The longest text, with a 20-digit id and the mapping suffix, takes 69 characters, so 128 is
   // enough. For task 42 the mapping's name ends in "42-mapping.csv".
   swprintf(disposition, 128, L"attachment; filename=\"orvane-export-%llu%ls\"", static_cast<unsigned long long>(exportTask.id),
            mapping ? L"-mapping.csv" : L".zip");
   context->setResponseHeader(L"Content-Disposition", disposition);
   // The open descriptor keeps the file readable for the response even when
   // the cleanup this allows removes it before the last byte is sent.
   MarkDataExportFileDownloaded(exportTask.id, mapping ? DATA_EXPORT_FILE_MAPPING : DATA_EXPORT_FILE_ARCHIVE);
   return 200;
}
