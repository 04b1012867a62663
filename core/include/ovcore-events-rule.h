// One rule of the event processing policy: which events it accepts (event
// codes, severities, source objects, time frames, a filter script) and what
// it holds for the work a matching rule does (alarm, actions, timers,
// persistent storage, custom attributes, incident, downtime, AI assistant,
// calls of other chains). The rule is read in its stored and exchanged forms
// (database rows, client message, JSON, XML and JSON imports) and written
// back in them.
//
// Thread-safety: a rule is built by one thread and, once its chain holds it,
// only read: every event thread may match and process it at once. Edits
// replace whole rules. The only thing that changes while the rule is shared
// is the loop-report time of its chain calls, which is atomic.
#pragma once

#include <ovarray.h>
#include <ovsharedstring.h>
#include <ovstrlist.h>
#include <ovstrmap.h>
#include <ovuuid.h>

#include <jansson.h>

#include <atomic>
#include <cstdint>
#include <ctime>
#include <memory>
#include <vector>

class Alarm;
class ConfigEntry;
class Event;
class EventProcessingContext;
class EventRuleExecution;
class ImportContext;
class NetObj;
class OVCPMessage;
class OVSL_Program;
class ScriptVMPool;
class StringBuffer;

// Lets a rule keep its pool while the pool's type stays out of this header.
struct ScriptVMPoolDeleter
{
   void operator()(ScriptVMPool *pool) const;
};
class StringSet;
struct db_handle_t;
struct db_result_t;

// Rule flags; the names are the keys of the readable JSON form.
#define RF_STOP_PROCESSING 0x000001
#define RF_NEGATED_SOURCE 0x000002
#define RF_NEGATED_EVENTS 0x000004
#define RF_GENERATE_ALARM 0x000008
#define RF_DISABLED 0x000010
#define RF_TERMINATE_BY_REGEXP 0x000020
#define RF_SEVERITY_INFO 0x000100
#define RF_SEVERITY_WARNING 0x000200
#define RF_SEVERITY_MINOR 0x000400
#define RF_SEVERITY_MAJOR 0x000800
#define RF_SEVERITY_CRITICAL 0x001000
#define RF_CREATE_TICKET 0x002000
#define RF_ACCEPT_CORRELATED 0x004000
#define RF_NEGATED_TIME_FRAMES 0x008000
#define RF_START_DOWNTIME 0x010000
#define RF_END_DOWNTIME 0x020000
#define RF_REQUEST_AI_COMMENT 0x040000
#define RF_CREATE_INCIDENT 0x080000
#define RF_AI_ANALYZE_INCIDENT 0x100000
#define RF_AI_ASSIGN_INCIDENT 0x200000
#define RF_FORCE_LOG 0x400000
#define RF_FORCE_NO_LOG 0x800000
#define RF_ALL_SEVERITIES (RF_SEVERITY_INFO | RF_SEVERITY_WARNING | RF_SEVERITY_MINOR | RF_SEVERITY_MAJOR | RF_SEVERITY_CRITICAL)

// Configuration error bits of getErrors.
#define RULE_ERROR_MISSING_SOURCE 0x01
#define RULE_ERROR_MISSING_EVENT 0x02
#define RULE_ERROR_MISSING_ACTION 0x04
#define RULE_ERROR_MISSING_CATEGORY 0x08
#define RULE_ERROR_FILTER_SCRIPT 0x10
#define RULE_ERROR_ACTION_SCRIPT 0x20

// Alarm severities beyond the five event severities.
#define SEVERITY_FROM_EVENT 5
#define SEVERITY_TERMINATE 6
#define SEVERITY_RESOLVE 7

constexpr uint32_t SYS_ALARM_TIMEOUT_CODE = 43;
// Room for a downtime tag of 15 characters.
constexpr size_t MAX_DOWNTIME_TAG_LENGTH = 16;

// One server action a rule runs. The two durations are macro templates that
// expand to a duration; the keys are macro templates too.
struct ActionExecutionConfiguration
{
   uint32_t actionId = 0;
   SharedString timerDelay;
   SharedString snoozeTime;
   SharedString timerKey;
   SharedString blockingTimerKey;
   bool active = true;
};

