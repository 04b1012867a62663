// The triage view's sections read from the event log table and from the
// metrics in memory. The event statement is restricted to the scope's own
// readable event sources, so a busy neighbour's rows never use up its row
// limit; a failed query is reported as such, never as a quiet hour.
#include "aikit.h"
#include "logs.h"
#include "operational-filter.h"

#include <ovcore-datacoll-item.h>
#include <ovcore-datacoll-owner.h>
#include <ovcore-events-templates.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-indexes.h>
#include <ovcore-objects-lookup.h>
#include <ovcore-security-system-rights.h>
#include <ovcore-security-users.h>
#include <ovdb.h>
#include <ovjson.h>
#include <ovlog.h>
#include <ovsrv-query-limit.h>
#include <ovtext.h>

#include <ctime>

namespace
{
const wchar_t TRIAGE_DEBUG_TAG[] = L"ai.tools";
// Multiplied by the sample cap to give the statement's row limit, so the count can go beyond the
// samples shown without reading the whole window.
const int EVENT_ROWS_PER_SAMPLE = 4;
const size_t MAX_EVENT_MESSAGE_CHARS = 200;

// Reads the columns by position, in the order RecentEventsQuery selects them: 0 id, 1 time in
// seconds, 2 source, 3 code, 4 severity, 5 message. Changing the select list means changing these
// indexes too. The caller owns the returned object.
json_t *EventToJson(db_result_t *result, int row, bool full)
{
   uint32_t source = DBGetFieldUInt32(result, row, 2);
   uint32_t code = DBGetFieldUInt32(result, row, 3);
   json_t *json = json_object();
   json_object_set_new(json, "id", json_integer(DBGetFieldInt64(result, row, 0)));
   json_object_set_new(json, "timestamp", json_timestamp_or_null(DBGetFieldUInt32(result, row, 1)));
   json_object_set_new(json, "source_object_id", json_integer(source));
   const wchar_t *sourceName = GetObjectName(source, L"unknown");
   json_object_set_new(json, "source_object_name", (sourceName != nullptr) ? json_string_w(sourceName) : json_null());
   // An event whose template no longer resolves is still listed, only without a "name"; in full
   // detail its code still identifies it.
   std::shared_ptr<EventTemplate> eventTemplate = FindEventTemplateByCode(code);
   if (eventTemplate != nullptr)
      json_object_set_new(json, "name", json_string_w(eventTemplate->getName()));
   if (full)
      json_object_set_new(json, "event_code", json_integer(code));
   json_object_set_new(json, "severity", json_string_w(StatusName(DBGetFieldInt32(result, row, 4))));
   if (full)
   {
      // Called without a buffer, DBGetField hands back allocated text, which must be freed here.
      // It is copied first so that it can be cut to 200 characters.
      wchar_t *message = DBGetField(result, row, 5, nullptr, 0);
      if (message != nullptr)
      {
         std::wstring text(message);
         free(message);
         if (text.size() > MAX_EVENT_MESSAGE_CHARS)
            text.resize(MAX_EVENT_MESSAGE_CHARS);
         json_object_set_new(json, "message", json_string_w(text.c_str()));
      }
   }
   return json;
}

// Expects an item that IsAnomalous accepted. With neither flag set it would still answer
// "statistical", as only the AI flag is tested first.
const char *DetectedBy(const DCItem &item)
{
   if (!item.isAIAnomalyDetected())
      return "statistical";
   return item.isAnomalyDetected() ? "both" : "ai";
}

void SetSharedTextIfNotEmpty(json_t *object, const char *member, const SharedString &text)
{
   if (!text.isEmpty())
      json_object_set_new(object, member, json_string_w(text));
}

// Owner and item are only read during the call. The "object" part is handed over to the returned
// document, so releasing that document releases both.
json_t *AnomalyToJson(const NetObj &owner, const DCItem &item, bool full)
{
   json_t *object = json_object();
   json_object_set_new(object, "id", json_integer(owner.getId()));
   json_object_set_new(object, "name", json_string_w(owner.getName()));
   const wchar_t *className = owner.getObjectClassNameW();
   json_object_set_new(object, "class", (className != nullptr) ? json_string_w(className) : json_null());
   json_t *json = json_object();
   json_object_set_new(json, "object", object);
   json_object_set_new(json, "dci_id", json_integer(item.getId()));
   json_object_set_new(json, "name", json_string_w(item.getName()));
   json_object_set_new(json, "description", json_string_w(item.getDescription()));
   SetSharedTextIfNotEmpty(json, "tag", item.getUserTag());
   json_object_set_new(json, "detected_by", json_string(DetectedBy(item)));
   // The cache holds placeholders before the first value.
   std::unique_ptr<ItemValue> last = item.getInternalLastValue();
   if ((last != nullptr) && !last->isPlaceholder())
      json_object_set_new(json, "last_value", json_string_w(last->getString()));
   // Zero means that there is no timestamp to report, so the member is left out.
   int64_t timestamp = item.getLastValueTimestamp();
   if (timestamp != 0)
      json_object_set_new(json, "last_value_timestamp", json_timestamp_ms_or_null(timestamp));
   if (full)
   {
      SetSharedTextIfNotEmpty(json, "instance", item.getInstanceName());
      SetSharedTextIfNotEmpty(json, "unit", item.getUnitName());
   }
   return json;
}

// The type test must come first: the cast to DCItem is valid only for DCO_TYPE_ITEM.
// CollectAnomalies relies on this filter when it casts the returned objects in turn.
bool IsAnomalous(DCObject *object)
{
   if (object->getType() != DCO_TYPE_ITEM)
      return false;
   const DCItem *item = static_cast<const DCItem *>(object);
   return item->isAnomalyDetected() || item->isAIAnomalyDetected();
}
} // namespace

