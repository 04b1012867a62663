// The triage view: its arguments, the down-node and alarm-group sections
// and the document that holds all four. It only reads; alarms are private
// copies, objects shared references taken from the indexes.
#include "operational.h"
#include "aikit.h"
#include "logs.h"
#include "operational-filter.h"

#include <ovcore-ai-functions.h>
#include <ovcore-events-alarms.h>
#include <ovcore-nodes-node-flags.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-indexes.h>
#include <ovcore-objects-lookup.h>
#include <ovcore-objects-status.h>
#include <ovcore-security-users.h>
#include <ovjson.h>
#include <ovunicode-string.h>

#include <strings.h>

#include <algorithm>
#include <ctime>
#include <unordered_map>
#include <vector>

namespace
{
const size_t MAX_TAG_PATTERN_CHARS = 255;
const size_t MAX_REASON_BYTES = 255;
const int MAX_PARENT_NAMES = 4;
const int MAX_GROUP_SAMPLES = 5;

// Inverse of ReadMinSeverity: severities 1 to 4 map to positions 0 to 3, so 3 gives "major". The
// clamp keeps the index inside the table for any other number.
const char *SeverityWord(int severity)
{
   static const char *const words[] = {"warning", "minor", "major", "critical"};
   return words[std::clamp(severity, 1, 4) - 1];
}

// Anything not recognised, including a missing argument and "major" itself, gives 3, so a misspelt
// value falls back to the default instead of being refused.
int ReadMinSeverity(json_t *arguments)
{
   const char *text = GetJsonStringArgument(arguments, "min_severity", "");
   if (strcasecmp(text, "critical") == 0)
      return 4;
   if (strcasecmp(text, "minor") == 0)
      return 2;
   if (strcasecmp(text, "warning") == 0)
      return 1;
   return 3;
}

// A refusal, or empty with the filter read.
std::string ReadFilter(json_t *arguments, uint32_t userId, TriageFilter *filter)
{
   // The filter may be partly filled when a refusal is returned, so the caller must drop it in
   // that case.
   filter->userId = userId;
   filter->full = strcasecmp(GetJsonStringArgument(arguments, "detail", ""), "full") == 0;
   filter->minSeverity = ReadMinSeverity(arguments);
   int32_t window = static_cast<int32_t>(GetJsonIntegerArgument(arguments, "event_window_minutes", 60));
   // Keeps the window between five minutes and one day: 3 becomes 5, and 5000 becomes 1440.
   filter->eventWindowMinutes = std::clamp(window, 5, 1440);
   filter->includeQuiet = GetJsonBooleanArgument(arguments, "include_quiet", false);
   const char *since = GetJsonStringArgument(arguments, "since", "");
   if (*since != 0)
   {
      // Zero means "no since given" to every reader of the filter, so a time that does not parse
      // to a positive value is refused instead of quietly lifting the restriction.
      filter->since = ParseLogTime(since);
      if (filter->since <= 0)
         return Refusal("invalid \"since\" timestamp");
   }
   const char *tag = GetJsonStringArgument(arguments, "dci_tag", "");
   if (*tag != 0)
   {
      // The pattern is cut after conversion to wide characters, so the limit counts characters and
      // not UTF-8 bytes. The original text is kept in tagText and echoed back uncut.
      std::wstring pattern = String(tag).cstr();
      if (pattern.size() > MAX_TAG_PATTERN_CHARS)
         pattern.resize(MAX_TAG_PATTERN_CHARS);
      filter->hasTagPattern = true;
      filter->tagPattern = String(pattern.c_str());
      filter->tagText = tag;
   }
   filter->scope = FindObjectByNameOrId(arguments, "scope", -1);
   if ((filter->scope != nullptr) && !filter->scope->checkAccessRights(userId, OBJECT_ACCESS_READ))
      return Refusal(AI_ACCESS_DENIED);
   return std::string();
}

// Critical status is enough on its own, so a node that still answers can be listed as down.
// DownReason has a fallback wording for that case.
bool IsDown(const Node &node)
{
   return (node.getStatus() == STATUS_CRITICAL) || ((node.getState() & DCSF_UNREACHABLE) != 0);
}

// Builds one line from the state bits. With DCSF_UNREACHABLE, the agent bit and the SNMP bit set,
// it reads "unreachable: agent/SNMP unreachable"; with the agent bit alone, "agent unreachable". A
// path problem is added after "; ". With none of these bits set, the status text is given instead.
std::string DownReason(const Node &node)
{
   static const struct
   {
      uint32_t bit;
      const char *name;
   } protocols[] = {{NSF_AGENT_UNREACHABLE, "agent"}, {0x20000, "SNMP"}, {0x200000, "ICMP"},
                    {0x400000, "SSH"},                {0x40000, "EtherNet/IP"}, {0x800000, "Modbus"}};
   uint32_t state = node.getState();
   std::string reason = ((state & DCSF_UNREACHABLE) != 0) ? "unreachable" : "";
   std::string failed;
   for (const auto &protocol : protocols)
      if ((state & protocol.bit) != 0)
         failed += (failed.empty() ? "" : "/") + std::string(protocol.name);
   if (!failed.empty())
      reason += (reason.empty() ? "" : ": ") + failed + " unreachable";
   if ((state & DCSF_NETWORK_PATH_PROBLEM) != 0)
      reason += (reason.empty() ? "" : "; ") + std::string("network path problem");
   if (reason.empty())
      return "status " + WideToUTF8(GetStatusAsText(node.getStatus(), false));
   // The cut is made in bytes, through the UTF-8 helper, as the text goes into a JSON string
   // afterwards.
   CutUTF8(&reason, MAX_REASON_BYTES);
   return reason;
}

// Returns null rather than an empty array when there are no parents, which lets the caller leave
// the member out. At most four names are given, and nothing in the list marks the cut.
json_t *ParentNames(const Node &node)
{
   std::unique_ptr<SharedObjectArray<NetObj>> parents(node.getParents(-1));
   if ((parents == nullptr) || (parents->size() == 0))
      return nullptr;
   json_t *names = json_array();
   for (int i = 0; (i < parents->size()) && (i < MAX_PARENT_NAMES); i++)
      json_array_append_new(names, json_string_w(parents->get(i)->getName()));
   return names;
}

// Summary detail stops after the identity, status and start of the outage. The reason, parents,
// poll state and address are worked out only in full detail, and only for nodes within the sample
// cap.
json_t *DownNodeToJson(const Node &node, time_t downSince, bool full)
{
   json_t *json = json_object();
   json_object_set_new(json, "id", json_integer(node.getId()));
   json_object_set_new(json, "name", json_string_w(node.getName()));
   const wchar_t *status = GetStatusAsText(node.getStatus(), false);
   json_object_set_new(json, "status", (status != nullptr) ? json_string_w(status) : json_null());
   if (downSince > 0)
      json_object_set_new(json, "since", json_timestamp_or_null(downSince));
   if (!full)
      return json;
   json_object_set_new(json, "status_reason", json_string(DownReason(node).c_str()));
   json_t *parents = ParentNames(node);
   if (parents != nullptr)
      json_object_set_new(json, "parents", parents);
   if (node.getPollable() != nullptr)
      node.getPollable()->pollStateToJson(json);
   InetAddress address = node.getPrimaryIpAddress();
   if (address.isValid())
   {
      char text[64];
      json_object_set_new(json, "primary_ip", json_string(address.toStringA(text)));
   }
   return json;
}

// Holds the outage start beside the node so that filter, sort and output use the same value even
// if the live node changes meanwhile. The shared reference keeps the node alive until it is
// written out.
struct DownNode
{
   std::shared_ptr<Node> node;
   time_t since;
};

// Longest outages first; nodes still reachable last.
bool DownLonger(const DownNode &a, const DownNode &b)
{
   // Zero means no outage start and must not sort as the oldest time. A node with 100 comes before
   // one with 0, never the reverse, and two zeros are equal, which keeps the strict ordering
   // std::sort requires.
   if ((a.since == 0) || (b.since == 0))
      return (a.since != 0) && (b.since == 0);
   return a.since < b.since;
}

// The index is filtered by rights, scope and quietness before the down test. All matches are
// collected and sorted before the cap is applied, so the samples are the longest outages and the
// count is complete.
int CollectDownNodes(const TriageFilter &filter, json_t *output, bool *truncated)
{
   std::unique_ptr<SharedObjectArray<NetObj>> nodes = g_idxNodeById.getObjects(
       [&filter](NetObj *object)
       {
          return object->checkAccessRights(filter.userId, OBJECT_ACCESS_READ) && IsInScope(*object, filter.scope.get()) &&
                 (filter.includeQuiet || !IsQuietObject(*object)) && IsDown(static_cast<const Node &>(*object));
       });
   std::vector<DownNode> down;
   for (const std::shared_ptr<NetObj> &object : *nodes)
   {
      std::shared_ptr<Node> node = std::static_pointer_cast<Node>(object);
      time_t since = node->getDownSince();
      // With "since" given, only outages that began at or after it remain. A node without an
      // outage start has 0 and therefore drops out too.
      if ((filter.since <= 0) || (since >= filter.since))
         down.push_back({node, since});
   }
   std::sort(down.begin(), down.end(), DownLonger);
   int cap = filter.sampleCap();
   for (int i = 0; (i < static_cast<int>(down.size())) && (i < cap); i++)
      json_array_append_new(output, DownNodeToJson(*down[i].node, down[i].since, filter.full));
   *truncated = cap < static_cast<int>(down.size());
   return static_cast<int>(down.size());
}

// The parts of an alarm that full detail prints, copied so that they outlast the alarm list they
// came from.
struct AlarmSample
{
   uint32_t id;
   int severity;
   int64_t lastChange;
   int64_t created;
   String message;
};

// All selected alarms of one source object. The count covers every one of them, while samples is
// filled only in full detail and holds five at most.
struct AlarmGroup
{
   uint32_t sourceId;
   String sourceName;
   String sourceClass;
   int count = 0;
   int worstSeverity = 0;
   int64_t newest = 0;
   std::vector<AlarmSample> samples;
};

// Critical and major count alarms, whereas groups counts the distinct sources behind them. All
// three are taken before the group cap applies.
struct AlarmTotals
{
   int critical = 0;
   int major = 0;
   int groups = 0;
   bool truncated = false;
};

// The tests on the alarm's own fields come first, so alarms they reject cost no object lookup.
// *source may be set even when the answer is false; use it only on true.
bool IsAlarmSelected(const Alarm &alarm, const TriageFilter &filter, uint64_t systemRights, std::shared_ptr<NetObj> *source)
{
   if (((alarm.getState() & 0x0E) != 0) || (alarm.getCurrentSeverity() < filter.minSeverity))
      return false;
   if ((filter.since > 0) && (alarm.getLastChangeTime() < filter.since))
      return false;
   *source = FindObjectById(alarm.getSourceObject(), -1);
   // Three separate rights questions are joined here: the source must still exist, the user must
   // hold alarm reading on it, and the alarm's category must be open to the user. The null test
   // has to stay first, as the later ones dereference the source.
   return (*source != nullptr) && (*source)->checkAccessRights(filter.userId, OBJECT_ACCESS_READ_ALARMS) &&
          alarm.checkCategoryAccess(filter.userId, systemRights) && (filter.includeQuiet || !IsQuietObject(**source)) &&
          IsInScope(**source, filter.scope.get());
}

// Groups by source identifier, so two sources with the same name stay apart. The group copies the
// name and class and needs neither the alarm nor the object afterwards.
void AddToGroup(std::unordered_map<uint32_t, AlarmGroup> &groups, const Alarm &alarm, const NetObj &source, bool full)
{
   auto [entry, created] = groups.try_emplace(source.getId());
   AlarmGroup &group = entry->second;
   if (created)
   {
      group.sourceId = source.getId();
      group.sourceName = source.getName();
      const wchar_t *className = source.getObjectClassNameW();
      group.sourceClass = (className != nullptr) ? className : L"";
      // Severity and time start from the first alarm's own values; the maxima below then only ever
      // raise them.
      group.worstSeverity = alarm.getCurrentSeverity();
      group.newest = alarm.getLastChangeTime();
   }
   group.count++;
   group.worstSeverity = std::max(group.worstSeverity, alarm.getCurrentSeverity());
   group.newest = std::max(group.newest, alarm.getLastChangeTime());
   // Samples are the first five alarms met, in the order of the alarm list, so the newest or worst
   // one need not be among them. worstSeverity and newest still cover the entire group.
   if (full && (group.samples.size() < MAX_GROUP_SAMPLES))
      group.samples.push_back({alarm.getAlarmId(), alarm.getCurrentSeverity(), alarm.getLastChangeTime(), alarm.getCreationTime(),
                               String(alarm.getMessage().cstr())});
}

// Worst severity first, then the larger group, then the more recent change. One critical alarm
// therefore comes before ten major ones.
bool GroupFirst(const AlarmGroup *a, const AlarmGroup *b)
{
   if (a->worstSeverity != b->worstSeverity)
      return a->worstSeverity > b->worstSeverity;
   if (a->count != b->count)
      return a->count > b->count;
   return a->newest > b->newest;
}

// In full detail total_in_group repeats alarm_count beside the sample list, which shows how much
// was left out: 9 against 5 entries means 4 more alarms.
json_t *GroupToJson(const AlarmGroup &group, bool full)
{
   json_t *source = json_object();
   json_object_set_new(source, "id", json_integer(group.sourceId));
   json_object_set_new(source, "name", json_string_w(group.sourceName));
   json_object_set_new(source, "class", json_string_w(group.sourceClass));
   json_t *json = json_object();
   json_object_set_new(json, "source", source);
   json_object_set_new(json, "alarm_count", json_integer(group.count));
   json_object_set_new(json, "worst_severity", json_string_w(StatusName(group.worstSeverity)));
   json_object_set_new(json, "newest", json_timestamp_or_null(group.newest));
   if (!full)
      return json;
   json_t *alarms = json_array();
   for (const AlarmSample &sample : group.samples)
   {
      json_t *entry = json_object();
      json_object_set_new(entry, "id", json_integer(sample.id));
      json_object_set_new(entry, "severity", json_string_w(StatusName(sample.severity)));
      json_object_set_new(entry, "message", json_string_w(sample.message));
      json_object_set_new(entry, "creation_time", json_timestamp_or_null(sample.created));
      json_object_set_new(entry, "last_change_time", json_timestamp_or_null(sample.lastChange));
      json_array_append_new(alarms, entry);
   }
   json_object_set_new(json, "alarms", alarms);
   json_object_set_new(json, "total_in_group", json_integer(group.count));
   return json;
}

// Three steps: select and count the alarms, order the groups, then write out those within the cap.
// Rights are fetched once and reused for every alarm.
AlarmTotals CollectAlarmGroups(const TriageFilter &filter, json_t *output)
{
   uint64_t systemRights = GetEffectiveSystemRights(filter.userId);
   AlarmTotals totals;
   std::unordered_map<uint32_t, AlarmGroup> groups;
   {
      // The inner block ends the life of the alarm copies before sorting and output begin, which
      // works because the groups keep their own copies of all they print.
      std::vector<std::unique_ptr<Alarm>> alarms = GetAlarms(0, false);
      for (const std::unique_ptr<Alarm> &alarm : alarms)
      {
         std::shared_ptr<NetObj> source;
         if (!IsAlarmSelected(*alarm, filter, systemRights, &source))
            continue;
         // Only alarms past the filter are counted, so with min_severity "critical" the major
         // total is 0 whatever is active. Minor and warning alarms show up in the groups alone.
         if (alarm->getCurrentSeverity() == 4)
            totals.critical++;
         else if (alarm->getCurrentSeverity() == 3)
            totals.major++;
         AddToGroup(groups, *alarm, *source, filter.full);
      }
   }
   // Pointers to the map's values avoid copying the groups for the sort. They stay valid because
   // nothing is added to or removed from the map from here on.
   std::vector<const AlarmGroup *> ordered;
   for (const auto &entry : groups)
      ordered.push_back(&entry.second);
   std::sort(ordered.begin(), ordered.end(), GroupFirst);
   int cap = filter.groupCap();
   for (int i = 0; (i < static_cast<int>(ordered.size())) && (i < cap); i++)
      json_array_append_new(output, GroupToJson(*ordered[i], filter.full));
   totals.groups = static_cast<int>(ordered.size());
   totals.truncated = cap < totals.groups;
   return totals;
}

// A null scope is described as the entire infrastructure, the same meaning IsInScope gives it.
json_t *ScopeToJson(const NetObj *scope)
{
   json_t *json = json_object();
   if (scope == nullptr)
   {
      json_object_set_new(json, "type", json_string("infrastructure"));
      return json;
   }
   json_object_set_new(json, "type", json_string("object"));
   json_object_set_new(json, "id", json_integer(scope->getId()));
   json_object_set_new(json, "name", json_string_w(scope->getName()));
   const wchar_t *className = scope->getObjectClassNameW();
   json_object_set_new(json, "class", (className != nullptr) ? json_string_w(className) : json_null());
   return json;
}

// Echoes the values in force after defaults and clamping, so the model sees what was really
// applied. The event window is shown only when "since" is absent, since CollectRecentEvents
// ignores it otherwise.
json_t *FiltersToJson(const TriageFilter &filter)
{
   json_t *json = json_object();
   json_object_set_new(json, "detail", json_string(filter.full ? "full" : "summary"));
   json_object_set_new(json, "min_severity", json_string(SeverityWord(filter.minSeverity)));
   if (filter.since > 0)
      json_object_set_new(json, "since", json_timestamp_or_null(filter.since));
   else
      json_object_set_new(json, "event_window_minutes", json_integer(filter.eventWindowMinutes));
   if (filter.hasTagPattern)
      json_object_set_new(json, "dci_tag", json_string(filter.tagText.c_str()));
   json_object_set_new(json, "include_quiet", json_boolean(filter.includeQuiet));
   return json;
}

// A count the section could not take is no count.
json_t *CountToJson(int count)
{
   return (count >= 0) ? json_integer(count) : json_null();
}
} // namespace

