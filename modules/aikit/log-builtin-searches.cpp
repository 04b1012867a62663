// The searches of the four built-in logs (syslog, Windows events, SNMP
// traps, system events): one way of building and running the statement,
// each log with its own columns, filters and record form. An origin or an
// event name that names nothing is refused, so that a search never answers
// every record for a filter it could not apply.
#include "logs.h"
#include "aikit.h"

#include <ovjson-writer.h>
#include <ovcore-events-templates.h>
#include <ovcore-objects-lookup.h>
#include <ovcore-objects-netobj.h>
#include <ovcore-security-users.h>
#include <ovdb.h>
#include <ovjson.h>
#include <ovlog.h>

#include <functional>

namespace
{
// Bounds a refusal that repeats a name from the arguments. For an event name of 600 bytes the full
// text would be 7 + 600 + 11 = 618 bytes, so it is cut and loses its ending.
const size_t MAX_REFUSAL_BYTES = 511;

// Everything that differs between the logs apart from filters and record form. RunBuiltInSearch
// joins head, one of the two time column texts, and rest into the statement. The record writers
// read columns by position, so a column added or moved here must be followed in the matching
// writer.
struct BuiltInSearch
{
   const char *handler;
   // A mask of system rights; sharing one bit with the user's rights is enough. It must not be 0,
   // since the test would then refuse everybody.
   uint64_t right;
   const char *permissionRefusal;
   const wchar_t *head;
   // Used on TimescaleDB, where the time is converted to whole epoch seconds. It must yield as
   // many columns as the plain variant, in the same order, because one writer serves both.
   const wchar_t *timescaleTimeColumns;
   const wchar_t *plainTimeColumns;
   // Ends in "WHERE ", so a condition without a leading AND has to follow: the time range supplies
   // it.
   const wchar_t *rest;
   const wchar_t *timeColumn;
   const wchar_t *objectColumn;
   const char *listKey;
   // Whether the finished statement is written to the debug log; set for the system event search
   // alone.
   bool logsQuery;
};

// Result columns: 0 msg_id, 1 time, 2 object, 3 facility, 4 severity, 5 hostname, 6 tag, 7 text.
// SyslogRecord depends on this order.
const BuiltInSearch SYSLOG_SEARCH = {"F_SearchSyslog",
                                     UINT64_C(0x20000000),
                                     "User does not have permission to view syslog",
                                     L"SELECT msg_id,",
                                     L"date_part('epoch',msg_timestamp)::int AS msg_timestamp,",
                                     L"msg_timestamp,",
                                     L"source_object_id,facility,severity,hostname,msg_tag,msg_text FROM syslog WHERE ",
                                     L"msg_timestamp",
                                     L"source_object_id",
                                     "messages",
                                     false};
// Two time columns put the node at 3, where BeginRecordWithOrigin expects it. The log's own
// columns run from 4 (log_name) to 8 (message).
const BuiltInSearch WINDOWS_EVENT_SEARCH = {
    "F_SearchWindowsEvents",
    UINT64_C(0x400),
    "User does not have permission to view event log",
    L"SELECT id,",
    L"date_part('epoch',event_timestamp)::int AS event_timestamp,date_part('epoch',origin_timestamp)::int AS origin_timestamp,",
    L"event_timestamp,origin_timestamp,",
    L"node_id,log_name,event_source,event_severity,event_code,message FROM win_event_log WHERE ",
    L"event_timestamp",
    L"node_id",
    "events",
    false};
// There is one time column only, so the object is at 2 and the varbind list at 5, as TrapRecord
// reads them.
const BuiltInSearch TRAP_SEARCH = {"F_SearchSNMPTraps",
                                   UINT64_C(0x2000),
                                   "User does not have permission to view trap log",
                                   L"SELECT trap_id,",
                                   L"date_part('epoch',trap_timestamp)::int AS trap_timestamp,",
                                   L"trap_timestamp,",
                                   L"object_id,ip_addr,trap_oid,trap_varlist FROM snmp_trap_log WHERE ",
                                   L"trap_timestamp",
                                   L"object_id",
                                   "traps",
                                   false};
// Here event_source holds the ID of an object, whereas the column of that name in the Windows
// event log holds text. It stands at position 3, and the origin comes last, at 8.
const BuiltInSearch EVENT_SEARCH = {
    "F_SearchEvents",
    UINT64_C(0x400),
    "User does not have permission to view event log",
    L"SELECT event_id,",
    L"date_part('epoch',event_timestamp)::int AS event_timestamp,date_part('epoch',origin_timestamp)::int AS origin_timestamp,",
    L"event_timestamp,origin_timestamp,",
    L"event_source,event_code,event_severity,event_message,event_tags,origin FROM event_log WHERE ",
    L"event_timestamp",
    L"event_source",
    "events",
    true};

// Writes the log's own filters; a refusal stops the search.
using FilterWriter = std::function<std::string(LogStatement &query)>;
using RecordWriter = void (*)(JsonTextWriter &out, db_result_t *result, int row);

// Room for a record of the widest log with a message of some lines, so
// that the answer's text is seldom moved while it grows.
const size_t EXPECTED_RECORD_BYTES = 512;

// A null or empty text adds nothing, so an argument left out does not narrow the search. The
// condition is fixed text from this file; the value from the model goes in only as a bound
// parameter.
void AppendExact(LogStatement &query, const wchar_t *condition, const char *text)
{
   if ((text != nullptr) && (*text != 0))
      query.append(condition).bindText(text);
}

// The condition must end in an open "LOWER(", which is closed here after the bound pattern. For
// messages this gives "AND LOWER(message) LIKE LOWER(?) ESCAPE '|'", so case is ignored on both
// sides.
void AppendContains(LogStatement &query, const wchar_t *condition, const char *text)
{
   if ((text != nullptr) && (*text != 0))
      query.append(condition).bindLikePattern(text, false).append(L") ESCAPE '|'");
}

// The common path of the four searches. Rights, arguments and filters are all settled before a
// database connection is taken, so the early refusals have nothing to release. The two callbacks
// supply what is special to a log: its conditions and the form of one record.
std::string RunBuiltInSearch(const BuiltInSearch &search, json_t *arguments, uint32_t userId, const FilterWriter &writeFilters,
                             RecordWriter writeRecord)
{
   if ((GetEffectiveSystemRights(userId) & search.right) == 0)
      return Refusal(search.permissionRefusal);
   int64_t start, end;
   std::shared_ptr<NetObj> object;
   std::string refusal = ReadLogRangeAndObject(arguments, userId, "-60m", &start, &end, &object);
   if (!refusal.empty())
      return refusal;

   LogStatement query(search.head);
   query.append((g_dbSyntax == DB_SYNTAX_TSDB) ? search.timescaleTimeColumns : search.plainTimeColumns);
   query.append(search.rest);
   // Has to come directly after the "WHERE " of the rest text. The filters written later each
   // begin with " AND " and need a condition in front of them.
   AppendTimeRange(query, search.timeColumn, start, end);
   AddLogObjectCondition(query, search.objectColumn, object.get(), userId);
   // The writer appends straight to the query, so after a refusal the statement may be incomplete;
   // it is dropped and not run.
   refusal = writeFilters(query);
   if (!refusal.empty())
      return refusal;
   // Newest first, so that the row limit cuts off the oldest records. If 5000 records match and
   // the limit is 100, the latest 100 are returned.
   query.append(L" ORDER BY ").append(search.timeColumn).append(L" DESC");
   query.limitRows(ReadLogRowLimit(arguments));
   if (search.logsQuery)
      ovlog_debug_tag(L"ai.tools", 7, L"%hs: executing query: %ls", search.handler, query.text());

   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_result_t *result = query.select(hdb, search.handler);
   // A failed query is reported as such, not as an empty list, which the model would take for
   // "nothing was logged". The connection goes back to the pool on this path too.
   if (result == nullptr)
   {
      DBConnectionPoolReleaseConnection(hdb);
      return LogQueryFailed();
   }
   int rows = DBGetNumRows(result);
   // Reserves the text in one step: 100 rows give 100 * 512 + 64 = 51264 bytes, the 64 being for
   // the enclosing object. The cast comes first so that the product is computed as size_t, not
   // int.
   JsonTextWriter out(static_cast<size_t>(rows) * EXPECTED_RECORD_BYTES + 64);
   // The count is the number of records in this answer, after the row limit, and not the number
   // that match in the database.
   out.beginObject().name("count").integer(rows).name(search.listKey).beginArray();
   for (int row = 0; row < rows; row++)
      writeRecord(out, result, row);
   out.endArray().endObject();
   // Freed only after the last record, because the writers use text views that point into the
   // result.
   DBFreeResult(result);
   DBConnectionPoolReleaseConnection(hdb);
   return out.take();
}

// Reads the column as a number of seconds, which is why the TimescaleDB column texts convert their
// timestamps to epoch integers.
void WriteTime(JsonTextWriter &out, const char *member, db_result_t *result, int row, int column)
{
   out.name(member).timestamp(DBGetFieldUInt32(result, row, column));
}

// The object and its name; the name only for an object that exists and
// has one.
void WriteObject(JsonTextWriter &out, const char *idMember, const char *nameMember, db_result_t *result, int row, int column)
{
   uint32_t id = DBGetFieldUInt32(result, row, column);
   // The ID is written before the lookup and whatever its outcome, so a record of a deleted object
   // can still be traced by its number.
   out.name(idMember).integer(id);
   std::shared_ptr<NetObj> object = FindObjectById(id);
   if ((object != nullptr) && (*object->getName() != 0))
      out.name(nameMember).text(object->getName());
}

// Keeps the member in each record, even when the column is null. Use WriteTextUnlessNull where the
// member should then disappear.
void WriteTextOrNull(JsonTextWriter &out, const char *member, db_result_t *result, int row, int column)
{
   out.name(member).textUTF8(DBGetFieldUTF8View(result, row, column));
}

// Only a null column drops the member; an empty text is still written as an empty string.
void WriteTextUnlessNull(JsonTextWriter &out, const char *member, db_result_t *result, int row, int column)
{
   const char *text = DBGetFieldUTF8View(result, row, column);
   if (text != nullptr)
      out.name(member).textUTF8(text);
}

void SyslogRecord(JsonTextWriter &out, db_result_t *result, int row)
{
   out.beginObject().name("id").integer(DBGetFieldInt64(result, row, 0));
   WriteTime(out, "timestamp", result, row, 1);
   WriteObject(out, "sourceObjectId", "sourceObjectName", result, row, 2);
   int32_t facility = DBGetFieldInt32(result, row, 3);
   // Number and name go out together: the name is for reading, the number is what the "facility"
   // filter takes in a following search. Severity is handled the same way.
   out.name("facility").integer(facility).name("facilityName").text(SyslogFacilityName(facility));
   int32_t severity = DBGetFieldInt32(result, row, 4);
   out.name("severity").integer(severity).name("severityName").text(SyslogSeverityName(severity));
   WriteTextOrNull(out, "hostname", result, row, 5);
   WriteTextOrNull(out, "tag", result, row, 6);
   WriteTextUnlessNull(out, "message", result, row, 7);
   out.endObject();
}

// The opening of a record of a log that keeps the time of its origin:
// the identifier, both times and the object, in its first four columns.
void BeginRecordWithOrigin(JsonTextWriter &out, const char *idMember, const char *nameMember, db_result_t *result, int row)
{
   // The object is left open on purpose. The caller goes on from column 4 and must call endObject
   // itself.
   out.beginObject().name("id").integer(DBGetFieldInt64(result, row, 0));
   WriteTime(out, "timestamp", result, row, 1);
   WriteTime(out, "originTimestamp", result, row, 2);
   WriteObject(out, idMember, nameMember, result, row, 3);
}

void WindowsEventRecord(JsonTextWriter &out, db_result_t *result, int row)
{
   BeginRecordWithOrigin(out, "nodeId", "nodeName", result, row);
   WriteTextOrNull(out, "logName", result, row, 4);
   WriteTextOrNull(out, "eventSource", result, row, 5);
   int32_t severity = DBGetFieldInt32(result, row, 6);
   out.name("severity").integer(severity).name("severityName").text(WindowsEventSeverityName(severity));
   out.name("eventCode").integer(DBGetFieldUInt32(result, row, 7));
   WriteTextUnlessNull(out, "message", result, row, 8);
   out.endObject();
}

// "oid=value" pieces between ";"; a value keeps any "=" of its own.
void WriteVarbindList(JsonTextWriter &out, db_result_t *result, int row, int column)
{
   out.beginArray();
   // Copied into a string of its own because the value returned by the call is a temporary that
   // ends with this statement.
   std::wstring text = DBGetFieldAsString(result, row, column).cstr();
   size_t begin = 0;
   // The "<=" admits an empty last piece, where taking a substring at the very end is still valid.
   // Such a piece has no "=" and writes nothing, so empty text gives an empty array.
   while (begin <= text.size())
   {
      size_t stop = text.find(L';', begin);
      std::wstring piece = text.substr(begin, (stop == std::wstring::npos) ? std::wstring::npos : stop - begin);
      // Splits at the first "=" only: "1.3.6=a=b" gives the oid "1.3.6" and the value "a=b". A
      // piece with no "=" is left out.
      size_t equals = piece.find(L'=');
      if (equals != std::wstring::npos)
         out.beginObject()
             .name("oid")
             .text(piece.substr(0, equals).c_str())
             .name("value")
             .text(piece.substr(equals + 1).c_str())
             .endObject();
      if (stop == std::wstring::npos)
         break;
      begin = stop + 1;
   }
   out.endArray();
}

void TrapRecord(JsonTextWriter &out, db_result_t *result, int row)
{
   out.beginObject().name("id").integer(DBGetFieldInt64(result, row, 0));
   WriteTime(out, "timestamp", result, row, 1);
   WriteObject(out, "objectId", "objectName", result, row, 2);
   WriteTextOrNull(out, "sourceIp", result, row, 3);
   WriteTextOrNull(out, "trapOid", result, row, 4);
   out.name("varbinds");
   WriteVarbindList(out, result, row, 5);
   out.endObject();
}

// Splits at commas and keeps empty pieces: "a,,b" gives "a", "" and "b". Empty text would give one
// empty tag, so the caller must not pass it.
void WriteTagList(JsonTextWriter &out, const std::wstring &text)
{
   out.beginArray();
   size_t begin = 0;
   // Has no end condition; it stops at the break once no comma is left. The step searches from the
   // begin that the body has just moved past the last comma.
   for (size_t stop = text.find(L',');; stop = text.find(L',', begin))
   {
      out.text(text.substr(begin, (stop == std::wstring::npos) ? std::wstring::npos : stop - begin).c_str());
      if (stop == std::wstring::npos)
         break;
      begin = stop + 1;
   }
   out.endArray();
}

void EventRecord(JsonTextWriter &out, db_result_t *result, int row)
{
   BeginRecordWithOrigin(out, "sourceObjectId", "sourceObjectName", result, row);
   uint32_t code = DBGetFieldUInt32(result, row, 4);
   out.name("eventCode").integer(code);
   // The name is that of the template as it is now. When the template no longer exists, the record
   // keeps its code and goes without a name.
   std::shared_ptr<EventTemplate> eventTemplate = FindEventTemplateByCode(code);
   if (eventTemplate != nullptr)
      out.name("eventName").text(eventTemplate->getName());
   uint32_t severity = DBGetFieldUInt32(result, row, 5);
   out.name("severity").integer(severity).name("severityName").text(StatusName(severity));
   WriteTextUnlessNull(out, "message", result, row, 6);
   String tags = DBGetFieldAsString(result, row, 7);
   // A record without tags gets no "tags" member, where WriteTagList would have produced a list
   // holding one empty string.
   if (!tags.isEmpty())
   {
      out.name("tags");
      WriteTagList(out, tags.cstr());
   }
   out.name("origin").text(EventOriginName(DBGetFieldInt32(result, row, 8)));
   out.endObject();
}

// The name is repeated so that the model can see which argument to correct. Cutting is left to
// CutUTF8 because the name may hold characters of several bytes.
std::string NamedRefusal(const char *what, const char *name)
{
   std::string reason = std::string(what) + " \"" + name + "\" not found";
   CutUTF8(&reason, MAX_REFUSAL_BYTES);
   return Refusal(reason);
}

// A template name becomes its code; 0 (no condition) for none given.
std::string ReadEventCode(json_t *arguments, uint32_t *code)
{
   json_t *member = json_object_get(arguments, "event_code");
   *code = 0;
   // A number is taken as it is, without asking for a template, so records of an event whose
   // template was deleted can still be searched.
   if (json_is_integer(member))
      *code = static_cast<uint32_t>(json_integer_value(member));
   // Serves three cases at once: a number already stored above, a missing argument, and an empty
   // string, which leaves the code at 0.
   if (!json_is_string(member) || (*json_string_value(member) == 0))
      return std::string();
   std::shared_ptr<EventTemplate> eventTemplate = FindEventTemplate(String(json_string_value(member)).cstr());
   if (eventTemplate == nullptr)
      return NamedRefusal("Event", json_string_value(member));
   *code = eventTemplate->getCode();
   return std::string();
}

// Sets -1 when no origin is given, and not 0 as ReadEventCode does, because the caller accepts 0
// as an origin code. A name without a code is refused here and not passed on as -1, which would
// drop the filter unnoticed.
std::string ReadEventOrigin(json_t *arguments, int32_t *origin)
{
   const char *name = GetJsonStringArgument(arguments, "origin", "");
   *origin = (*name != 0) ? EventOriginCode(name) : -1;
   return ((*name != 0) && (*origin < 0)) ? NamedRefusal("Event origin", name) : std::string();
}
} // namespace

