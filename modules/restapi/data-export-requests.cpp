// Export of collected data asked for through the web API: the request
// document read into an export request and checked, the preview of what
// it selects, and the start of the export task.
#include "chat-bots-and-exports.h"
#include "request-texts.h"
#include "request-timestamps.h"
#include "result-answers.h"

#include <ovcore-dc-services-export.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-classes.h>
#include <ovcore-objects-lookup.h>
#include <ovcore-security-system-rights.h>
#include <ovcore-sessions-data-export.h>

#include <ovbgtask.h>
#include <ovtext.h>

#include <jansson.h>
#include <strings.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace
{
// A missing member or one that is not an array has size 0 for jansson, so the loop does not run.
// Entries that are not strings, and those past MAX_TAG_PATTERNS, are left out without an error.
void ReadTagPatterns(json_t *document, DataExportRequest *request)
{
   json_t *patterns = json_object_get(document, "tagPatterns");
   size_t index;
   json_t *pattern;
   json_array_foreach(patterns, index, pattern)
   {
      if (json_is_string(pattern) && (request->tagPatterns.size() < DataExportRequest::MAX_TAG_PATTERNS))
         request->tagPatterns.addUTF8String(json_string_value(pattern));
   }
}

// Packs each pair into one 64-bit number, with the DCI id in the upper half and the owner id in
// the lower: DCI 5 of owner 7 becomes 5 * 2^32 + 7 = 21474836487. Code that reads dciList must
// split it the same way.
void ReadDciList(json_t *document, DataExportRequest *request)
{
   json_t *list = json_object_get(document, "dciList");
   size_t index;
   json_t *item;
   json_array_foreach(list, index, item)
   {
      if (!json_is_object(item) || (request->dciList.size() >= static_cast<size_t>(DataExportRequest::MAX_EXPLICIT_DCIS)))
         continue;
      // Cutting the id to 32 bits first keeps a negative or large number from spilling into the
      // half that holds the DCI id.
      uint64_t ownerId = static_cast<uint32_t>(GetJsonInteger(item, "ownerId"));
      uint64_t dciId = static_cast<uint32_t>(GetJsonInteger(item, "dciId"));
      request->dciList.push_back((dciId << 32) | ownerId);
   }
}

// Starts from 0, which the period check refuses at either end, so a missing time needs no error of
// its own here.
int64_t ReadTime(json_t *document, const char *member)
{
   int64_t seconds = 0;
   ReadJsonTimestamp(json_object_get(document, member), &seconds);
   return seconds;
}

// 0 for a tier text no export knows.
int32_t ReadTier(json_t *document)
{
   json_t *tier = json_object_get(document, "tier");
   // A tier that is absent or not a string means raw. Names match in any letter case and give
   // their position plus one: "hourly" is 2 and "Daily" is 3.
   if (!json_is_string(tier))
      return 1;
   static const char *const names[] = {"raw", "hourly", "daily"};
   for (int32_t i = 0; i < 3; i++)
   {
      if (!strcasecmp(json_string_value(tier), names[i]))
         return i + 1;
   }
   return 0;
}

// Joins the patterns with single spaces, as UTF-8 because the audit format takes them through %hs.
std::string JoinedTagPatterns(const DataExportRequest &request)
{
   std::string joined;
   for (int i = 0; i < request.tagPatterns.size(); i++)
   {
      if (i > 0)
         joined += ' ';
      char *utf8 = UTF8StringFromWideString(request.tagPatterns.get(i));
      joined += utf8;
      MemFree(utf8);
   }
   return joined;
}

void AuditExportStart(Context *context, const DataExportRequest &request, uint64_t taskId)
{
   // The root is optional when DCIs are listed explicitly; without one the entry is logged under
   // object 0 with an empty name.
   std::shared_ptr<NetObj> root = (request.rootObjectId != 0) ? FindObjectById(request.rootObjectId) : nullptr;
   context->writeAuditLog(L"OBJECTS", true, (root != nullptr) ? root->getId() : 0,
                          L"DCI data export started (task %llu): root object \"%ls\", %d explicit DCIs, tag patterns \"%hs\", period %hs - %hs, tier %d%ls%ls",
                          static_cast<unsigned long long>(taskId), (root != nullptr) ? root->getName() : L"",
                          static_cast<int>(request.dciList.size()), JoinedTagPatterns(request).c_str(),
                          FormatISO8601TimestampMs(request.timeFrom).c_str(), FormatISO8601TimestampMs(request.timeTo).c_str(),
                          request.tier, request.includeEvents ? L", with events" : L"", request.anonymize ? L", anonymized" : L"");
}
// 0, or the status already answered.
int ParseDataExportRequest(Context *context, DataExportRequest *request)
{
   // Fills the whole request first and checks it afterwards, so on any status but 0 its contents
   // must not be used. The preview and the start both go through here and therefore refuse the
   // same documents.
   json_t *document = context->getRequestDocument();
   if (document == nullptr)
   {
      context->setErrorResponse("Invalid request document");
      return 400;
   }
   request->rootObjectId = static_cast<uint32_t>(GetJsonInteger(document, "rootObjectId"));
   ReadTagPatterns(document, request);
   ReadDciList(document, request);
   int64_t now = time(nullptr);
   int64_t timeFrom = ReadTime(document, "timeFrom");
   // An end in the future is cut to the current time before the period is checked, so the start is
   // compared with the cut value.
   int64_t timeTo = std::min(ReadTime(document, "timeTo"), now);
   request->timeFrom = timeFrom * 1000;
   // Times go from seconds to milliseconds, and the added 999 takes in the whole last second: an
   // end of 1700000000 becomes 1700000000999.
   request->timeTo = timeTo * 1000 + 999;
   request->tier = ReadTier(document);
   String format = GetJsonText(document, "format", L"csv");
   request->format = 0;
   request->anonymize = GetJsonBoolean(document, "anonymize");
   // A mapping is kept only for an anonymized export; keepMapping alone has no effect.
   request->keepMapping = request->anonymize && GetJsonBoolean(document, "keepMapping");
   request->includeEvents = GetJsonBoolean(document, "includeEvents");

   // Refuses a missing or negative start, a start in the future and an empty period. Equal start
   // and end count as empty, although the added 999 milliseconds would span a second.
   if ((timeFrom < 1) || (timeFrom > now) || (timeFrom >= timeTo))
   {
      context->setErrorResponse("Invalid time period");
      return 400;
   }
   if (request->tier == 0)
   {
      context->setErrorResponse("Invalid tier");
      return 400;
   }
   if (wcscasecmp(format.cstr(), L"csv") != 0)
   {
      context->setErrorResponse("Unsupported format");
      return 400;
   }

   std::shared_ptr<NetObj> root = FindObjectById(request->rootObjectId);
   // Without explicit DCIs the root is what the selection works from, so it must exist, and it
   // needs tag patterns or events to select something. With a DCI list both demands are dropped.
   if (request->dciList.empty())
   {
      if (root == nullptr)
      {
         context->setErrorResponse("Invalid root object ID");
         return 404;
      }
      if (request->tagPatterns.isEmpty() && !request->includeEvents)
      {
         context->setErrorResponse("Tag patterns or DCI list required");
         return 400;
      }
   }
   // Applies to a root that was found even when DCIs are listed explicitly, since its id stays in
   // the request.
   if ((root != nullptr) && !root->checkAccessRights(context->getUserId(), OBJECT_ACCESS_READ))
   {
      context->writeAuditLog(L"OBJECTS", false, root->getId(), L"Access denied on DCI data export");
      return 403;
   }
   return 0;
}
} // namespace

