// "correlate-logs": the records of the four built-in logs for one object,
// and the link-layer neighbours of a node, laid on one timeline, so that
// the model can see what happened around a moment on and next to the
// object. Each log contributes its earliest records of the window, up to
// a limit per log.
#include "logs.h"
#include "aikit.h"

#include <ovcore-events-templates.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-classes.h>
#include <ovcore-objects-lookup.h>
#include <ovcore-objects-netobj.h>
#include <ovcore-security-users.h>
#include <ovcore-topology-neighbors.h>
#include <ovdb.h>
#include <ovjson.h>

#include <algorithm>
#include <strings.h>
#include <vector>

namespace
{
// Turns one request into a JSON timeline. F_CorrelateLogs checks the arguments, settles the object
// and its neighbours, then runs ReadLog for each log the user may read, over one pooled
// connection. The table CORRELATED_LOGS drives this: a row gives the columns to select, the right
// needed and the function that turns a result row into a TimelineEntry. All entries gather in one
// TimelineEntries, which owns their JSON extras until it goes out of scope, and are sorted by time
// after the last log was read. One failed query drops the whole answer.
const int DEFAULT_LIMIT_PER_SOURCE = 50;
const int MAX_LIMIT_PER_SOURCE = 200;

struct TimelineEntry
{
   int64_t timestamp;
   // Points at the entryType literal in the log's table row. Summary compares these pointers, not
   // the characters, so an entry must take its type from there.
   const char *type;
   uint32_t objectId;
   std::wstring objectName;
   std::wstring severity;
   std::wstring message;
   // Owned by the TimelineEntries that holds the entry, not by the entry itself, so copying or
   // moving an entry changes no reference count. Stays null when the log has nothing to add.
   json_t *extra = nullptr;
};

struct TimelineEntries
{
   std::vector<TimelineEntry> entries;
   TimelineEntries() = default;
   // A copy would hold the same extra pointers and release them a second time in its destructor.
   TimelineEntries(const TimelineEntries &) = delete;
   TimelineEntries &operator=(const TimelineEntries &) = delete;
   ~TimelineEntries()
   {
      for (TimelineEntry &entry : entries)
         json_decref(entry.extra);
   }
};

using EntryReader = void (*)(db_result_t *result, int row, TimelineEntry *entry);

// One log's part of the timeline: its statement after the time column,
// and how a row fills an entry.
struct CorrelatedLog
{
   const char *name;
   uint64_t right;
   const char *entryType;
   const wchar_t *timeColumn;
   // Selected right after the time, which is column 0, so the first name here is column 1. It must
   // be the object column, because ReadLog takes the object id from column 1; the readers find
   // their own values from column 2 on.
   const wchar_t *columns;
   const wchar_t *table;
   const wchar_t *objectColumn;
   EntryReader readEntry;
   const char *countMember;
};

std::wstring Field(db_result_t *result, int row, int column)
{
   return DBGetFieldAsString(result, row, column).cstr();
}

void SyslogEntry(db_result_t *result, int row, TimelineEntry *entry)
{
   entry->severity = SyslogSeverityName(DBGetFieldInt32(result, row, 2));
   entry->message = Field(result, row, 3);
}

void TrapEntry(db_result_t *result, int row, TimelineEntry *entry)
{
   // The OID is cut to 255 characters; the variable list follows after a space and is not cut. A
   // null list leaves the OID alone, with no trailing space.
   entry->message = Field(result, row, 2).substr(0, 255);
   if (!DBIsNull(result, row, 3))
      entry->message += L" " + Field(result, row, 3);
}

void EventEntry(db_result_t *result, int row, TimelineEntry *entry)
{
   // Here the code is column 2 and the severity column 3; the Windows event log has them the other
   // way round, as its row in CORRELATED_LOGS selects them.
   uint32_t code = DBGetFieldUInt32(result, row, 2);
   entry->severity = StatusName(DBGetFieldUInt32(result, row, 3));
   entry->message = Field(result, row, 4);
   std::shared_ptr<EventTemplate> eventTemplate = FindEventTemplateByCode(code);
   if (eventTemplate != nullptr)
   {
      entry->extra = json_object();
      json_object_set_new(entry->extra, "eventCode", json_integer(code));
      json_object_set_new(entry->extra, "eventName", json_string_w(eventTemplate->getName()));
   }
}

void WindowsEventEntry(db_result_t *result, int row, TimelineEntry *entry)
{
   entry->severity = WindowsEventSeverityName(DBGetFieldInt32(result, row, 2));
   entry->message = Field(result, row, 4);
   entry->extra = json_object();
   json_object_set_new(entry->extra, "eventCode", json_integer(DBGetFieldUInt32(result, row, 3)));
}

// The order of the rows is the order in which the logs are read, and so the order of entries with
// equal timestamps. A column list and the column numbers in its reader must change together.
const CorrelatedLog CORRELATED_LOGS[] = {
    {"syslog", UINT64_C(0x20000000), "syslog", L"msg_timestamp", L"source_object_id,severity,msg_text", L"syslog", L"source_object_id",
     SyslogEntry, "syslogCount"},
    {"snmp_traps", UINT64_C(0x2000), "snmp_trap", L"trap_timestamp", L"object_id,trap_oid,trap_varlist", L"snmp_trap_log", L"object_id",
     TrapEntry, "trapCount"},
    {"events", UINT64_C(0x400), "event", L"event_timestamp", L"event_source,event_code,event_severity,event_message", L"event_log",
     L"event_source", EventEntry, "eventCount"},
    {"windows_events", UINT64_C(0x400), "windows_event", L"event_timestamp", L"node_id,event_severity,event_code,message", L"win_event_log",
     L"node_id", WindowsEventEntry, "windowsEventCount"},
};

// The logs the user may read, all of them or those "log_types" names.
std::vector<const CorrelatedLog *> ChosenLogs(json_t *arguments, uint32_t userId)
{
   uint64_t rights = GetEffectiveSystemRights(userId);
   json_t *names = json_object_get(arguments, "log_types");
   // A missing log_types, a value that is not an array and an empty array all mean every log. An
   // array with only unknown names chooses none, which gives an empty timeline and not a refusal.
   bool all = !json_is_array(names) || (json_array_size(names) == 0);
   std::vector<const CorrelatedLog *> chosen;
   for (const CorrelatedLog &log : CORRELATED_LOGS)
   {
      bool named = all;
      size_t index;
      json_t *name;
      json_array_foreach(names, index, name) named =
          named || (json_is_string(name) && (strcasecmp(json_string_value(name), log.name) == 0));
      if (named && ((rights & log.right) != 0))
         chosen.push_back(&log);
   }
   return chosen;
}

// The object first, then each link-layer neighbour of a node once, when
// the user may read it.
std::vector<std::shared_ptr<NetObj>> IncludedObjects(const std::shared_ptr<NetObj> &object, bool withNeighbors, uint32_t userId)
{
   // The object must stay at the front: IncludedObjectsToJson marks the front element as primary,
   // and ReadLog needs at least one id for its IN list.
   std::vector<std::shared_ptr<NetObj>> included = {object};
   if (!withNeighbors || (object->getObjectClass() != OBJECT_NODE))
      return included;
   std::shared_ptr<LinkLayerNeighbors> neighbors = static_cast<const Node &>(*object).getLinkLayerNeighbors();
   for (int i = 0; (neighbors != nullptr) && (i < neighbors->size()); i++)
   {
      uint32_t id = neighbors->getConnection(i)->objectId;
      // Two links to the same neighbour, or a link back to the object itself, would otherwise put
      // an id in the list twice and count it twice in objectsInvolved.
      if (std::any_of(included.begin(), included.end(), [id](const std::shared_ptr<NetObj> &o) { return o->getId() == id; }))
         continue;
      std::shared_ptr<NetObj> neighbor = FindObjectById(id);
      if ((neighbor != nullptr) && neighbor->checkAccessRights(userId, OBJECT_ACCESS_READ))
         included.push_back(neighbor);
   }
   return included;
}

bool ReadLog(db_handle_t *hdb, const CorrelatedLog &log, const std::vector<std::shared_ptr<NetObj>> &objects, int64_t start, int64_t end,
             int limit, TimelineEntries *timeline)
{
   LogStatement query(L"SELECT ");
   query.append(TimeColumnAsSeconds(log.timeColumn));
   query.append(String::format(L",%ls FROM %ls WHERE ", log.columns, log.table));
   AppendTimeRange(query, log.timeColumn, start, end);
   query.append(L" AND ").append(log.objectColumn).append(L" IN (");
   for (size_t i = 0; i < objects.size(); i++)
      query.append((i == 0) ? L"" : L",").bindInteger(objects[i]->getId());
   // Ascending time together with the row limit is what keeps the earliest records. The limit
   // holds for the log as a whole, not per object: with a limit of 50, a node and its three
   // neighbours share 50 rows.
   query.append(L") ORDER BY ").append(log.timeColumn);
   query.limitRows(limit);
   db_result_t *result = query.select(hdb, "F_CorrelateLogs");
   if (result == nullptr)
      return false;
   for (int row = 0, rows = DBGetNumRows(result); row < rows; row++)
   {
      TimelineEntry entry;
      entry.timestamp = DBGetFieldUInt32(result, row, 0);
      entry.type = log.entryType;
      entry.objectId = DBGetFieldUInt32(result, row, 1);
      std::shared_ptr<NetObj> object = FindObjectById(entry.objectId);
      if (object != nullptr)
         entry.objectName = object->getName();
      log.readEntry(result, row, &entry);
      timeline->entries.push_back(std::move(entry));
   }
   DBFreeResult(result);
   return true;
}

void SetWideUnlessEmpty(json_t *object, const char *member, const std::wstring &text)
{
   if (!text.empty())
      json_object_set_new(object, member, json_string_w(text.c_str()));
}

json_t *TimelineToJson(TimelineEntries &timeline)
{
   json_t *list = json_array();
   for (TimelineEntry &entry : timeline.entries)
   {
      json_t *item = json_object();
      json_object_set_new(item, "timestamp", json_timestamp_or_null(entry.timestamp));
      json_object_set_new(item, "type", json_string(entry.type));
      json_object_set_new(item, "objectId", json_integer(entry.objectId));
      SetWideUnlessEmpty(item, "objectName", entry.objectName);
      SetWideUnlessEmpty(item, "severity", entry.severity);
      SetWideUnlessEmpty(item, "message", entry.message);
      if (entry.extra != nullptr)
         json_object_update(item, entry.extra);
      json_array_append_new(list, item);
   }
   return list;
}

json_t *IncludedObjectsToJson(const std::vector<std::shared_ptr<NetObj>> &included)
{
   json_t *list = json_array();
   for (const std::shared_ptr<NetObj> &object : included)
      json_array_append_new(list, json_pack("{s:I,s:o,s:s}", "id", static_cast<json_int_t>(object->getId()), "name",
                                            json_string_w(object->getName()), "relationship",
                                            (object == included.front()) ? "primary" : "L2_neighbor"));
   return list;
}

json_t *Summary(const TimelineEntries &timeline, size_t objects)
{
   json_t *summary = json_object();
   for (const CorrelatedLog &log : CORRELATED_LOGS)
   {
      // Counts what is in the timeline, so it stops at the limit: a count of 50 under a limit of
      // 50 may stand for more records in the log. Logs that were not read get 0.
      json_int_t count = std::count_if(timeline.entries.begin(), timeline.entries.end(),
                                       [&log](const TimelineEntry &entry) { return entry.type == log.entryType; });
      json_object_set_new(summary, log.countMember, json_integer(count));
   }
   json_object_set_new(summary, "objectsInvolved", json_integer(static_cast<json_int_t>(objects)));
   return summary;
}
} // namespace

