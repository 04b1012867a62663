// The task that writes a data export's ZIP archive: the metric catalog, the
// object inventory, the samples of each metric in the tier it resolved to,
// the events of the exported objects when asked, and a manifest with the
// SHA-256 digest of every other entry. Every entry's end and every row of
// samples and events is checked, so that a full disk fails the task with
// the step's reason instead of leaving a short archive marked complete.
#include "data-export-inventory.h"
#include "ovcore-datacoll-history.h"
#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-target.h"
#include "ovcore-dc-services-export-pseudonyms.h"
#include "ovcore-events-templates.h"
#include "ovcore-kernel-dblock.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-binding.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-sessions-data-export.h"

#include <ovbgtask.h>
#include <ovdb.h>
#include <ovlog.h>
#include <ovtext.h>
#include <ovunicode.h>
#include <ovversion.h>
#include <ovzip.h>

#include <jansson.h>

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

// RunDataExport selects the metrics, resolves their tiers and passes one ZIP writer, one
// pseudonymizer and one record through the steps that write the entries. The order of the steps
// matters. MetricLine stores the metric id that the sample rows print later, the record's counters
// are complete before the manifest reads them, and the manifest takes digests of entries that have
// already ended. Rows are built in a CsvLine and handed to the writer as whole lines. A step that
// fails returns false, and the steps after it do not run.
#define DATAEXPORT_DEBUG_TAG L"dataexport"

namespace
{
// The longest span WriteRawRows reads in one go, which bounds the samples held in memory. The
// value is above the 32-bit signed maximum of 2147483647, so arithmetic with it has to stay in
// int64_t.
constexpr int64_t WINDOW_MS = 2678400000; // 31 days

// MetricLine must write these 21 columns in this order. CsvLine does not check a row against its
// header, so a field added in one place alone shifts every column after it.
const char *const METRICS_HEADER = "metric_id,tag,owner_id,owner_name,owner_class,related_object_id,related_object_name,related_object_class,"
                                   "name,description,unit,multiplier,data_type,origin,delta_method,transformation,polling_interval,tier,"
                                   "time_zone,time_zone_rule,facility_path\n";
// ObjectLine writes the first three columns itself and takes the rest from ReadInventoryColumns,
// whose order therefore has to match this list.
const char *const OBJECTS_HEADER = "object_id,name,class,hardware_type,hardware_subtype,vendor,model,product_code,hardware_version,"
                                   "serial_number,snmp_object_id,platform,os_name,os_version,agent_version,driver,hypervisor_type\n";
// Raw and aggregated rows share these 11 columns. WriteRawRows leaves min, max and count empty,
// and WriteTierRows leaves the five from quality onward empty.
const char *const DATA_HEADER = "metric_id,timestamp,value,min,max,count,quality,lower_bound,upper_bound,completeness,method_id\n";
const char *const EVENTS_HEADER = "event_id,timestamp,source_id,source_name,source_class,event_code,event_name,severity,origin,"
                                  "origin_timestamp,metric_id,root_event_id,tags,message,parameters\n";

// One CSV line built field by field, ended by "\n".
class CsvLine
{
 public:
   // The other field methods end up here, so the separator and the CSV escaping are applied in one
   // place.
   CsvLine &text(const std::string &value)
   {
      separate();
      AppendCsvField(m_line, value);
      return *this;
   }
   CsvLine &text(const wchar_t *value)
   {
      // A null pointer is written as an empty field, so callers can pass a database or object
      // string on without testing it. The converted buffer belongs to this method and is freed
      // once it has been copied.
      char *utf8 = UTF8StringFromWideString((value != nullptr) ? value : L"");
      text(std::string(utf8));
      MemFree(utf8);
      return *this;
   }
   CsvLine &number(uint64_t value)
   {
      char buffer[32];
      snprintf(buffer, sizeof(buffer), "%" PRIu64, value);
      return text(std::string(buffer));
   }
   CsvLine &real(double value)
   {
      // NaN becomes an empty field, so a reader of the CSV sees a gap and not a word in a numeric
      // column.
      if (std::isnan(value))
         return empty();
      // As "%.15g" writes it, without the cost of printf for every sample.
      char buffer[64];
      // to_chars writes no terminating zero, hence the string is built from the range up to
      // end.ptr. With 15 significant digits 0.30000000000000004 comes out as 0.3.
      std::to_chars_result end = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, 15);
      return text(std::string(buffer, end.ptr));
   }
   CsvLine &empty(int count = 1)
   {
      // Each skipped column goes through text() so that it still gets its separator and the later
      // fields keep their positions.
      for (int i = 0; i < count; i++)
         text(std::string());
      return *this;
   }
   // The line with its line feed, for one write.
   const std::string &finish()
   {
      // The line feed is appended to the member itself, so finish() may be called once per line.
      // The returned reference is valid as long as the CsvLine lives; callers that need the text
      // longer copy it.
      m_line += '\n';
      return m_line;
   }