// Resolves the selection for the calling user without starting a task or writing the start entry
// to the audit log. The event log right is not tested here, only at the start.
int H_DataExportMetrics(Context *context)
{
   DataExportRequest request;
   int status = ParseDataExportRequest(context, &request);
   if (status != 0)
      return status;
   std::vector<DataExportMetricInfo> metrics;
   uint32_t skipped = 0;
   ResolveDataExportSelection(request, context->getUserId(), metrics, &skipped);
   json_t *list = json_array();
   for (const DataExportMetricInfo &metric : metrics)
      json_array_append_new(list, metric.toJson());
   json_t *answer = json_object();
   // The answer takes over the list's reference, so it is released together with the answer.
   json_object_set_new(answer, "metrics", list);
   json_object_set_new(answer, "skippedCount", json_integer(skipped));
   return AnswerWithDocument(context, answer, 200);
}

int H_DataExportStart(Context *context)
{
   DataExportRequest request;
   int status = ParseDataExportRequest(context, &request);
   if (status != 0)
      return status;
   // Tested before the task exists, so a user without this right gets no export at all rather than
   // one without events.
   if (request.includeEvents && !context->checkSystemAccessRights(SYSTEM_ACCESS_VIEW_EVENT_LOG))
   {
      context->writeAuditLog(L"OBJECTS", false, request.rootObjectId, L"Access denied on event export (no access to event log)");
      return 403;
   }
   std::shared_ptr<BackgroundTask> task = StartDataExport(request, context->getUserId());
   if (task == nullptr)
   {
      context->setErrorResponse("Cannot start export task");
      return 500;
   }
   // Follows the start because the entry carries the task's id; an export that could not be
   // started leaves no such entry.
   AuditExportStart(context, request, task->getId());
   json_t *answer = json_object();
   json_object_set_new(answer, "taskId", json_integer(static_cast<json_int_t>(task->getId())));
   // The 201 tells only that the task was started; the client follows its state and fetches the
   // files with the returned id.
   return AnswerWithDocument(context, answer, 201);
}