std::string F_CorrelateLogs(json_t *arguments, uint32_t userId)
{
   if (!json_is_string(json_object_get(arguments, "time_from")) || !json_is_string(json_object_get(arguments, "time_to")))
      return Refusal("time_from and time_to parameters are required");
   int64_t start, end;
   std::string refusal = ReadLogTimeRange(arguments, "-24h", &start, &end);
   if (!refusal.empty())
      return refusal;
   bool withNeighbors = GetJsonBooleanArgument(arguments, "include_neighbors", true);
   // Clamped as a 64-bit value before the cast, so that a huge number becomes 200 and not whatever
   // its low 32 bits hold; 0 and negative numbers become 1.
   int limit = static_cast<int>(
       std::clamp<int64_t>(GetJsonIntegerArgument(arguments, "limit_per_source", DEFAULT_LIMIT_PER_SOURCE), 1, MAX_LIMIT_PER_SOURCE));
   std::shared_ptr<NetObj> object;
   refusal = ReadLogObject(arguments, userId, &object);
   if (!refusal.empty())
      return refusal;
   if (object == nullptr)
      return Refusal(AI_OBJECT_NOT_FOUND);

   std::vector<std::shared_ptr<NetObj>> included = IncludedObjects(object, withNeighbors, userId);
   TimelineEntries timeline;
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   bool read = true;
   // After the first failure the && skips the remaining queries, but the loop still ends normally,
   // so the connection is released below in either case.
   for (const CorrelatedLog *log : ChosenLogs(arguments, userId))
      read = read && ReadLog(hdb, *log, included, start, end, limit, &timeline);
   DBConnectionPoolReleaseConnection(hdb);
   if (!read)
      return LogQueryFailed();
   // Stable, so that records of the same second keep the order in which the logs were read: syslog
   // records at 100 and 130 and a trap at 100 come out as syslog 100, trap 100, syslog 130.
   std::stable_sort(timeline.entries.begin(), timeline.entries.end(),
                    [](const TimelineEntry &a, const TimelineEntry &b) { return a.timestamp < b.timestamp; });

   json_t *answer = json_object();
   json_object_set_new(answer, "correlationWindow", json_pack("{s:o,s:o}", "from", json_timestamp_or_null(start), "to", json_timestamp_or_null(end)));
   json_object_set_new(answer, "primaryObject",
                       json_pack("{s:I,s:o}", "id", static_cast<json_int_t>(object->getId()), "name", json_string_w(object->getName())));
   json_object_set_new(answer, "includedObjects", IncludedObjectsToJson(included));
   json_object_set_new(answer, "timeline", TimelineToJson(timeline));
   json_object_set_new(answer, "summary", Summary(timeline, included.size()));
   return JsonResult(answer);
}