 private:
   void separate()
   {
      // Fields are counted because testing m_line for emptiness would fail when the first field is
      // empty, as the object id of an anonymized ObjectLine is: the comma after it would be lost.
      if (m_fields++ > 0)
         m_line += ',';
   }
   std::string m_line;
   int m_fields = 0;
};

bool WriteText(ZipArchiveWriter *zip, const std::string &text)
{
   return zip->write(text.data(), text.size());
}

const char *DeltaMethodName(int code)
{
   // Codes outside 1 to 3, zero included, are reported as "original".
   switch (code)
   {
      case 1:
         return "simple";
      case 2:
         return "average_per_second";
      case 3:
         return "average_per_minute";
      default:
         return "original";
   }
}

const char *QualityName(uint16_t quality)
{
   // The position in the array is the stored quality code, so 3 gives "interpolated". Codes of 5
   // and above fall back to "measured" and do not read past the end.
   static const char *const names[] = {"measured", "proxy", "estimated", "interpolated", "missing"};
   return (quality < 5) ? names[quality] : "measured";
}

// Seconds, or empty for items the server does not poll on a fixed interval.
std::string PollingIntervalText(const DCItem &item)
{
   int origin = item.getOrigin();
   int schedule = item.getPollingScheduleType();
   if ((origin == DCI_ORIGIN_PUSH) || (origin == 14) || (origin == 17) || (schedule == DCI_SCHEDULE_ADVANCED))
      return std::string();
   // A custom interval below 1 is raised to 1, so a custom item set to 0 reports "1". Other items
   // take the server's default, and a default that is not positive leaves the column empty.
   int32_t interval = (schedule == DCI_SCHEDULE_CUSTOM) ? std::max(item.getPollingInterval(), 1) : DCObject::m_defaultPollingInterval;
   return (interval > 0) ? std::to_string(interval) : std::string();
}

// The labels of the facility containers above the owner, outermost first.
std::string FacilityPath(const NetObj &owner, uint32_t userId, ExportPseudonymizer *names)
{
   // The order is the order of preference: an object that has both a rack and a room among its
   // parents continues through the rack. The first parent found for a class is taken.
   static const int classes[] = {OBJECT_RACK, OBJECT_ROOM, OBJECT_POWERDOMAIN, OBJECT_COOLINGZONE, OBJECT_FACILITY};
   std::vector<std::string> labels;
   std::shared_ptr<NetObj> current;
   const NetObj *object = &owner;
   // The limit of 16 levels ends the walk even if the containers should form a loop.
   for (int depth = 0; depth < 16; depth++)
   {
      std::shared_ptr<NetObj> found;
      for (int c : classes)
      {
         std::unique_ptr<SharedObjectArray<NetObj>> parents(object->getParents(c));
         found = parents->getShared(0);
         if (found != nullptr)
            break;
      }
      // A container the user may not read ends the path, so the containers above it are left out
      // as well, even those the user could read.
      if ((found == nullptr) || !found->checkAccessRights(userId, OBJECT_ACCESS_READ))
         break;
      labels.push_back(names->getObjectLabel(*found));
      // current holds a reference to the container while the raw pointer is used in the next
      // round; found goes out of scope at the end of this one.
      current = found;
      object = current.get();
   }
   std::string path;
   // Labels were collected from the innermost container outward and are joined in reverse: R1,
   // then Hall, then Site gives "Site/Hall/R1".
   for (auto it = labels.rbegin(); it != labels.rend(); ++it)
      path += (path.empty() ? "" : "/") + *it;
   return path;
}

std::string MetricLine(ExportSelectionEntry &entry, const DataExportRequest &request, uint32_t userId, ExportPseudonymizer *names)
{
   // The cast is unchecked and relies on the selection holding nothing but DCItem objects.
   const auto &item = static_cast<const DCItem &>(*entry.dci);
   const NetObj &owner = *entry.owner;
   // The id is kept in the entry because WriteRawRows and WriteTierRows print it from there. The
   // metric catalog therefore has to be written before the samples.
   entry.metricId = names->getMetricId(item.getId(), item.getGuid(), item.getDescription().cstr());
   CsvLine line;
   line.text(entry.metricId).text(item.getSystemTag().cstr());
   // Numeric ids are left blank in an anonymized export, since they would identify the object
   // despite its pseudonym. The label beside it comes from the pseudonymizer in both modes.
   if (request.anonymize)
      line.empty();
   else
      line.number(owner.getId());
   line.text(names->getObjectLabel(owner)).text(owner.getObjectClassNameW());
   std::shared_ptr<NetObj> related = (item.getRelatedObject() != 0) ? FindObjectById(item.getRelatedObject()) : nullptr;
   // A related object that is unset, gone or unreadable for this user looks the same in the
   // output: three empty columns, which keep the row aligned with its header.
   if ((related != nullptr) && related->checkAccessRights(userId, OBJECT_ACCESS_READ))
   {
      if (request.anonymize)
         line.empty();
      else
         line.number(related->getId());
      line.text(names->getObjectLabel(*related)).text(related->getObjectClassNameW());
   }
   else
   {
      line.empty(3);
   }
   if (request.anonymize)
      line.empty(2);
   else
      line.text(item.getName().cstr()).text(item.getDescription().cstr());
   line.text(item.getUnitName().cstr()).text(std::to_string(item.getMultiplier()));
   line.text(DataExportDataTypeName(item.getTransformedDataType())).text(DataExportOriginName(item.getOrigin()));
   line.text(DeltaMethodName(item.getDeltaCalculation()));
   // Just the presence of a transformation script is exported, not its source.
   line.text(item.getTransformationScriptSource().isEmpty() ? "false" : "true");
   line.text(PollingIntervalText(item)).text(DataExportTierName(entry.tier));
   TimeZoneRule rule;
   if (owner.getTimeZoneRule(&rule))
   {
      String zone = owner.getTimeZone().cstr();
      // The stored zone can carry more text after a bar. The part before it is written, so "A|B"
      // gives "A", and the rule goes into its own column.
      ssize_t bar = zone.find(L"|");
      line.text((bar >= 0) ? zone.substring(0, bar).cstr() : zone.cstr()).text(std::string(rule.getText()));
   }
   else
   {
      line.empty(2);
   }
   line.text(FacilityPath(owner, userId, names));
   return line.finish();
}

