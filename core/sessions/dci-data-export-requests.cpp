// A client's export of collected data: the preview of the metrics a request
// selects, the start of the export task, and the download of its file by
// the user who started it. The selection and the reads of stored values
// live here because they reach objects and items; the data export service
// below only writes files and keeps the registry.
#include "ovcore-datacoll-history.h"
#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-target.h"
#include "ovcore-dc-services-export.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-security-system-rights.h"
#include "ovcore-sessions.h"

#include <ovbgtask.h>
#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovdb.h>
#include <ovrcc.h>
#include <ovtext.h>
#include <ovunicode.h>

#include <set>
#include <sys/stat.h>

namespace
{
constexpr uint32_t VALUE_LENGTH = 1024;

bool MatchesTagPatterns(const DCObject &dci, const StringList &patterns)
{
   if (patterns.size() == 0)
      return true;
   SharedString tag = dci.getUserTag();
   for (const wchar_t *pattern : patterns)
      if (MatchStringW(pattern, tag.cstr(), false))
         return true;
   return false;
}

DataExportMetricInfo DescribeMetric(const DataCollectionTarget &target, const DCItem &item, const DataExportRequest &request)
{
   uint32_t tierFlags =
       (target.hasAggregateTable(true) ? ODF_HAS_IDATA_1H_TABLE : 0) | (target.hasAggregateTable(false) ? ODF_HAS_IDATA_1D_TABLE : 0);
   DciTier tier = ResolveDciTier(static_cast<DciTier>(request.tier), item, DCO_TYPE_ITEM, request.timeFrom, request.timeTo, tierFlags,
                                 ConfigReadInt(L"DataCollection.Aggregation.MaxAutoSelectPoints", 5000));
   return DataExportMetricInfo{target.getId(),
                               item.getId(),
                               target.getName(),
                               item.getName().cstr(),
                               item.getDescription().cstr(),
                               item.getUnitName().cstr(),
                               static_cast<int16_t>(item.getDataType()),
                               static_cast<int16_t>(tier)};
}

// Only single-value items are exported; tables have no one value per sample.
class Selection
{
 public:
   Selection(const DataExportRequest &request, std::vector<DataExportMetricInfo> *metrics) : m_request(request), m_metrics(metrics) {}

   bool add(const DataCollectionTarget &target, const DCObject &dci)
   {
      if (dci.getType() != DCO_TYPE_ITEM)
         return false;
      if (m_added.insert({target.getId(), dci.getId()}).second)
         m_metrics->push_back(DescribeMetric(target, static_cast<const DCItem &>(dci), m_request));
      return true;
   }