// Used for nodes, alarm sources and metric owners alike, so a change here shifts all three
// sections. Each caller skips the test when include_quiet is set.
bool IsQuietObject(const NetObj &object)
{
   int status = object.getStatus();
   return (object.getMaintenanceEventId() != 0) || (status == STATUS_UNMANAGED) || (status == STATUS_DISABLED);
}

bool IsInScope(const NetObj &object, const NetObj *scope)
{
   return (scope == nullptr) || (object.getId() == scope->getId()) || object.isParent(scope->getId());
}

// Runs the four sections one after another on the same filter and joins them into one document. A
// refusal is returned before any JSON is allocated, so that path has nothing to release.
std::string F_OperationalStatus(json_t *arguments, uint32_t userId)
{
   TriageFilter filter;
   std::string refusal = ReadFilter(arguments, userId, &filter);
   if (!refusal.empty())
      return refusal;

   // The sections append to these arrays. Each array is later handed over to the document, which
   // then owns it, so none may be released separately unless it is replaced first.
   json_t *downNodes = json_array();
   json_t *alarmGroups = json_array();
   json_t *events = json_array();
   json_t *anomalies = json_array();
   bool downTruncated = false, eventsTruncated = false, anomaliesTruncated = false;
   int downCount = CollectDownNodes(filter, downNodes, &downTruncated);
   AlarmTotals alarms = CollectAlarmGroups(filter, alarmGroups);
   int eventCount = CollectRecentEvents(filter, events, &eventsTruncated);
   int anomalyCount = CollectAnomalies(filter, anomalies, &anomaliesTruncated);
   // A failed query turns "recent_events" from an array into an object with an "error" member, and
   // the headline count becomes null. The empty array is released here because it never reaches
   // the document.
   if (eventCount < 0)
   {
      json_decref(events);
      events = json_pack("{s:s}", "error", "database query failed");
   }

   json_t *document = json_object();
   json_object_set_new(document, "generated_at", json_timestamp_or_null(time(nullptr)));
   json_object_set_new(document, "scope", ScopeToJson(filter.scope.get()));
   json_object_set_new(document, "filters", FiltersToJson(filter));
   // The headline carries the sections' counts, not the lengths of the lists. Twelve down nodes in
   // summary detail give 12 here, five entries in the list and true under "truncated".
   json_t *headline = json_object();
   json_object_set_new(headline, "down_nodes", json_integer(downCount));
   json_object_set_new(headline, "critical_alarms", json_integer(alarms.critical));
   json_object_set_new(headline, "major_alarms", json_integer(alarms.major));
   json_object_set_new(headline, "recent_critical_events", CountToJson(eventCount));
   json_object_set_new(headline, "affected_sources", json_integer(alarms.groups));
   json_object_set_new(headline, "dci_anomalies", json_integer(anomalyCount));
   json_object_set_new(document, "headline", headline);
   json_object_set_new(document, "down_nodes", downNodes);
   json_object_set_new(document, "alarm_groups", alarmGroups);
   json_object_set_new(document, "recent_events", events);
   json_object_set_new(document, "dci_anomalies", anomalies);
   json_t *truncated = json_object();
   json_object_set_new(truncated, "down_nodes", json_boolean(downTruncated));
   json_object_set_new(truncated, "alarm_groups", json_boolean(alarms.truncated));
   json_object_set_new(truncated, "recent_events", json_boolean(eventsTruncated));
   json_object_set_new(truncated, "dci_anomalies", json_boolean(anomaliesTruncated));
   json_object_set_new(document, "truncated", truncated);
   return JsonResult(document);
}