// The filters are joined by AND, so a record must satisfy each one given. The text is matched as
// part of the message without regard to case, the tag as a whole. None of them can refuse, hence
// the empty string returned.
std::string F_SearchSyslog(json_t *arguments, uint32_t userId)
{
   return RunBuiltInSearch(
       SYSLOG_SEARCH, arguments, userId,
       [arguments](LogStatement &query)
       {
          AppendIntegerList(query, L" AND severity IN (", ReadIntegerList(arguments, "severity"));
          AppendIntegerList(query, L" AND facility IN (", ReadIntegerList(arguments, "facility"));
          AppendContains(query, L" AND LOWER(msg_text) LIKE LOWER(", GetJsonStringArgument(arguments, "text_pattern"));
          AppendExact(query, L" AND msg_tag=", GetJsonStringArgument(arguments, "tag"));
          return std::string();
       },
       SyslogRecord);
}

std::string F_SearchWindowsEvents(json_t *arguments, uint32_t userId)
{
   return RunBuiltInSearch(
       WINDOWS_EVENT_SEARCH, arguments, userId,
       [arguments](LogStatement &query)
       {
          AppendExact(query, L" AND log_name=", GetJsonStringArgument(arguments, "log_name"));
          AppendExact(query, L" AND event_source=", GetJsonStringArgument(arguments, "event_source"));
          AppendIntegerList(query, L" AND event_severity IN (", ReadIntegerList(arguments, "severity"));
          // A list of numbers only; names are not resolved here, unlike "event_code" in
          // F_SearchEvents, which takes one number or a template name.
          AppendIntegerList(query, L" AND event_code IN (", ReadIntegerList(arguments, "event_code"));
          AppendContains(query, L" AND LOWER(message) LIKE LOWER(", GetJsonStringArgument(arguments, "text_pattern"));
          return std::string();
       },
       WindowsEventRecord);
}