// A time filter entry: a span of the local day (hour * 100 + minute, both
// ends included, no wrap past midnight) on the days its date bits accept.
struct TimeFrame
{
   // Date filter bits: 0 the last day of the month, 1 to 31 the day, 32 to
   // 38 Monday to Sunday, 39 to 50 January to December.
   static constexpr uint64_t LAST_DAY_OF_MONTH = 1;

   uint32_t timeFilter;
   uint64_t dateFilter;
   int32_t startTime;
   int32_t endTime;

   TimeFrame(uint32_t time, uint64_t date)
       : timeFilter(time), dateFilter(date), startTime(static_cast<int32_t>(time / 10000)), endTime(static_cast<int32_t>(time % 10000))
   {
   }
   bool matches(const struct tm &localTime) const;
};

struct EPRuleChainCall
{
   uint32_t targetChainId;
   // Seconds since the epoch of the last report of a loop through this call.
   std::atomic<int64_t> lastLoopReport{0};

   explicit EPRuleChainCall(uint32_t target) : targetChainId(target) {}
};

// What of a rule's filter an event can be checked against without reading
// the rule: its flags, its code when it lists just one, its source when it
// lists just one and excludes none. A chain keeps these side by side, so
// that walking a long chain for an event reads a few bytes a rule; an event
// the screen lets through still meets all of the rule's own filters.
struct EPRuleScreen
{
   // An event's facts: its severity (one of bits 0 to 4, bit 5 when out of
   // range) and bit 6 when it is correlated.
   static constexpr uint32_t CORRELATED = 0x40;
   static uint32_t factsOf(uint64_t rootId, int severity)
   {
      uint32_t severityBit = ((severity >= 0) && (severity <= 4)) ? (1u << severity) : 0x20u;
      return severityBit | ((rootId != 0) ? CORRELATED : 0);
   }

   // The facts the rule accepts: none when it is disabled, all when its
   // filter is empty (the rule then logs that it ignores it).
   uint32_t acceptedFacts;
   uint32_t code;
   // All ones when the code is screened, else 0.
   uint32_t codeMask;
   uint32_t sourceId;
   bool screensSource;

   bool rejects(uint32_t facts, uint32_t eventCode) const
   {
      return ((facts & ~acceptedFacts) != 0) || (((eventCode ^ code) & codeMask) != 0);
   }
};

// Aligned so that what matching reads fills the first two cache lines.
class alignas(64) EPRule
{
 public:
   explicit EPRule(uint32_t id);
   // The columns of the policy loader's rule query, in its order; the list
   // fields stay empty until loadFromDB.
   EPRule(db_result_t *result, int row, const wchar_t *chainName);
   EPRule(const OVCPMessage &msg, const wchar_t *chainName);
   // An entry of the older XML export; the scripts are converted unless
   // they are already in the version 5 syntax.
   EPRule(const ConfigEntry &config, ImportContext *context, bool scriptsInV5Syntax);
   // context may be null: the messages then go nowhere.
   EPRule(const json_t *json, ImportContext *context);
   ~EPRule();
   EPRule(const EPRule &) = delete;
   EPRule &operator=(const EPRule &) = delete;

   // True asks the policy to stop processing the event.
   bool processEvent(Event *event, EventProcessingContext *context) const;

   bool matchTime(const struct tm &localTime) const;
   // Taken by the chain when it takes the rule.
   EPRuleScreen screen() const;
   // May set the event's custom message.
   bool matchScript(Event *event, const std::shared_ptr<NetObj> &source) const;

   bool loadFromDB(db_handle_t *hdb);
   // The three modification columns get the saving user and time, not the
   // rule's own; the caller owns the transaction and has deleted old rows.
   bool saveToDB(db_handle_t *hdb, const uuid &userGuid, const wchar_t *userName, time_t saveTime) const;
   // The same as the rule at that position of that chain, which it may not
   // hold yet.
   bool saveToDB(db_handle_t *hdb, uint32_t chainId, uint32_t position, const uuid &userGuid, const wchar_t *userName,
                 time_t saveTime) const;
   void fillMessage(OVCPMessage *msg) const;
   // Both are the caller's.
   json_t *toJson(bool readable) const;
   json_t *createExportRecord() const;