std::string ObjectLine(const NetObj &object, const DataExportRequest &request, ExportPseudonymizer *names)
{
   CsvLine line;
   if (request.anonymize)
      line.empty();
   else
      line.number(object.getId());
   line.text(names->getObjectLabel(object)).text(object.getObjectClassNameW());
   // The flag is passed on so that ReadInventoryColumns can take the anonymization into account
   // for its own columns.
   for (const String &column : ReadInventoryColumns(object, request.anonymize))
      line.text(column.cstr());
   return line.finish();
}

bool WriteRawRows(ZipArchiveWriter *zip, const ExportSelectionEntry &entry, const DataExportRequest &request, int64_t *rows)
{
   const auto &item = static_cast<const DCItem &>(*entry.dci);
   std::vector<AttributedSample> samples;
   // Windows include both ends, so each one stops a millisecond before the next begins. A range
   // from 0 to 3000000000 is read as 0 to 2678399999 and then 2678400000 to 3000000000, with no
   // sample read twice.
   for (int64_t from = request.timeFrom; from <= request.timeTo; from += WINDOW_MS)
   {
      samples.clear();
      if (!ReadAttributedSamples(item, from, std::min(request.timeTo, from + WINDOW_MS - 1), &samples))
         return false;
      // The windows move forward in time while each one is walked from its last element. The file
      // is in ascending time as long as the reader delivers the newest sample first.
      for (auto it = samples.rbegin(); it != samples.rend(); ++it)
      {
         CsvLine line;
         line.text(entry.metricId).text(FormatISO8601TimestampMs(it->timestamp)).real(it->value).empty(3);
         const SampleAttributes &a = it->attributes;
         // A sample with default attributes gets five empty columns, which keeps the common row
         // short. An explicit quality name appears only where some attribute differs from the
         // default.
         if (a.isDefault())
            line.empty(5);
         else
         {
            line.text(QualityName(a.quality));
            // Without the flag the two bounds hold no usable numbers, so they are left empty and
            // not written as values.
            if (a.hasBounds)
               line.real(a.lowerBound).real(a.upperBound);
            else
               line.empty(2);
            line.real(a.completeness);
            if (a.methodId != 0)
               line.number(a.methodId);
            else
               line.empty();
         }
         if (!WriteText(zip, line.finish()))
            return false;
         (*rows)++;
      }
      // Leaving here, before the loop adds another window, keeps from from growing past timeTo,
      // which could overflow for an end time close to the int64_t maximum.
      if (request.timeTo - from < WINDOW_MS)
         break;
   }
   return true;
}

// One aggregated row. WriteTierRows fills the members by position from result columns 0 to 4, so
// their order here must match that of the select.
struct Bucket
{
   int64_t start;
   double average, minimum, maximum;
   int64_t count;
};

