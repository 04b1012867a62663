// A client's export of collected data: the preview of the metrics a request
// selects, the start of the export task with the checks of its period,
// tier and format, and the download of its archive or mapping file by the
// user who started it.
#include "dci-data-export-requests.h"

#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-security-system-rights.h"
#include "ovcore-sessions-data-export.h"
#include "ovcore-sessions.h"

#include <ovbgtask.h>
#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>
#include <ovtext.h>
#include <ovtime.h>
#include <ovunicode.h>

#include <sys/stat.h>

namespace
{
// The root of an export request: RCC_SUCCESS with the root, or with null when
// the request names only explicit items; the refusal otherwise.
uint32_t FindExportRoot(const DataExportRequest &request, uint32_t userId, std::shared_ptr<NetObj> *root)
{
   *root = (request.rootObjectId != 0) ? FindObjectById(request.rootObjectId) : nullptr;
   if (*root == nullptr)
      return request.dciList.empty() ? RCC_INVALID_OBJECT_ID : RCC_SUCCESS;
   return (*root)->checkAccessRights(userId, OBJECT_ACCESS_READ) ? RCC_SUCCESS : RCC_ACCESS_DENIED;
}

String FormatPeriodEnd(int64_t milliseconds)
{
   wchar_t text[64];
   return FormatTimestamp(static_cast<time_t>(milliseconds / 1000), text);
}

// -1 when the path is unset or names no regular file.
int64_t RegularFileSize(const String &path)
{
   if (path.isEmpty())
      return -1;
   char *utf8 = UTF8StringFromWideString(path.cstr());
   struct stat st;
   bool exists = (stat(utf8, &st) == 0) && S_ISREG(st.st_mode);
   MemFree(utf8);
   return exists ? static_cast<int64_t>(st.st_size) : -1;
}
} // namespace

void HandleGetDciDataExportMetrics(ClientSession &session, const OVCPMessage &request)
{
   DataExportRequest exportRequest(request);
   std::shared_ptr<NetObj> root;
   uint32_t rcc = FindExportRoot(exportRequest, session.getUserId(), &root);
   if (rcc != RCC_SUCCESS)
   {
      session.sendResult(request.getId(), rcc);
      return;
   }
   std::vector<DataExportMetricInfo> metrics;
   uint32_t skipped;
   ResolveDataExportSelection(exportRequest, session.getUserId(), metrics, &skipped);
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   reply.setField(VID_RCC, RCC_SUCCESS);
   for (size_t i = 0; i < metrics.size(); i++)
      metrics[i].fillMessage(&reply, VID_ITEM_LIST + static_cast<uint32_t>(i) * DataExportMetricInfo::FIELD_COUNT);
   reply.setField(VID_NUM_ITEMS, static_cast<uint32_t>(metrics.size()));
   reply.setField(VID_NUM_RECORDS, skipped);
   session.sendMessage(reply);
}

void HandleExportDciData(ClientSession &session, const OVCPMessage &request)
{
   DataExportRequest exportRequest(request);
   exportRequest.timeTo = std::min(exportRequest.timeTo, Timestamp::now().asMilliseconds());
   std::shared_ptr<NetObj> root;
   uint32_t rcc = FindExportRoot(exportRequest, session.getUserId(), &root);
   uint32_t auditObjectId = (root != nullptr) ? root->getId() : 0;
   if (rcc == RCC_ACCESS_DENIED)
      session.writeAuditLog(L"OBJECTS", false, auditObjectId, L"Access denied on DCI data export");
   if (rcc != RCC_SUCCESS)
   {
      session.sendResult(request.getId(), rcc);
      return;
   }
   if (exportRequest.includeEvents && !session.hasSystemAccessRights(SYSTEM_ACCESS_VIEW_EVENT_LOG))
   {
      session.writeAuditLog(L"OBJECTS", false, auditObjectId, L"Access denied on event export (no access to event log)");
      session.sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   if ((exportRequest.timeFrom < 0) || (exportRequest.timeFrom >= exportRequest.timeTo) || (exportRequest.tier < 1) ||
       (exportRequest.tier > 3) || (exportRequest.format != 0))
   {
      session.sendResult(request.getId(), RCC_INVALID_ARGUMENT);
      return;
   }
   std::shared_ptr<BackgroundTask> task = StartDataExport(exportRequest, session.getUserId());
   if (task == nullptr)
   {
      session.sendResult(request.getId(), RCC_INTERNAL_ERROR);
      return;
   }
   session.writeAuditLog(
       L"OBJECTS", true, auditObjectId,
       L"DCI data export started (task %llu): root object \"%ls\", %d explicit DCIs, tag patterns \"%ls\", period %ls - %ls, tier %d%ls%ls",
       static_cast<unsigned long long>(task->getId()), (root != nullptr) ? root->getName() : L"",
       static_cast<int>(exportRequest.dciList.size()), String::join(exportRequest.tagPatterns, L" ").cstr(),
       FormatPeriodEnd(exportRequest.timeFrom).cstr(), FormatPeriodEnd(exportRequest.timeTo).cstr(), exportRequest.tier,
       exportRequest.includeEvents ? L", with events" : L"", exportRequest.anonymize ? L", anonymized" : L"");
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   reply.setField(VID_RCC, RCC_SUCCESS);
   reply.setField(VID_TASK_ID, task->getId());
   session.sendMessage(reply);
}

void HandleGetDciDataExportFile(ClientSession &session, const OVCPMessage &request)
{
   uint64_t taskId = request.getFieldAsUInt64(VID_TASK_ID);
   std::shared_ptr<BackgroundTask> task = GetBackgroundTask(taskId);
   DataExportInfo info;
   if ((task == nullptr) || !GetDataExportInfo(taskId, &info))
   {
      session.sendResult(request.getId(), RCC_NO_EXPORT_DATA);
      return;
   }
   if (info.userId != session.getUserId())
   {
      session.writeAuditLog(L"OBJECTS", false, 0, L"Access denied on downloading DCI data export produced by another user (task %llu)",
                            static_cast<unsigned long long>(taskId));
      session.sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   int32_t fileType =
       (request.getFieldAsInt16(VID_EXPORT_FILE_TYPE) == DATA_EXPORT_FILE_MAPPING) ? DATA_EXPORT_FILE_MAPPING : DATA_EXPORT_FILE_ARCHIVE;
   const String &path = (fileType == DATA_EXPORT_FILE_MAPPING) ? info.mappingFileName : info.fileName;
   int64_t size = RegularFileSize(path);
   if ((task->getState() != BackgroundTaskState::COMPLETED) || (size < 0))
   {
      session.sendResult(request.getId(), RCC_INCOMPATIBLE_OPERATION);
      return;
   }
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   reply.setField(VID_RCC, RCC_SUCCESS);
   reply.setField(VID_NUM_ITEMS, info.metricCount);
   reply.setField(VID_NUM_RECORDS, info.sampleCount);
   reply.setField(VID_NUM_EVENTS, info.eventCount);
   reply.setField(VID_FILE_SIZE, size);
   session.sendMessage(reply);
   if (session.sendFile(path.cstr(), request.getId(), 0, true))
   {
      session.debugPrintf(5, L"getDciDataExportFile: file %ls sent (task %llu)", path.cstr(), static_cast<unsigned long long>(taskId));
      MarkDataExportFileDownloaded(taskId, fileType);
   }
   else
   {
      session.debugPrintf(5, L"getDciDataExportFile: cannot send file %ls (task %llu)", path.cstr(),
                          static_cast<unsigned long long>(taskId));
   }
}