// An OID filter takes the OID itself and what lies below it, never an OID
// that merely goes on with more digits.
std::string F_SearchSNMPTraps(json_t *arguments, uint32_t userId)
{
   return RunBuiltInSearch(
       TRAP_SEARCH, arguments, userId,
       [arguments](LogStatement &query)
       {
          const char *oid = GetJsonStringArgument(arguments, "trap_oid", "");
          // For "1.3.6.1.4" this finds that OID and "1.3.6.1.4.1", but not "1.3.6.1.41", because
          // the pattern starts with the OID plus a dot. The brackets keep the OR inside this
          // condition; without them it would bypass the time range and the object condition.
          if (*oid != 0)
             query.append(L" AND (trap_oid=")
                 .bindText(oid)
                 .append(L" OR trap_oid LIKE ")
                 .bindLikePattern((std::string(oid) + ".").c_str(), true)
                 .append(L" ESCAPE '|')");
          AppendExact(query, L" AND ip_addr=", GetJsonStringArgument(arguments, "ip_address"));
          // Searches the stored list as one text, so a match may lie in an OID as well as in a
          // value.
          AppendContains(query, L" AND LOWER(trap_varlist) LIKE LOWER(", GetJsonStringArgument(arguments, "varbind_pattern"));
          return std::string();
       },
       TrapRecord);
}