bool WriteTierRows(ZipArchiveWriter *zip, const ExportSelectionEntry &entry, const DataExportRequest &request, int64_t *rows)
{
   // The rows are collected first and written after the connection has gone back to the pool, so
   // compressing and disk writes do not keep a database connection busy.
   std::vector<Bucket> buckets;
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_statement_t *statement = PrepareTieredDataSelect(hdb, entry.owner->getId(), static_cast<DciTier>(entry.tier), DciAggregationFunction::MIN_MAX,
                                                       INT32_MAX, HistoryTimeBounds{true, true});
   // Stays false when either the prepare or the select fails. Both cases run through the same
   // cleanup and are told apart from a metric that simply has no rows, which succeeds.
   bool read = false;
   if (statement != nullptr)
   {
      DBBind(statement, 1, DB_SQLTYPE_INTEGER, entry.dci->getId());
      DBBind(statement, 2, DB_SQLTYPE_BIGINT, request.timeFrom);
      DBBind(statement, 3, DB_SQLTYPE_BIGINT, request.timeTo);
      db_unbuffered_result_t *result = DBSelectPreparedUnbuffered(statement);
      if (result != nullptr)
      {
         while (DBFetch(result))
            buckets.push_back(Bucket{DBGetFieldInt64(result, 0), DBGetFieldDouble(result, 1), DBGetFieldDouble(result, 2),
                                     DBGetFieldDouble(result, 3), DBGetFieldInt64(result, 4)});
         // The result is freed before its statement, and the statement before its connection is
         // released.
         DBFreeResult(result);
         read = true;
      }
      DBFreeStatement(statement);
   }
   DBConnectionPoolReleaseConnection(hdb);
   if (!read)
      return false;
   for (auto it = buckets.rbegin(); it != buckets.rend(); ++it)
   {
      CsvLine line;
      line.text(entry.metricId).text(FormatISO8601TimestampMs(it->start)).real(it->average).real(it->minimum).real(it->maximum);
      // Six fields are filled and five left empty, which makes up the 11 columns of DATA_HEADER.
      line.number(static_cast<uint64_t>(it->count)).empty(5);
      if (!WriteText(zip, line.finish()))
         return false;
      (*rows)++;
   }
   return true;
}

std::string HexDigest(const uint8_t *digest)
{
   // 64 hexadecimal digits and a terminator. Each snprintf writes two digits and a zero that the
   // next call overwrites; the last one, at offset 62, puts its zero in text[64].
   char text[65];
   for (int i = 0; i < 32; i++)
      snprintf(text + 2 * i, 3, "%02x", digest[i]);
   return std::string(text, 64);
}

json_t *TimeOrNull(int64_t milliseconds)
{
   // Zero stands for a time that was not given. The caller receives a new reference and passes it
   // to json_object_set_new, which takes it over.
   return (milliseconds == 0) ? json_null() : json_string(FormatISO8601TimestampMs(milliseconds).c_str());
}

bool WriteExportManifest(ZipArchiveWriter *zip, const DataExportRequest &request, const DataExportInfo &record)
{
   static const char *const files[][2] = {{"metrics", "metrics.csv"}, {"objects", "objects.csv"}, {"data", "data.csv"}, {"events", "events.csv"}};
   json_t *fileList = json_object();
   // The events entry is last in the table, so leaving it out just means stopping one step
   // earlier. Asking for its digest when it was not written would fail the manifest.
   for (int i = 0; i < (request.includeEvents ? 4 : 3); i++)
   {
      uint8_t digest[32];
      if (!zip->getEntryDigest(files[i][1], digest))
      {
         // Nothing but fileList has been created at this point, so it is the one object to
         // release.
         json_decref(fileList);
         return false;
      }
      json_t *file = json_object();
      json_object_set_new(file, "name", json_string(files[i][1]));
      json_object_set_new(file, "sha256", json_string(HexDigest(digest).c_str()));
      json_object_set_new(fileList, files[i][0], file);
   }
   char serverId[32];
   snprintf(serverId, sizeof(serverId), "%016" PRIX64, g_serverId);
   json_t *tags = json_array();
   for (const wchar_t *pattern : request.tagPatterns)
   {
      // Jansson expects UTF-8 and copies the string, so the converted buffer can be freed straight
      // away.
      char *utf8 = UTF8StringFromWideString(pattern);
      json_array_append_new(tags, json_string(utf8));
      MemFree(utf8);
   }
   // The root is named only where it had a part in the export: to select metrics when there is no
   // explicit list, or to find event sources. An explicit list without events gives null, and so
   // does an anonymized export.
   bool rootShown = (request.dciList.empty() || request.includeEvents) && !request.anonymize && (request.rootObjectId != 0);
   json_t *manifest = json_object();
   json_object_set_new(manifest, "formatVersion", json_integer(4));
   json_object_set_new(manifest, "generator", json_string("Orvane " ORVANE_VERSION_STRING_A));
   json_object_set_new(manifest, "serverId", request.anonymize ? json_null() : json_string(serverId));
   json_object_set_new(manifest, "exportTime", json_string(FormatISO8601TimestampMs(Timestamp::now().asMilliseconds()).c_str()));
   json_object_set_new(manifest, "timeFrom", TimeOrNull(request.timeFrom));
   json_object_set_new(manifest, "timeTo", TimeOrNull(request.timeTo));
   json_object_set_new(manifest, "tier", json_string(DataExportTierName(request.tier)));
   json_object_set_new(manifest, "rootObjectId", rootShown ? json_integer(request.rootObjectId) : json_null());
   json_object_set_new(manifest, "tagPatterns", tags);
   json_object_set_new(manifest, "explicitSelection", json_boolean(!request.dciList.empty()));
   json_object_set_new(manifest, "anonymized", json_boolean(request.anonymize));
   json_object_set_new(manifest, "metricCount", json_integer(record.metricCount));
   json_object_set_new(manifest, "skippedCount", json_integer(record.skippedCount));
   json_object_set_new(manifest, "sampleCount", json_integer(record.sampleCount));
   json_object_set_new(manifest, "eventsIncluded", json_boolean(request.includeEvents));
   // Null means that events were not asked for, while 0 means that they were and none was found.
   json_object_set_new(manifest, "eventCount", request.includeEvents ? json_integer(record.eventCount) : json_null());
   json_object_set_new(manifest, "files", fileList);
   char *text = json_dumps(manifest, JSON_INDENT(3) | JSON_PRESERVE_ORDER);
   // The manifest owns tags, fileList and the other values by now, so this one call releases them
   // all.
   json_decref(manifest);
   // The steps run in order and stop at the first failure. The manifest cannot list its own
   // digest, as its text has to be final before the entry is written.
   bool written = (text != nullptr) && zip->beginEntry("manifest.json") && WriteText(zip, std::string(text) + "\n") && zip->endEntry();
   free(text);
   return written;
}

