// A threshold of a single-value item: a function over the item's values or
// its consecutive collection errors, compared with a threshold value; it
// becomes active after sampleCount matches and rearms after
// deactivationSampleCount samples that do not match, and remembers the
// last event it caused; with the texts its item's events carry.
//
// A script threshold lets its script decide the match; a value with a "%"
// is expanded with the item's macros before each check.
//
// Thread-safety: none of its own; every operation runs under the owning
// item's mutex, or on a private copy of the item that is reconciled back.
// Ownership: the item's threshold list owns it; it owns its script.
#pragma once

#include "ovcore-datacoll-value.h"

#include <ovstring.h>
#include <ovtext.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <vector>

class ConfigEntry;
class DCItem;
class NetObj;
class OVCPMessage;
struct db_handle_t;
struct db_result_t;
typedef struct json_t json_t;
class OVSL_Program;
class StringSet;
class ThreadPool;

enum class ThresholdCheckResult
{
   ACTIVATED = 0,
   DEACTIVATED = 1,
   ALREADY_ACTIVE = 2,
   ALREADY_INACTIVE = 3,
   VALUE_CHANGED = 4
};

// Threshold functions.
#define F_LAST 0
#define F_AVERAGE 1
#define F_MEAN_DEVIATION 2
#define F_DIFF 3
#define F_ERROR 4
#define F_SUM 5
#define F_SCRIPT 6
#define F_ABS_DEVIATION 7
#define F_ANOMALY 8

// Threshold operations: function value, operation, threshold value.
#define OP_LE 0
#define OP_LE_EQ 1
#define OP_EQ 2
#define OP_GT_EQ 3
#define OP_GT 4
#define OP_NE 5
#define OP_LIKE 6
#define OP_NOTLIKE 7
#define OP_ILIKE 8
#define OP_INOTLIKE 9

#define SYS_THRESHOLD_REACHED 17
#define SYS_THRESHOLD_REARMED 18

// The most samples a threshold spans: its item keeps that many values in
// memory on every target the threshold is applied to. A client or an
// import is refused a count outside 0 to this; a stored one beyond it is
// read as this.
constexpr uint32_t MAX_THRESHOLD_SAMPLE_COUNT = 10000;
constexpr bool IsThresholdSampleCountInRange(int64_t count)
{
   return (count >= 0) && (count <= MAX_THRESHOLD_SAMPLE_COUNT);
}
// What a refusal tells the client.
inline constexpr char THRESHOLD_SAMPLE_COUNT_REFUSAL[] = "Threshold sample count must be between 0 and 10000";
static_assert(MAX_THRESHOLD_SAMPLE_COUNT == 10000, "the refusal names the limit");
inline constexpr char THRESHOLD_NOT_FOUND[] = "Threshold not found";

// The exchange names of the functions and operations, by code.
extern const CodeLookupElement g_dciThresholdFunctionNames[];
extern const CodeLookupElement g_dciThresholdOperationNames[];

// The texts of an item's threshold events. Absent texts are empty; only
// the item's error walk leaves the threshold's identifier out.
struct ThresholdEventTexts
{
   const wchar_t *thresholdValue = nullptr;
   const wchar_t *currentValue = nullptr;
   const wchar_t *dciValue = nullptr;
   bool repeated = false;
   bool withThresholdId = true;
};

class Threshold
{
 public:
   Threshold();
   explicit Threshold(const DCItem *dci);
   // A shadow copy keeps the identifier and the run-time state; any other
   // copy starts inactive and without an identifier (0) until createId,
   // which its maker calls once it holds no item's lock: the id may wait
   // for the database's write turn, whose holder, saving the item's owner,
   // waits for the item.
   Threshold(const Threshold &src, bool shadowCopy);
   Threshold &operator=(const Threshold &) = delete;
   // From a row of THRESHOLD_LOAD_QUERY.
   Threshold(db_result_t *result, int row, const DCItem *dci);
   // From an import's threshold element; an old-syntax script is converted
   // unless scriptsInV5Syntax. New identifier, no run-time state.
   Threshold(ConfigEntry *entry, const DCItem *dci, bool scriptsInV5Syntax);
   // From a JSON object of an import or the web API. New identifier, no
   // run-time state.
   Threshold(json_t *json, const DCItem *dci);
   ~Threshold();

   // Inserts or updates the threshold's row; sequenceNumber is its place
   // in the item's list. False, writing nothing, for a threshold without an
   // identifier (0).
   // The row's values as saveToDB writes them.
   void bindColumns(db_statement_t *statement, uint32_t sequenceNumber) const;
   bool saveToDB(db_handle_t *hdb, uint32_t sequenceNumber) const;
   // From a row of THRESHOLD_STATE_QUERY.
   void loadRuntimeState(db_result_t *result, int row);