std::string F_SearchEvents(json_t *arguments, uint32_t userId)
{
   return RunBuiltInSearch(
       EVENT_SEARCH, arguments, userId,
       [arguments](LogStatement &query)
       {
          // Left unset here because the two readers fill them. If the first one refuses, the
          // second is skipped, and the function returns before the origin is looked at.
          uint32_t code;
          int32_t origin;
          std::string refusal = ReadEventCode(arguments, &code);
          if (refusal.empty())
             refusal = ReadEventOrigin(arguments, &origin);
          if (!refusal.empty())
             return refusal;
          // The two "no filter" marks differ: 0 for the code, a negative number for the origin.
          if (code != 0)
             query.append(L" AND event_code=").bindInteger(code);
          AppendIntegerList(query, L" AND event_severity IN (", ReadIntegerList(arguments, "severity"));
          if (origin >= 0)
             query.append(L" AND origin=").bindInteger(origin);
          // The tags are stored as one comma-separated text and matched as such, so "net" also
          // finds a record tagged "network".
          AppendContains(query, L" AND LOWER(event_tags) LIKE LOWER(", GetJsonStringArgument(arguments, "tags"));
          AppendContains(query, L" AND LOWER(event_message) LIKE LOWER(", GetJsonStringArgument(arguments, "text_pattern"));
          return std::string();
       },
       EventRecord);
}