void RaiseProgress(BackgroundTask *task, int progress)
{
   // Progress moves forward only. With many metrics several steps round to the same percentage,
   // and the repeated values are dropped here.
   if ((progress > task->getProgress()) && (progress <= 100))
      task->markProgress(progress);
}

std::vector<std::shared_ptr<NetObj>> EventSources(const DataExportRequest &request, uint32_t userId,
                                                  const std::vector<ExportSelectionEntry> &entries)
{
   std::vector<std::shared_ptr<NetObj>> sources;
   std::shared_ptr<NetObj> root = FindObjectById(request.rootObjectId);
   // With a root object the sources are the root and the descendants the user may read, whether or
   // not they own an exported metric.
   if (root != nullptr)
   {
      if (IsEventSource(root->getObjectClass()) && root->checkAccessRights(userId, OBJECT_ACCESS_READ))
         sources.push_back(root);
      std::unique_ptr<SharedObjectArray<NetObj>> children(root->getAllChildren(true));
      for (int i = 0; i < children->size(); i++)
         if (children->get(i)->checkAccessRights(userId, OBJECT_ACCESS_READ))
            sources.push_back(children->getShared(i));
      // Sorting by id gives the events and the inventory an order that does not depend on how the
      // object tree is walked.
      std::sort(sources.begin(), sources.end(), [](const auto &a, const auto &b) { return a->getId() < b->getId(); });
      return sources;
   }
   // Without a root the owners of the exported metrics are used. Only the previous source is
   // compared, so entries must be grouped by owner: 7, 7, 9 gives 7, 9, but 7, 9, 7 would export
   // the events of 7 twice.
   for (const ExportSelectionEntry &entry : entries)
      if (sources.empty() || (sources.back()->getId() != entry.owner->getId()))
         sources.push_back(entry.owner);
   return sources;
}

const char *SeverityName(int32_t severity)
{
   static const char *const names[] = {"normal", "warning", "minor", "major", "critical"};
   // A severity outside 0 to 4 gives an empty field, unlike an origin out of range, which
   // EventOriginName reports as "unknown".
   return ((severity >= 0) && (severity < 5)) ? names[severity] : "";
}

const char *EventOriginName(int32_t origin)
{
   static const char *const names[] = {"system", "agent", "client", "syslog", "snmp", "ovsl", "remote_server", "windows_event", "opentelemetry"};
   return ((origin >= 0) && (origin < 9)) ? names[origin] : "unknown";
}

// The "parameters" array of the stored raw data, compact, when it is not empty.
std::string EventParameters(const char *rawData)
{
   // Jansson's lookup, type test and release accept a null pointer, so absent raw data and text
   // that is not valid JSON both pass through the lines below and give an empty string.
   json_t *document = (rawData != nullptr) ? json_loads(rawData, 0, nullptr) : nullptr;
   json_t *parameters = json_object_get(document, "parameters");
   std::string text;
   if (json_is_array(parameters) && (json_array_size(parameters) > 0))
   {
      // The array is dumped on one line in its stored order, for example ["eth0",2]. The buffer
      // comes from Jansson's allocator and is released with free().
      char *dump = json_dumps(parameters, JSON_COMPACT | JSON_PRESERVE_ORDER);
      text = (dump != nullptr) ? dump : "";
      free(dump);
   }
   json_decref(document);
   return text;
}

// Serves a single run() over all sources. It borrows the writer, request and pseudonymizer, which
// must outlive it, and keeps the event names it has looked up from one source to the next.
class EventExport
{
 public:
   EventExport(ZipArchiveWriter *zip, const DataExportRequest &request, ExportPseudonymizer *names, uint32_t userId)
       : m_zip(zip), m_request(request), m_names(names), m_userId(userId)
   {
   }