 private:
   const DataExportRequest &m_request;
   std::vector<DataExportMetricInfo> *m_metrics;
   std::set<std::pair<uint32_t, uint32_t>> m_added;
};

// The readable items below the root that match the tag patterns, then the
// explicit items; an explicit item that cannot be exported is counted.
void ResolveDataExportSelection(const DataExportRequest &request, uint32_t userId, std::vector<DataExportMetricInfo> *metrics,
                                int32_t *skipped)
{
   Selection selection(request, metrics);
   std::shared_ptr<NetObj> root = FindObjectById(request.rootObjectId);
   if (root != nullptr)
   {
      SharedObjectArray<DataCollectionTarget> targets;
      if (root->isDataCollectionTarget())
         targets.add(std::static_pointer_cast<DataCollectionTarget>(root));
      root->addChildDCTargetsToList(&targets, userId);
      for (int i = 0; i < targets.size(); i++)
      {
         DataCollectionTarget *target = targets.get(i);
         if (!target->checkAccessRights(userId, OBJECT_ACCESS_READ))
            continue;
         SharedObjectArray<DCObject> items =
             target->getDCObjectsByFilter([&request](DCObject *dci) { return MatchesTagPatterns(*dci, request.tagPatterns); }, userId);
         for (int k = 0; k < items.size(); k++)
            selection.add(*target, *items.get(k));
      }
   }
   *skipped = 0;
   for (const auto &[objectId, dciId] : request.explicitDcis)
   {
      std::shared_ptr<NetObj> object = FindObjectById(objectId);
      bool exported = false;
      if ((object != nullptr) && object->isDataCollectionTarget() && object->checkAccessRights(userId, OBJECT_ACCESS_READ))
      {
         auto &target = static_cast<DataCollectionTarget &>(*object);
         std::shared_ptr<DCObject> dci = target.getDCObjectById(dciId, userId);
         exported = (dci != nullptr) && selection.add(target, *dci);
      }
      if (!exported)
         (*skipped)++;
   }
}

db_statement_t *PrepareMetricRead(db_handle_t *hdb, const DataExportMetricInfo &metric, DCObjectStorageClass storageClass)
{
   HistoryTimeBounds bounds{true, true};
   auto tier = static_cast<DciTier>(metric.tier);
   db_statement_t *statement =
       (tier == DciTier::RAW)
           ? PrepareDataSelect(hdb, metric.ownerId, DCO_TYPE_ITEM, storageClass, INT32_MAX, HistoricalDataType::PROCESSED, bounds)
           : PrepareTieredDataSelect(hdb, metric.ownerId, tier, DciAggregationFunction::AVERAGE, INT32_MAX, bounds);
   return statement;
}

// The stored values, or for an hourly or daily tier the averages, of the metric.
bool ReadMetricValues(const DataExportMetricInfo &metric, int64_t from, int64_t to, std::vector<DataExportSample> *samples)
{
   std::shared_ptr<NetObj> object = FindObjectById(metric.ownerId);
   if ((object == nullptr) || !object->isDataCollectionTarget())
      return false;
   std::shared_ptr<DCObject> dci = static_cast<DataCollectionTarget &>(*object).getDCObjectById(metric.dciId, 0);
   if (dci == nullptr)
      return false;
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_statement_t *statement = PrepareMetricRead(hdb, metric, dci->getStorageClass());
   db_result_t *result = nullptr;
   if (statement != nullptr)
   {
      DBBind(statement, 1, DB_SQLTYPE_INTEGER, metric.dciId);
      DBBind(statement, 2, DB_SQLTYPE_BIGINT, from);
      DBBind(statement, 3, DB_SQLTYPE_BIGINT, to);
      result = DBSelectPrepared(statement);
      DBFreeStatement(statement);
   }
   DBConnectionPoolReleaseConnection(hdb);
   if (result == nullptr)
      return false;
   wchar_t value[VALUE_LENGTH];
   for (int row = 0; row < DBGetNumRows(result); row++)
      samples->push_back(DataExportSample{DBGetFieldInt64(result, row, 0), DBGetField(result, row, 1, value, VALUE_LENGTH)});
   DBFreeResult(result);
   return true;
}

// The root of an export request: RCC_SUCCESS with the root, or with null when
// the request names only explicit items; the refusal otherwise.
uint32_t FindExportRoot(const DataExportRequest &request, uint32_t userId, std::shared_ptr<NetObj> *root)
{
   *root = (request.rootObjectId != 0) ? FindObjectById(request.rootObjectId) : nullptr;
   if (*root == nullptr)
      return request.explicitDcis.empty() ? RCC_INVALID_OBJECT_ID : RCC_SUCCESS;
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

void ClientSession::getDciDataExportMetrics(const OVCPMessage &request)
{
   DataExportRequest exportRequest(request);
   std::shared_ptr<NetObj> root;
   uint32_t rcc = FindExportRoot(exportRequest, getUserId(), &root);
   if (rcc != RCC_SUCCESS)
   {
      sendResult(request.getId(), rcc);
      return;
   }
   std::vector<DataExportMetricInfo> metrics;
   int32_t skipped;
   ResolveDataExportSelection(exportRequest, getUserId(), &metrics, &skipped);
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   reply.setField(VID_RCC, RCC_SUCCESS);
   for (size_t i = 0; i < metrics.size(); i++)
      metrics[i].fillMessage(&reply, VID_LIST_BASE + static_cast<uint32_t>(i) * DataExportMetricInfo::FIELD_COUNT);
   reply.setField(VID_NUM_ITEMS, static_cast<uint32_t>(metrics.size()));
   reply.setField(VID_NUM_RECORDS, skipped);
   sendMessage(reply);
}

void ClientSession::exportDciData(const OVCPMessage &request)
{
   DataExportRequest exportRequest(request);
   exportRequest.timeTo = std::min(exportRequest.timeTo, Timestamp::now().asMilliseconds());
   std::shared_ptr<NetObj> root;
   uint32_t rcc = FindExportRoot(exportRequest, getUserId(), &root);
   uint32_t auditObjectId = (root != nullptr) ? root->getId() : 0;
   if (rcc == RCC_ACCESS_DENIED)
      writeAuditLog(L"OBJECTS", false, auditObjectId, L"Access denied on DCI data export");
   if (rcc != RCC_SUCCESS)
   {
      sendResult(request.getId(), rcc);
      return;
   }
   if (exportRequest.includeEvents && !hasSystemAccessRights(SYSTEM_ACCESS_VIEW_EVENT_LOG))
   {
      writeAuditLog(L"OBJECTS", false, auditObjectId, L"Access denied on event export (no access to event log)");
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   if ((exportRequest.timeFrom < 0) || (exportRequest.timeFrom >= exportRequest.timeTo) || (exportRequest.tier < 1) ||
       (exportRequest.tier > 3) || (exportRequest.selector != 0))
   {
      sendResult(request.getId(), RCC_INVALID_ARGUMENT);
      return;
   }
   DataExportJob job{g_clientThreadPool, GetDataExportDirectory(), {}, ReadMetricValues};
   int32_t skipped;
   ResolveDataExportSelection(exportRequest, getUserId(), &job.metrics, &skipped);
   std::shared_ptr<BackgroundTask> task = StartDataExport(exportRequest, getUserId(), std::move(job));
   if (task == nullptr)
   {
      sendResult(request.getId(), RCC_INTERNAL_ERROR);
      return;
   }
   writeAuditLog(
       L"OBJECTS", true, auditObjectId,
       L"DCI data export started (task %llu): root object \"%ls\", %d explicit DCIs, tag patterns \"%ls\", period %ls - %ls, tier %d%ls%ls",
       static_cast<unsigned long long>(task->getId()), (root != nullptr) ? root->getName() : L"",
       static_cast<int>(exportRequest.explicitDcis.size()), String::join(exportRequest.tagPatterns, L" ").cstr(),
       FormatPeriodEnd(exportRequest.timeFrom).cstr(), FormatPeriodEnd(exportRequest.timeTo).cstr(), exportRequest.tier,
       exportRequest.includeEvents ? L", with events" : L"", exportRequest.anonymize ? L", anonymized" : L"");
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   reply.setField(VID_RCC, RCC_SUCCESS);
   reply.setField(VID_TASK_ID, task->getId());
   sendMessage(reply);
}

void ClientSession::getDciDataExportFile(const OVCPMessage &request)
{
   uint64_t taskId = request.getFieldAsUInt64(VID_TASK_ID);
   std::shared_ptr<BackgroundTask> task = GetBackgroundTask(taskId);
   DataExportInfo info;
   if ((task == nullptr) || !GetDataExportInfo(taskId, &info))
   {
      sendResult(request.getId(), RCC_NO_EXPORT_DATA);
      return;
   }
   if (info.ownerUserId != getUserId())
   {
      writeAuditLog(L"OBJECTS", false, 0, L"Access denied on downloading DCI data export produced by another user (task %llu)",
                    static_cast<unsigned long long>(taskId));
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   int fileType =
       (request.getFieldAsInt16(VID_EXPORT_FILE_TYPE) == DATA_EXPORT_FILE_EVENTS) ? DATA_EXPORT_FILE_EVENTS : DATA_EXPORT_FILE_DATA;
   const String &path = (fileType == DATA_EXPORT_FILE_EVENTS) ? info.eventFile : info.dataFile;
   int64_t size = RegularFileSize(path);
   if ((task->getState() != BackgroundTaskState::COMPLETED) || (size < 0))
   {
      sendResult(request.getId(), RCC_INCOMPATIBLE_OPERATION);
      return;
   }
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   reply.setField(VID_RCC, RCC_SUCCESS);
   reply.setField(VID_NUM_ITEMS, info.metricCount);
   reply.setField(VID_NUM_RECORDS, info.recordCount);
   reply.setField(VID_NUM_EVENTS, info.eventCount);
   reply.setField(VID_FILE_SIZE, size);
   sendMessage(reply);
   if (sendFile(path.cstr(), request.getId(), 0, true))
   {
      debugPrintf(5, L"getDciDataExportFile: file %ls sent (task %llu)", path.cstr(), static_cast<unsigned long long>(taskId));
      MarkDataExportFileDownloaded(taskId, fileType);
   }
   else
   {
      debugPrintf(5, L"getDciDataExportFile: cannot send file %ls (task %llu)", path.cstr(), static_cast<unsigned long long>(taskId));
   }
}