   void validateConfig() const;
   uint32_t getErrors() const;
   // Adds the library scripts the rule's scripts import, its root cause
   // analysis and category scripts and the scripts its macro texts name.
   void getScriptDependencies(StringSet *scripts) const;

   bool isChainCalled(uint32_t chainId) const;
   bool removeChainCall(uint32_t chainId);
   bool isActionInUse(uint32_t actionId) const;
   void setModificationInfo(const uuid &userGuid, const wchar_t *userName, time_t modificationTime);
   // A modified rule that a save stores: the next version, by that user.
   void markSaved(const uuid &userGuid, const wchar_t *userName, time_t saveTime);

   // What the policy sets before it publishes the rule.
   void setId(uint32_t id) { m_id = id; }
   void setChain(uint32_t chainId, const wchar_t *chainName);
   void setFlags(uint32_t flags) { m_flags = flags; }
   void setComments(const wchar_t *comments) { m_comments = SharedString(comments); }
   void addEvent(uint32_t code);
   void addSource(uint32_t objectId) { m_sources.push_back(objectId); }
   void addSourceExclusion(uint32_t objectId) { m_sourceExclusions.push_back(objectId); }
   void addTimeFrame(uint32_t timeFilter, uint64_t dateFilter) { m_timeFrames.emplace_back(timeFilter, dateFilter); }
   void addChainCall(uint32_t chainId) { m_chainCalls.push_back(std::make_unique<EPRuleChainCall>(chainId)); }
   // Compiles it at once, as every constructor does.
   void setFilterScript(const wchar_t *source);

   uint32_t getId() const { return m_id; }
   const uuid &getGuid() const { return m_guid; }
   uint32_t getVersion() const { return m_version; }
   bool isModified() const { return m_modified; }
   const uuid &getModifiedByGuid() const { return m_modifiedByGuid; }
   const std::vector<uint32_t> &getAlarmCategories() const { return m_alarmCategories; }
   uint32_t getFlags() const { return m_flags; }
   uint32_t getChainId() const { return m_chainId; }
   const wchar_t *getChainName() const { return m_chainName.cstr(); }
   const SharedString &getComments() const { return m_comments; }
   const std::vector<uint32_t> &getEvents() const { return m_events; }
   const std::vector<uint32_t> &getSources() const { return m_sources; }
   const std::vector<ActionExecutionConfiguration> &getActions() const { return m_actions; }
   const std::vector<std::unique_ptr<EPRuleChainCall>> &getChainCalls() const { return m_chainCalls; }
   bool hasFilterProgram() const { return m_filterProgram != nullptr; }
   const SharedString &getAlarmMessage() const { return m_alarmMessage; }
   const String &getModifiedByName() const { return m_modifiedByName; }
   int64_t getModificationTime() const { return m_modificationTime; }

 private:
   static constexpr uint32_t INLINE_CODES = 4;

   // What matching reads for every event comes first: every event thread
   // runs through all rules of a chain for each event, and the rules'
   // other fields would spread that walk over several lines a rule.
   uint32_t m_flags;
   uint32_t m_codeCount = 0;
   // A short code list sorted, so that it costs no line of its own.
   uint32_t m_inlineCodes[INLINE_CODES] = {};
   // The codes sorted, for matching a longer list.
   std::vector<uint32_t> m_sortedEvents;
   std::vector<uint32_t> m_sources;
   std::vector<uint32_t> m_sourceExclusions;
   std::vector<TimeFrame> m_timeFrames;
   OVSL_Program *m_filterProgram;

