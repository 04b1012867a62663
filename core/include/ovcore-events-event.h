// One occurrence of an event template for one source object: code, name,
// severity, flags, ID and timestamps from posting, named parameters, tags and
// the expanded message. Its JSON form is what the event log stores, and
// createFromJson reads every JSON form the server has written.
//
// Thread-safety: none; an event belongs to one owner at a time (the
// builder, a queue, the processor, the log writer), which frees it.
#pragma once

#include "ovcore-events-parameters.h"
#include "ovcore-events-templates.h"

#include <ovstrlist.h>

#include <jansson.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

class Alarm;
class EPRule;
class NetObj;
class OVCPMessage;

// One piece of work a matched rule did for the event.
struct EventRuleEffect
{
   const char *type;
   uint32_t id;
   bool scheduled;
   bool failed;
   String info;
};

// A rule that matched the event, with what it did.
class EventRuleExecution
{
 public:
   EventRuleExecution(const EPRule &rule);

   void addEffect(const char *type, const wchar_t *info) { m_effects.push_back(EventRuleEffect{type, 0, false, false, String(info)}); }
   void addEffect(const char *type, uint32_t id, bool scheduled, bool failed, const wchar_t *info)
   {
      m_effects.push_back(EventRuleEffect{type, id, scheduled, failed, String(info)});
   }

   uint32_t getRuleNumber() const { return m_ruleNumber; }
   uint32_t getChainId() const { return m_chainId; }
   const uuid &getRuleGuid() const { return m_ruleGuid; }
   const std::vector<EventRuleEffect> &getEffects() const { return m_effects; }
   json_t *toJson() const;

 private:
   uint32_t m_ruleNumber;
   uint32_t m_chainId;
   uuid m_ruleGuid;
   SharedString m_comments;
   std::vector<EventRuleEffect> m_effects;
};

// Where an event came from.
enum class EventOrigin : int32_t
{
   SYSTEM = 0,
   AGENT = 1,
   CLIENT = 2,
   SYSLOG = 3,
   SNMP = 4,
   OVSL = 5,
   REMOTE_SERVER = 6,
   WINDOWS_EVENT = 7,
   OPENTELEMETRY = 8
};

// An event's place on the global event queue (ovcore-events-queue.h),
// first in the event, on the line the dispatcher reads anyway. A copy is
// on no queue.
struct EventQueueLink
{
   std::atomic<EventQueueLink *> next{nullptr};
   bool isStopMarker = false;

   EventQueueLink() = default;
   EventQueueLink(const EventQueueLink &) {}
   EventQueueLink &operator=(const EventQueueLink &) = delete;
};

class Event : private EventQueueLink
{
   friend class EventQueue;

 public:
   Event();
   // Copies everything but the callback.
   Event(const Event &src);
   Event &operator=(const Event &) = delete;
   // Events are freed on other threads than the ones that made them; they
   // come from a pool that spares those threads the allocator's locks.
   static void *operator new(size_t size);
   static void operator delete(void *memory, size_t size);

   // Null when the object matches none of the forms.
   static Event *createFromJson(json_t *json);

   uint64_t getId() const { return m_id; }
   uint64_t getRootId() const { return m_rootId; }
   uint32_t getCode() const { return m_code; }
   const wchar_t *getName() const { return m_name; }
   int32_t getSeverity() const { return m_severity; }
   uint32_t getFlags() const { return m_flags; }
   EventOrigin getOrigin() const { return m_origin; }
   uint32_t getSourceId() const { return m_sourceId; }
   int32_t getZoneUIN() const { return m_zoneUIN; }
   uint32_t getDciId() const { return m_dciId; }
   int64_t getTimestamp() const { return m_timestamp; }
   int64_t getOriginTimestamp() const { return m_originTimestamp; }
   // Null until the message is expanded.
   const SharedString &getMessage() const { return m_message; }
   const std::set<std::wstring> &getTags() const { return m_tags; }
   const EventParameters &getParameters() const { return m_parameters; }
   // Null until an alarm is touched.
   const SharedString &getLastAlarmKey() const { return m_lastAlarmKey; }
   const SharedString &getLastAlarmMessage() const { return m_lastAlarmMessage; }
   uint32_t getLastAlarmId() const { return m_lastAlarmId; }
   // Null unless a filter script or a script set it.
   const SharedString &getCustomMessage() const { return m_customMessage; }
   void setCustomMessage(const wchar_t *message) { m_customMessage = SharedString(message); }
   void setMessage(const wchar_t *message) { m_message = SharedString(message); }
   void setSeverity(int32_t severity) { m_severity = severity; }
   // A new record of the matched rule that the event keeps, or null when the
   // event collects no processing metadata.
   EventRuleExecution *recordRuleExecution(const EPRule &rule);
   const std::vector<std::unique_ptr<EventRuleExecution>> &getRuleExecutions() const { return m_ruleExecutions; }