   // Rows written, or -1.
   int64_t run(const std::vector<std::shared_ptr<NetObj>> &sources, BackgroundTask *task, int progressStart, int progressSpan)
   {
      if (!m_zip->beginEntry("events.csv") || !WriteText(m_zip, EVENTS_HEADER))
         return -1;
      // The query works in whole seconds. On TSDB the column is a timestamp, so it is converted to
      // epoch seconds in the select list and the bounds are converted the other way.
      bool tsdb = (g_dbSyntax == DB_SYNTAX_TSDB);
      // An anonymized export does not even read the message and raw data. Result columns 9 and 10
      // therefore exist only in the other mode, and exportSource must test the same flag before it
      // touches them.
      std::wstring query = std::wstring(L"SELECT event_id,") + (tsdb ? L"date_part('epoch',event_timestamp)::bigint" : L"event_timestamp") +
                           L",event_code,event_severity,origin,origin_timestamp,dci_id,root_event_id,event_tags" +
                           (m_request.anonymize ? L"" : L",event_message,raw_data") + L" FROM event_log WHERE event_source=? AND event_timestamp BETWEEN " +
                           (tsdb ? L"to_timestamp(?) AND to_timestamp(?)" : L"? AND ?") + L" ORDER BY event_timestamp,event_id";
      db_handle_t *hdb = DBConnectionPoolAcquireConnection();
      db_statement_t *statement = DBPrepare(hdb, query.c_str());
      if (statement == nullptr)
      {
         DBConnectionPoolReleaseConnection(hdb);
         return -1;
      }
      int64_t rows = 0;
      bool ok = true;
      for (size_t i = 0; ok && (i < sources.size()); i++)
      {
         // The statement is prepared once and executed again for each source with new parameters.
         ok = exportSource(statement, *sources[i], &rows);
         // With a start of 60, a span of 35 and four sources, the second one finished gives 60 + 2
         // * 35 / 4 = 77.
         if (ok)
            RaiseProgress(task, progressStart + static_cast<int>((i + 1) * progressSpan / sources.size()));
      }
      DBFreeStatement(statement);
      DBConnectionPoolReleaseConnection(hdb);
      return (ok && m_zip->endEntry()) ? rows : -1;
   }

 private:
   bool exportSource(db_statement_t *statement, const NetObj &source, int64_t *rows)
   {
      std::string label = m_names->getObjectLabel(source);
      // Known metric ids are kept for one source only, because each DCI is looked up on the object
      // that raised the event.
      std::map<uint32_t, std::string> metricIds;
      DBBind(statement, 1, DB_SQLTYPE_INTEGER, source.getId());
      // The request is in milliseconds and the log in seconds. The start is rounded up and the end
      // down, so 1500 to 3999 becomes 2 to 3 and no event outside the requested range gets in.
      DBBind(statement, 2, DB_SQLTYPE_BIGINT, (m_request.timeFrom + 999) / 1000);
      DBBind(statement, 3, DB_SQLTYPE_BIGINT, m_request.timeTo / 1000);
      db_unbuffered_result_t *result = DBSelectPreparedUnbuffered(statement);
      if (result == nullptr)
         return false;
      bool ok = true;
      while (ok && DBFetch(result))
      {
         CsvLine line;
         line.text(m_names->getEventIdText(DBGetFieldUInt64(result, 0))).text(FormatISO8601Timestamp(DBGetFieldInt64(result, 1)));
         if (m_request.anonymize)
            line.empty();
         else
            line.number(source.getId());
         uint32_t code = DBGetFieldUInt32(result, 2);
         line.text(label).text(source.getObjectClassNameW()).number(code).text(eventName(code));
         line.text(SeverityName(DBGetFieldInt32(result, 3))).text(EventOriginName(DBGetFieldInt32(result, 4)));
         int64_t originTime = DBGetFieldInt64(result, 5);
         line.text((originTime > 0) ? FormatISO8601Timestamp(originTime) : std::string());
         line.text(metricId(source, DBGetFieldUInt32(result, 6), &metricIds));
         uint64_t rootEvent = DBGetFieldUInt64(result, 7);
         // The root event goes through the same function as the event's own id, so that rows can
         // still be linked to each other in an anonymized export. Zero means no root event and
         // stays empty.
         line.text((rootEvent != 0) ? m_names->getEventIdText(rootEvent) : std::string());
         wchar_t tags[2048];
         line.text(DBGetField(result, 8, tags, 2048));
         // Must agree with the select list built in run(): these two columns were not queried in
         // an anonymized export.
         if (m_request.anonymize)
            line.empty(2);
         else
         {
            char *message = DBGetFieldUTF8(result, 9, nullptr, 0);
            char *rawData = DBGetFieldUTF8(result, 10, nullptr, 0);
            line.text(std::string((message != nullptr) ? message : "")).text(EventParameters(rawData));
            MemFree(message);
            MemFree(rawData);
         }
         ok = WriteText(m_zip, line.finish());
         if (ok)
            (*rows)++;
      }
      DBFreeResult(result);
      return ok;
   }