   uint32_t m_id;
   uuid m_guid;
   uint32_t m_version;
   bool m_modified;
   uuid m_modifiedByGuid;
   String m_modifiedByName;
   int64_t m_modificationTime;
   uint32_t m_chainId;
   String m_chainName;
   std::vector<std::unique_ptr<EPRuleChainCall>> m_chainCalls;
   std::vector<uint32_t> m_events;
   std::vector<ActionExecutionConfiguration> m_actions;
   StringList m_timerCancellations;
   SharedString m_comments;
   SharedString m_filterScriptSource;
   // VMs of the filter program, kept between the events it runs for.
   std::unique_ptr<ScriptVMPool, ScriptVMPoolDeleter> m_filterVMs;
   SharedString m_actionScriptSource;
   OVSL_Program *m_actionProgram;
   SharedString m_alarmMessage;
   SharedString m_alarmImpact;
   int32_t m_alarmSeverity;
   SharedString m_alarmKey;
   uint32_t m_alarmTimeout;
   uint32_t m_alarmTimeoutEvent;
   std::vector<uint32_t> m_alarmCategories;
   SharedString m_rcaScriptName;
   SharedString m_alarmCategoryScript;
   uint32_t m_incidentDelay;
   SharedString m_incidentTitle;
   SharedString m_incidentDescription;
   int32_t m_incidentAIAnalysisDepth;
   SharedString m_incidentAIPrompt;
   wchar_t m_downtimeTag[MAX_DOWNTIME_TAG_LENGTH];
   StringMap m_pstorageSetActions;
   StringList m_pstorageDeleteActions;
   StringMap m_customAttributeSetActions;
   StringList m_customAttributeDeleteActions;
   SharedString m_aiAgentInstructions;

   void initDefaults(uint32_t id);
   void setDowntimeTag(const wchar_t *tag);
   void setEvents(const std::vector<uint32_t> &codes);
   void sortEvents();
   // Compiles both scripts; a failure is logged (logFailures) or left to
   // the caller, and leaves the program null.
   void compileScripts(bool logFailures);
   bool isFilterEmpty() const;
   bool matchSource(const NetObj *object, const std::vector<uint32_t> &ancestors) const;
   bool matchEvent(uint32_t code) const;
   bool matchSeverity(int severity) const;
   bool matches(Event *event, EventProcessingContext *context) const;
   bool callChains(Event *event, EventProcessingContext *context, EventRuleExecution *execution) const;
   void reportChainLoop(EPRuleChainCall *call, const wchar_t *callingChainName, const wchar_t *targetChainName) const;
   // The alarm raised or updated; 0 when none.
   uint32_t generateAlarm(Event *event, const std::shared_ptr<NetObj> &source, EventRuleExecution *execution) const;
   uint32_t findParentAlarm(Event *event, const std::shared_ptr<NetObj> &source, EventRuleExecution *execution) const;
   // True when the category script ran and filled the list.
   bool resolveAlarmCategories(Event *event, const std::shared_ptr<NetObj> &source, std::vector<uint32_t> *categories) const;
   void createIncidentFromAlarm(Event *event, uint32_t alarmId, EventRuleExecution *execution) const;
   void scheduleIncidentCreation(const Event &event, uint32_t alarmId, const String &title, const String &description) const;
   void executeActions(Event *event, uint32_t alarmId, EventRuleExecution *execution) const;
   void executeAction(const ActionExecutionConfiguration &entry, Event *event, const Alarm *alarm, EventRuleExecution *execution) const;
   void cancelTimers(Event *event, uint32_t alarmId, EventRuleExecution *execution) const;
   // False on failure, with the reason appended to errors (may be null).
   bool executeActionScript(Event *event, const std::shared_ptr<NetObj> &source, StringBuffer *errors) const;
   void updatePersistentStorage(Event *event, EventRuleExecution *execution) const;
   void updateCustomAttributes(Event *event, const std::shared_ptr<NetObj> &source, EventRuleExecution *execution) const;
   void requestDowntime(const Event &event, const std::shared_ptr<NetObj> &source, EventRuleExecution *execution) const;
   void applyLogFlag(Event *event, EventRuleExecution *execution) const;
   void readMessageActions(const OVCPMessage &msg);
   void readXmlEvents(const ConfigEntry &config, ImportContext *context);
   void readXmlActions(const ConfigEntry &config, ImportContext *context);
   void readXmlStorageActions(const ConfigEntry &config);
   void readXmlAlarmCategories(const ConfigEntry &config);
   void readJsonChainCalls(const json_t *json, ImportContext *context);
   void readJsonEvents(const json_t *json, ImportContext *context);
   void readJsonSources(const json_t *json, ImportContext *context);
   void readJsonActions(const json_t *json, ImportContext *context);
   void readJsonTexts(const json_t *json);
   void disableWithoutEvents(bool hadEntries, ImportContext *context);
   void addCommonJson(json_t *json) const;
   bool saveLists(db_handle_t *hdb, uint32_t chainId, uint32_t ruleId) const;
};