   // The element of 16 fields from base; the item's form expands the
   // value's macros for the item's owner.
   void fillMessage(OVCPMessage *msg, uint32_t base) const;
   void fillMessage(OVCPMessage *msg, uint32_t base, const DCItem *dci) const;
   // The client's element: definition only, never the identity or state.
   void updateFromMessage(const OVCPMessage &msg, uint32_t base);
   // Whether the client's element at base gives a sample count in range.
   static bool isSampleCountInRange(const OVCPMessage &msg, uint32_t base);
   // The members present and of a type they accept change the definition;
   // the identity and state stay.
   void updateFromJson(json_t *json);
   // The definition as exported (codes as numbers, events by name); new
   // object owned by the caller.
   json_t *createExportRecord() const;
   // Definition and state (codes by name); new object owned by the caller.
   json_t *toJson() const;

   uint32_t createId();
   void associate(const DCItem *dci);
   // Trimmed; a script that does not compile is reported and left out.
   void setScript(const wchar_t *source);

   uint32_t getId() const { return m_id; }
   void setId(uint32_t id) { m_id = id; }
   uint32_t getEventCode() const { return m_eventCode; }
   uint32_t getRearmEventCode() const { return m_rearmEventCode; }
   int getFunction() const { return m_function; }
   int getOperation() const { return m_operation; }
   uint32_t getSampleCount() const { return m_sampleCount; }
   int32_t getDeactivationSampleCount() const { return m_deactivationSampleCount; }
   // -1: the server's default; 0: no repeats.
   int32_t getRepeatInterval() const { return m_repeatInterval; }
   uint64_t getRepeatSequence() const { return m_repeatSequence; }
   uint64_t incrementRepeatSequence() { return ++m_repeatSequence; }
   bool isReached() const { return m_isReached; }
   bool isDisabled() const { return m_disabled; }
   int getCurrentSeverity() const { return m_currentSeverity; }
   time_t getLastEventTimestamp() const { return m_lastEventTimestamp; }
   const String &getLastEventMessage() const { return m_lastEventMessage; }
   const ItemValue &getValue() const { return m_value; }
   const ItemValue &getLastCheckedValue() const { return m_lastCheckedValue; }
   void setLastCheckedValue(const ItemValue &value) { m_lastCheckedValue = value; }
   bool isUsingMacros() const { return m_expandMacros; }
   bool hasScript() const { return m_script != nullptr; }
   bool wasReachedBeforeMaintenance() const { return m_wasReachedBeforeMaint; }
   void saveStateBeforeMaintenance() { m_wasReachedBeforeMaint = m_isReached; }
   void setRegenerateOnValueChange(bool regenerate) { m_regenerateOnValueChange = regenerate; }
   bool isRegenerateOnValueChange() const { return m_regenerateOnValueChange; }
   int32_t getMatchCount() const { return m_numMatches; }
   int32_t getClearMatchCount() const { return m_numClearMatches; }

   void setFunction(int function, int operation, const wchar_t *value);
   // Read with multiplier suffixes.
   void setValue(const wchar_t *value);
   // Values below 2 rearm at the first sample that does not match: kept as 1.
   void setDeactivationSampleCount(int32_t count) { m_deactivationSampleCount = (count < 2) ? 1 : count; }
   // A count beyond MAX_THRESHOLD_SAMPLE_COUNT is kept as that.
   void setSampleCounts(uint32_t sampleCount, int32_t deactivationSampleCount);
   void setEvents(uint32_t eventCode, uint32_t rearmEventCode);
   void setRepeatInterval(int32_t seconds) { m_repeatInterval = seconds; }
   void setDisabled(bool disabled) { m_disabled = disabled; }

   // A new value against the threshold. prevValues: the item's cache,
   // newest first (a missing entry counts as a placeholder). fvalue gets
   // the function value and tvalue the effective threshold value.
   ThresholdCheckResult check(const ItemValue &value, const std::vector<const ItemValue *> &prevValues, ItemValue &fvalue,
                              ItemValue &tvalue, const std::shared_ptr<NetObj> &target, const DCItem *dci);
   // Against the item's consecutive collection errors; any function but
   // "error" only reports whether it is active.
   ThresholdCheckResult checkError(uint32_t errorCount);
   void markLastEvent(int severity, const wchar_t *message);
   // As clients show it, e.g. "average(5) > 80 [rearm: 3]" or "error(3) ".
   String getTextualDefinition() const;
   void getScriptDependencies(StringSet *scripts) const;
   // Takes the run-time state a check on a copy of the item produced;
   // false, and nothing taken, when this threshold was checked after the
   // copy was made, as its state is then newer than the copy's.
   bool reconcile(const Threshold &src);
   // The definitions, not the identity or state.
   bool equals(const Threshold &other) const;