   const std::string &eventName(uint32_t code)
   {
      // The returned reference points into the map. Adding further names does not move existing
      // elements, so it stays valid while the row is built.
      auto it = m_eventNames.find(code);
      if (it != m_eventNames.end())
         return it->second;
      wchar_t name[256] = L"";
      EventNameFromCode(code, name);
      char *utf8 = UTF8StringFromWideString(name);
      std::string text(utf8);
      MemFree(utf8);
      if (text.size() > 255)
         text.resize(255);
      return m_eventNames[code] = text;
   }

   std::string metricId(const NetObj &source, uint32_t dciId, std::map<uint32_t, std::string> *cache)
   {
      // The test for a data collection target also makes the cast below valid. Events without a
      // DCI, or from another kind of object, get an empty metric id.
      if ((dciId == 0) || !source.isDataCollectionTarget())
         return std::string();
      auto it = cache->find(dciId);
      if (it != cache->end())
         return it->second;
      // The lookup is made for the exporting user. When it finds nothing the empty id is
      // remembered too, so a source with many such events does not repeat the search.
      std::shared_ptr<DCObject> dci = static_cast<const DataCollectionTarget &>(source).getDCObjectById(dciId, m_userId);
      std::string id = (dci != nullptr) ? m_names->getMetricId(dciId, dci->getGuid(), dci->getDescription().cstr()) : std::string();
      return (*cache)[dciId] = id;
   }

   ZipArchiveWriter *m_zip;
   const DataExportRequest &m_request;
   ExportPseudonymizer *m_names;
   uint32_t m_userId;
   std::map<uint32_t, std::string> m_eventNames;
};

bool WriteCatalogs(ZipArchiveWriter *zip, std::vector<ExportSelectionEntry> &entries, const std::vector<std::shared_ptr<NetObj>> &sources,
                   const DataExportRequest &request, uint32_t userId, ExportPseudonymizer *names, BackgroundTask *task)
{
   if (!zip->beginEntry("metrics.csv"))
      return task->failure(L"Cannot write metric catalog");
   WriteText(zip, METRICS_HEADER);
   for (ExportSelectionEntry &entry : entries)
      WriteText(zip, MetricLine(entry, request, userId, names));
   if (!zip->endEntry())
      return task->failure(L"Cannot write metric catalog");

   if (!zip->beginEntry("objects.csv"))
      return task->failure(L"Cannot write object inventory");
   WriteText(zip, OBJECTS_HEADER);
   // An object that owns several metrics, or is both an owner and an event source, is written
   // once, at its first place in the list. The raw pointers are backed by the shared pointers in
   // entries and sources.
   std::set<uint32_t> written;
   std::vector<const NetObj *> objects;
   for (const ExportSelectionEntry &entry : entries)
      objects.push_back(entry.owner.get());
   for (const auto &source : sources)
      objects.push_back(source.get());
   for (const NetObj *object : objects)
      if (written.insert(object->getId()).second)
         WriteText(zip, ObjectLine(*object, request, names));
   // Relies on failure() returning false, so that the reason is recorded and the caller stops in
   // one expression.
   return zip->endEntry() || task->failure(L"Cannot write object inventory");
}

bool WriteSamples(ZipArchiveWriter *zip, const std::vector<ExportSelectionEntry> &entries, const DataExportRequest &request,
                  DataExportInfo *record, BackgroundTask *task)
{
   if (!zip->beginEntry("data.csv") || !WriteText(zip, DATA_HEADER))
      return task->failure(L"Cannot write sample data");
   // The samples take progress up to 60 when events follow and up to 95 otherwise. The remainder
   // is left for the manifest, the closing of the archive and the mapping file.
   int share = request.includeEvents ? 60 : 95;
   for (size_t i = 0; i < entries.size(); i++)
   {
      const ExportSelectionEntry &entry = entries[i];
      int64_t rows = 0;
      // Tiers 2 and 3 are read as aggregated buckets, and any other value as raw samples.
      bool written = (entry.tier == 2 || entry.tier == 3) ? WriteTierRows(zip, entry, request, &rows) : WriteRawRows(zip, entry, request, &rows);
      if (!written)
         return task->failure(L"Cannot read history of DCI \"%ls\" [%u] on %ls [%u]", entry.dci->getDescription().cstr(), entry.dci->getId(),
                              entry.owner->getName(), entry.owner->getId());
      record->sampleCount += rows;
      // For ten metrics and a share of 60, the fifth one finished gives 5 * 60 / 10 = 30. With no
      // metrics the loop is not entered, so there is no division by zero and data.csv holds just
      // its header.
      RaiseProgress(task, static_cast<int>((i + 1) * share / entries.size()));
      ovlog_debug_tag(DATAEXPORT_DEBUG_TAG, 7, L"Export task %" PRIu64 L": DCI [%u] on [%u] exported (%" PRId64 L" rows, tier %hs)", task->getId(),
                      entry.dci->getId(), entry.owner->getId(), rows, DataExportTierName(entry.tier));
   }
   return zip->endEntry() || task->failure(L"Cannot write sample data");
}