   // The zone is taken from the object when it is a subnet, node,
   // interface or cluster, else 0.
   void setSource(uint32_t objectId);
   // The same with the object already found (null when there is none).
   void setSource(uint32_t objectId, const NetObj *object);
   // Name, code, severity, flags, message template and tags from the
   // template; the given ID and the current time.
   void initFromTemplate(const EventTemplate &t, uint64_t id);
   // The same with the template's message as a text of the caller's.
   void initFromTemplate(const EventTemplate &t, const SharedString &message, uint64_t id);
   void setOrigin(EventOrigin origin) { m_origin = origin; }
   void setOriginTimestamp(int64_t timestamp) { m_originTimestamp = timestamp; }
   void setDciId(uint32_t dciId) { m_dciId = dciId; }
   void setFlag(uint32_t flag) { m_flags |= flag; }
   void clearFlag(uint32_t flag) { m_flags &= ~flag; }
   void setRootId(uint64_t rootId) { m_rootId = rootId; }
   void addTag(const wchar_t *tag);
   void removeTag(const wchar_t *tag) { m_tags.erase(tag); }
   bool hasTag(const wchar_t *tag) const { return m_tags.count(tag) != 0; }
   // Each tag of the comma-separated list.
   void addTags(const wchar_t *tags);
   void setCallback(std::function<void(Event *)> callback) { m_callback = std::move(callback); }
   const std::function<void(Event *)> &getCallback() const { return m_callback; }
   void runCallback()
   {
      if (m_callback)
         m_callback(this);
   }
   // Milliseconds since 1970 when the dispatcher handed the event to a
   // parallel processing worker.
   int64_t getQueueTime() const { return m_queueTime; }
   void setQueueTime(int64_t queueTime) { m_queueTime = queueTime; }
   void setLastAlarm(const wchar_t *key, const wchar_t *message, uint32_t alarmId);

   void addParameter(const wchar_t *name, const wchar_t *value);
   // Replaces the value of the parameter of that name (letter case ignored)
   // or appends the pair; nothing for a null or empty name.
   void setNamedParameter(const wchar_t *name, const wchar_t *value);
   // Replaces the value at index (and the name when not null), padding with
   // empty pairs up to it; nothing for a negative index.
   void setParameter(int index, const wchar_t *name, const wchar_t *value);

   // The tags joined by commas.
   String getTagsAsList() const;
   String expandText(const wchar_t *text, const Alarm *alarm) const;
   // With the source object (null when it is gone) the caller has found;
   // without runScriptMacros the %[...] macros expand to nothing.
   String expandText(const wchar_t *text, const std::shared_ptr<NetObj> &source, const Alarm *alarm, bool runScriptMacros = true) const;
   // The message from the template's message; nothing without one.
   void expandMessageText();
   // The same with the source object the caller has already found.
   void expandMessageText(const std::shared_ptr<NetObj> &source);

   void prepareMessage(OVCPMessage *msg) const;
   json_t *toJson() const;
   // json_dumps(toJson(), JSON_COMPACT) to the byte, made without the
   // document: what the event log stores as raw data.
   std::string toJsonText() const;

 private:
   uint64_t m_id;
   uint64_t m_rootId;
   uint32_t m_code;
   int32_t m_severity;
   uint32_t m_flags;
   EventOrigin m_origin;
   uint32_t m_sourceId;
   int32_t m_zoneUIN;
   uint32_t m_dciId;
   // Fills the hole before the timestamps, so that a short name ends on
   // the event's sixth line: the posting thread writes every line up to it.
   uint32_t m_lastAlarmId;
   // What the dispatcher reads and writes lies on the event's first two
   // cache lines, which the processing threads fetch ahead.
   int64_t m_timestamp;
   int64_t m_originTimestamp;
   int64_t m_queueTime;
   SharedString m_message;
   SharedString m_messageTemplate;
   std::set<std::wstring> m_tags;
   EventParameters m_parameters;
   SharedString m_lastAlarmKey;
   SharedString m_lastAlarmMessage;
   std::function<void(Event *)> m_callback;
   bool m_collectProcessingMetadata;
   SharedString m_customMessage;
   std::vector<std::unique_ptr<EventRuleExecution>> m_ruleExecutions;
   wchar_t m_name[MAX_EVENT_NAME];

   void readTags(json_t *tags);
   void readParameters(json_t *parameters);
   void appendTagsAsJson(std::string &out) const;
   void appendParametersAsJson(std::string &out) const;
   json_t *ruleExecutionsToJson() const;
};

// The event with that ID as the event log stores it; null when it is not
// there or cannot be read.
Event *LoadEventFromDatabase(uint64_t eventId);