// The severity floor is fixed at 4, so the filter's min_severity has no effect on events. Access
// is built into the statement rather than checked per row, so rows the user may not read do not
// use up the limit.
String RecentEventsQuery(const TriageFilter &filter, uint32_t windowStart)
{
   StringBuffer query(L"SELECT event_id,");
   query.append(TimeColumnAsSeconds(L"event_timestamp"));
   query.append(L",event_source,event_code,event_severity,event_message FROM event_log WHERE ");
   query.append(TimeFromCondition(L"event_timestamp", windowStart));
   query.append(L" AND event_severity >= 4");
   if (filter.scope != nullptr)
      AddScopeAccessConstraint(query, filter.userId, L"event_source", *filter.scope);
   else
      AddObjectAccessConstraint(query, filter.userId, L"event_source");
   query.append(L" ORDER BY event_timestamp DESC");
   // The limit is applied last, to the ordered statement, so that the newest rows are the ones
   // kept. Summary detail allows 4 * 5 = 20 rows, full detail 4 * 20 = 80.
   ApplyQueryRowLimit(query, EVENT_ROWS_PER_SAMPLE * filter.sampleCap());
   return query;
}

int CollectRecentEvents(const TriageFilter &filter, json_t *output, bool *truncated)
{
   *truncated = false;
   // Without the event log right the section stays empty with a count of 0, and no database
   // connection is taken.
   if ((GetEffectiveSystemRights(filter.userId) & SYSTEM_ACCESS_VIEW_EVENT_LOG) == 0)
      return 0;
   // An explicit "since" replaces the window altogether. Otherwise the default of 60 minutes
   // reaches back 3600 seconds from now.
   int64_t windowStart = (filter.since > 0) ? filter.since : static_cast<int64_t>(time(nullptr)) - filter.eventWindowMinutes * 60;
   String query = RecentEventsQuery(filter, static_cast<uint32_t>(windowStart));
   ovlog_debug_tag(TRIAGE_DEBUG_TAG, 7, L"F_OperationalStatus: events query: %ls", query.cstr());

   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   wchar_t errorText[DBDRV_MAX_ERROR_TEXT] = L"";
   db_result_t *result = DBSelectEx(hdb, query.cstr(), errorText);
   if (result == nullptr)
   {
      DBConnectionPoolReleaseConnection(hdb);
      ovlog_write_tag(OVLOG_ERROR, TRIAGE_DEBUG_TAG, L"F_OperationalStatus: events query failed (%ls)", errorText);
      return -1;
   }
   // The count is that of the rows fetched, so it cannot exceed the statement's limit. In summary
   // detail 12 rows give 5 samples, a count of 12 and *truncated set.
   int rows = DBGetNumRows(result);
   int cap = filter.sampleCap();
   for (int row = 0; (row < rows) && (row < cap); row++)
      json_array_append_new(output, EventToJson(result, row, filter.full));
   // The result is freed while the connection is still held; the failure path above has no result
   // and only returns the connection.
   DBFreeResult(result);
   DBConnectionPoolReleaseConnection(hdb);
   *truncated = cap < rows;
   return rows;
}

// Picks the objects first, then their anomalous metrics. The user is passed to the metric search
// as well as checked on the object.
int CollectAnomalies(const TriageFilter &filter, json_t *output, bool *truncated)
{
   std::unique_ptr<SharedObjectArray<NetObj>> targets = g_idxObjectById.getObjects(
       [&filter](NetObj *object)
       {
          return object->isDataCollectionTarget() && object->checkAccessRights(filter.userId, OBJECT_ACCESS_READ) &&
                 IsInScope(*object, filter.scope.get()) && (filter.includeQuiet || !IsQuietObject(*object));
       });
   int total = 0;
   int cap = filter.groupCap();
   for (const std::shared_ptr<NetObj> &target : *targets)
   {
      // Valid because the selection above let through data collection targets only.
      const DataCollectionOwner &owner = static_cast<const DataCollectionOwner &>(*target);
      SharedObjectArray<DCObject> items = owner.getDCObjectsByFilter(IsAnomalous, filter.userId);
      for (const std::shared_ptr<DCObject> &object : items)
      {
         const DCItem &item = static_cast<const DCItem &>(*object);
         if (filter.hasTagPattern && !MatchStringW(filter.tagPattern, item.getUserTag().cstr(), false))
            continue;
         if (total < cap)
            json_array_append_new(output, AnomalyToJson(*target, item, filter.full));
         // Counting goes on past the cap, so the total covers every match: with 8 matches in
         // summary detail, 5 are listed, 8 is returned and *truncated is set.
         total++;
      }
   }
   *truncated = cap < total;
   return total;
}