bool WriteArchive(ZipArchiveWriter *zip, const DataExportRequest &request, DataExportInfo *record, BackgroundTask *task,
                  std::vector<ExportSelectionEntry> &entries, ExportPseudonymizer *names)
{
   std::vector<std::shared_ptr<NetObj>> sources;
   // The sources are found once and used twice, for the inventory and for the events, so each
   // object named in events.csv also has a row in objects.csv.
   if (request.includeEvents)
      sources = EventSources(request, record->userId, entries);
   if (!zip->open(record->fileName.cstr()))
      return task->failure(L"Cannot create export file %ls", record->fileName.cstr());
   if (!WriteCatalogs(zip, entries, sources, request, record->userId, names, task) || !WriteSamples(zip, entries, request, record, task))
      return false;
   if (request.includeEvents)
   {
      // Has to equal the share WriteSamples uses when events are included, so that the events
      // continue from 60 up to 95.
      int share = 60;
      int64_t events = EventExport(zip, request, names, record->userId).run(sources, task, share, 95 - share);
      if (events < 0)
         return task->failure(L"Cannot export events");
      // Stored before the manifest is written, which takes the count from the record.
      record->eventCount = events;
      ovlog_debug_tag(DATAEXPORT_DEBUG_TAG, 5, L"Export task %" PRIu64 L": %" PRId64 L" events of %d objects exported", task->getId(), events,
                      static_cast<int>(sources.size()));
   }
   if (!WriteExportManifest(zip, request, *record))
      return task->failure(L"Cannot write manifest");
   // The archive counts as finished only if closing succeeds, so the result is tested like that of
   // any other step.
   if (!zip->close())
      return task->failure(L"Cannot finalize export file %ls", record->fileName.cstr());
   return true;
}

// Constructing the static object registers RunDataExport during static initialization, so no
// start-up code has to call it.
struct RunnerRegistration
{
   RunnerRegistration() { SetDataExportRunner(RunDataExport); }
} s_runnerRegistration;
} // namespace

bool RunDataExport(const DataExportRequest &request, DataExportInfo *record, BackgroundTask *task)
{
   ovlog_debug_tag(DATAEXPORT_DEBUG_TAG, 4,
                   L"Export task %" PRIu64 L" started (user %u, root object %u, %d explicit DCIs, %d tag patterns, tier %d, anonymize=%ls, events=%ls)",
                   task->getId(), record->userId, request.rootObjectId, static_cast<int>(request.dciList.size()),
                   static_cast<int>(request.tagPatterns.size()), request.tier, request.anonymize ? L"true" : L"false",
                   request.includeEvents ? L"true" : L"false");
   std::vector<ExportSelectionEntry> entries;
   uint32_t rejected = 0;
   // The selection is made with the rights of the user stored in the record. DCIs it turns away
   // are counted as skipped and do not fail the export.
   SelectExportMetrics(request, record->userId, &entries, &rejected);
   record->skippedCount += static_cast<int32_t>(rejected);
   record->metricCount = static_cast<int32_t>(entries.size());
   // Must come before the archive is written: the catalog prints each entry's tier, and
   // WriteSamples uses it to choose the table to read.
   ResolveExportTiers(request, &entries);

   uint8_t key[32] = {};
   // The key is read only for an anonymized export. If that fails, the task ends before any file
   // has been created.
   if (request.anonymize && !DataExportSigningKey(key))
      return task->failure(L"Cannot read the pseudonym key");
   ExportPseudonymizer names(request.anonymize, key);
   String folder = GetDataExportDirectory();
   // The task id makes the name specific to this run. It is stored before the archive is opened,
   // so the record names the file even when a later step fails.
   record->fileName = String::format(L"%ls/export-%" PRIu64 L".zip", folder.cstr(), task->getId());
   ZipArchiveWriter zip;
   if (!WriteArchive(&zip, request, record, task, entries, &names))
      return false;
   // Written last because the pseudonymizer gathers its mapping while the entries are being
   // written. The record gets the file's name only after the write has succeeded.
   if (request.keepMapping)
   {
      String path = String::format(L"%ls/export-%" PRIu64 L"-mapping.csv", folder.cstr(), task->getId());
      if (!WriteMappingFile(path.cstr(), names.getMappingText()))
         return task->failure(L"Cannot write mapping file %ls", path.cstr());
      record->mappingFileName = path;
   }
   RaiseProgress(task, 100);
   ovlog_debug_tag(DATAEXPORT_DEBUG_TAG, 4,
                   L"Export task %" PRIu64 L" completed: %u metrics, %" PRId64 L" samples, %" PRId64 L" events, %u DCIs skipped, archive size %" PRIu64,
                   task->getId(), record->metricCount, record->sampleCount, record->eventCount, record->skippedCount, zip.getArchiveSize());
   return true;
}