 private:
   // Every path in keeps the count within MAX_THRESHOLD_SAMPLE_COUNT, so
   // that neither the item's cache nor a check spans more.
   void setSampleCount(int64_t count);
   ThresholdCheckResult rearmUnlessHeld();
   ThresholdCheckResult conditionHolds(const ItemValue &fvalue);
   ThresholdCheckResult conditionFails(const ItemValue &fvalue);
   bool isValueChanged(const ItemValue &fvalue) const;
   bool calculateFunctionValue(const ItemValue &value, const std::vector<const ItemValue *> &prevValues, const DCItem *dci,
                               ItemValue &fvalue, int *compareType) const;
   void expandValue(const std::shared_ptr<NetObj> &target, const DCItem *dci, ItemValue &tvalue) const;
   bool matchScript(const ItemValue &value, ItemValue &fvalue, ItemValue &tvalue, const std::shared_ptr<NetObj> &target, const DCItem *dci);
   void reportScriptFailure(const wchar_t *logFormat, const wchar_t *errorText, const std::shared_ptr<NetObj> &target, const DCItem *dci);
   bool compare(const ItemValue &fvalue, const ItemValue &tvalue, int compareType) const;
   void reportScriptError(const wchar_t *errorText, const NetObj *target) const;
   bool valueEquals(const Threshold &other) const;
   // Queued for the threshold state writer, as the state must survive a
   // restart with the event.
   void saveState(bool reached) const;

   uint32_t m_id = 0;
   uint32_t m_itemId = 0;
   uint32_t m_targetId = 0;
   uint32_t m_eventCode = SYS_THRESHOLD_REACHED;
   uint32_t m_rearmEventCode = SYS_THRESHOLD_REARMED;
   ItemValue m_value;
   bool m_expandMacros = false;
   ItemValue m_lastCheckedValue;
   uint8_t m_dataType = 0;
   String m_scriptSource;
   std::unique_ptr<OVSL_Program> m_script;
   time_t m_lastScriptErrorReport = 0;
   bool m_wasReachedBeforeMaint = false;
   bool m_regenerateOnValueChange = false;
   int32_t m_numMatches = 0;
   // Counts the checks of this threshold; a copy remembers it as it was
   // when the copy was made, which tells reconcile whether the copy's
   // state is still the newest.
   uint64_t m_checkCount = 0;
   uint64_t m_copiedCheckCount = 0;
   uint8_t m_function = F_LAST;
   uint8_t m_operation = OP_EQ;
   uint8_t m_currentSeverity = 0;
   uint32_t m_sampleCount = 1;
   int32_t m_deactivationSampleCount = 1;
   bool m_isReached = false;
   bool m_disabled = false;
   int32_t m_numClearMatches = 0;
   int32_t m_repeatInterval = -1;
   time_t m_lastEventTimestamp = 0;
   String m_lastEventMessage;
   uint64_t m_repeatSequence = 0;
};

// An item's thresholds in list order; the item's identifier is the parameter.
extern const wchar_t THRESHOLD_LOAD_QUERY[];
// The run-time state of every threshold.
extern const wchar_t THRESHOLD_STATE_QUERY[];

// Whether every threshold of an item's JSON "thresholds" member (any
// other value: none) gives a sample count in range, as a new threshold
// reads it.
bool JsonThresholdSampleCountsInRange(json_t *thresholds);
// The same for one threshold's JSON object.
bool JsonThresholdSampleCountInRange(json_t *threshold);
// The same for the threshold elements of a client's item message.
bool MessageThresholdSampleCountsInRange(const OVCPMessage &msg);
// The sample count of an import's threshold element ("param1" in the
// exports of older servers).
int64_t ImportedSampleCount(const ConfigEntry &entry);

// The wildcard operations OP_LIKE to OP_INOTLIKE of text against a
// pattern of "*" and "?"; false for any other operation.
bool ComparePattern(const wchar_t *text, const wchar_t *pattern, int operation);

// Every target's thresholds take their run-time state from the database;
// false, and nothing changed, when it cannot be read.
bool ReloadThresholdStates();

// One chain of repeated activation events of an active threshold. A newer
// activation increments the threshold's repeat sequence, which ends the
// chains of older ones.
struct ThresholdRepeatContext
{
   uint32_t targetId;
   uint32_t dciId;
   uint32_t thresholdId;
   uint64_t sequence;
};

// Posts the repeat and schedules the next one while the threshold stays
// active; ends quietly when the target or item is gone.
void ThresholdRepeatTask(const ThresholdRepeatContext &context);
// Starts a chain after delaySeconds on the threshold event pool.
void ScheduleThresholdRepeat(const ThresholdRepeatContext &context, uint32_t delaySeconds);

// "THREVT": threshold events and repeats; created by the data collector,
// so while it is null no repeat is scheduled.
extern ThreadPool *g_thresholdEventThreadPool;
