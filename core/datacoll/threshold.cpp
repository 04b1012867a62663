// A single-value item's threshold: its definition by function, operation and value or script,
// its comparison with another, error checks and rearming, and its saved state.
#include "ovcore-datacoll-threshold.h"
#include "ovcore-events-script-references.h"
#include "threshold-state-writer.h"

#include "ovcore-datacoll-item.h"
#include "ovcore-kernel-ids.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-script-env-server.h"
#include "ovcore-script-objects-vm.h"

#include <ovsl-compiler.h>
#include <ovsl-program.h>

#include <algorithm>

// Keeps a threshold's definition and moves its state between reached and not reached on error
// counts. The setters bring values, scripts and sample counts into the form the rest relies on.
// checkError and rearmUnlessHeld hand every move of the state to SaveThresholdState, while
// markLastEvent only queues its data for the writer's next pass. A shadow copy can be checked in
// place of the original, and reconcile takes its state back unless the original was checked
// meanwhile.
static constexpr size_t LAST_EVENT_MESSAGE_LENGTH = 2000;

namespace
{
// Pairs a function code with the opening of its textual form; getTextualDefinition adds the sample
// count and the closing bracket.
struct FunctionText
{
   int function;
   const wchar_t *prefix;
};
// Searched by code, so the order of entries is free, unlike in OPERATION_SYMBOLS.
const FunctionText FUNCTION_PREFIXES[] = {
    {F_LAST, L"last("},      {F_AVERAGE, L"average("}, {F_MEAN_DEVIATION, L"mean-deviation("}, {F_DIFF, L"diff("},
    {F_ERROR, L"error("},    {F_SUM, L"sum("},         {F_SCRIPT, L"script("},                 {F_ABS_DEVIATION, L"abs-deviation("},
    {F_ANOMALY, L"anomaly("},
};
// Indexed directly by the operation code, so the order must follow the OP_ values up to
// OP_INOTLIKE. OP_LE is the strict "<" and OP_LE_EQ is "<=".
const wchar_t *const OPERATION_SYMBOLS[] = {L"<", L"<=", L"==", L">=", L">", L"!=", L"LIKE", L"NOT LIKE", L"ICASE LIKE", L"ICASE NOT LIKE"};
} // namespace

// These names differ from the prefixes above, for example meanDeviation against mean-deviation.
// The entry with the null name ends the table.
const CodeLookupElement g_dciThresholdFunctionNames[] = {
    {F_LAST, L"last"},   {F_AVERAGE, L"average"}, {F_MEAN_DEVIATION, L"meanDeviation"}, {F_DIFF, L"diff"},
    {F_ERROR, L"error"}, {F_SUM, L"sum"},         {F_SCRIPT, L"script"},                {F_ABS_DEVIATION, L"absoluteDeviation"},
    {F_ANOMALY, L"anomaly"}, {0, nullptr}};

const CodeLookupElement g_dciThresholdOperationNames[] = {
    {OP_LE, L"less"},     {OP_LE_EQ, L"lessOrEqual"}, {OP_EQ, L"equal"}, {OP_GT_EQ, L"greaterOrEqual"}, {OP_GT, L"greater"},
    {OP_NE, L"notEqual"}, {OP_LIKE, L"like"},         {OP_NOTLIKE, L"notLike"}, {OP_ILIKE, L"iLike"}, {OP_INOTLIKE, L"iNotLike"},
    {0, nullptr}};

Threshold::Threshold() = default;

// Leaves the identifier unset; createId has to be called before saveToDB will accept the
// threshold.
Threshold::Threshold(const DCItem *dci)
{
   associate(dci);
}

// A shadow copy keeps the identifier and the run-time state. An ordinary copy is a new threshold
// with the same definition: its identifier is 0 and its state starts from the defaults. Either way
// the script is compiled anew, so the copies share no program.
Threshold::Threshold(const Threshold &src, bool shadowCopy)
    : m_id(shadowCopy ? src.m_id : 0), m_itemId(src.m_itemId), m_targetId(src.m_targetId),
      m_eventCode(src.m_eventCode), m_rearmEventCode(src.m_rearmEventCode), m_value(src.m_value), m_expandMacros(src.m_expandMacros),
      m_dataType(src.m_dataType), m_regenerateOnValueChange(src.m_regenerateOnValueChange), m_function(src.m_function),
      m_operation(src.m_operation), m_sampleCount(src.m_sampleCount), m_deactivationSampleCount(src.m_deactivationSampleCount),
      m_disabled(src.m_disabled), m_repeatInterval(src.m_repeatInterval)
{
   setScript(src.m_scriptSource.isEmpty() ? nullptr : src.m_scriptSource.cstr());
   if (!shadowCopy)
      return;
   m_isReached = src.m_isReached;
   m_wasReachedBeforeMaint = src.m_wasReachedBeforeMaint;
   m_currentSeverity = src.m_currentSeverity;
   m_numMatches = src.m_numMatches;
   m_numClearMatches = src.m_numClearMatches;
   m_lastEventTimestamp = src.m_lastEventTimestamp;
   // This has to come after setScript, which sets the field to 0.
   m_lastScriptErrorReport = src.m_lastScriptErrorReport;
   m_repeatSequence = src.m_repeatSequence;
   m_checkCount = src.m_checkCount;
   // Remembers the original's check count at the time of copying; reconcile compares against it.
   m_copiedCheckCount = src.m_checkCount;
   // A copy checked in the item's place must see whether the value changed.
   m_lastCheckedValue = src.m_lastCheckedValue;
}

Threshold::~Threshold() = default;

// Replaces any earlier identifier. If the result is 0, saveToDB refuses the threshold.
uint32_t Threshold::createId()
{
   m_id = CreateUniqueId(IDG_THRESHOLD);
   return m_id;
}

// Takes the identifiers and data type as they are now; a later change of the item's type is not
// seen until this is called again. The type decides how valueEquals compares.
void Threshold::associate(const DCItem *dci)
{
   m_itemId = dci->getId();
   m_targetId = dci->getOwnerId();
   m_dataType = static_cast<uint8_t>(dci->getTransformedDataType());
}

void Threshold::setFunction(int function, int operation, const wchar_t *value)
{
   m_function = static_cast<uint8_t>(function);
   m_operation = static_cast<uint8_t>(operation);
   setValue(value);
}

// A null value is taken as empty text. Any percent sign marks the value as containing macros, even
// in "90%"; such a value is compared as text and searched for script references.
void Threshold::setValue(const wchar_t *value)
{
   m_value = ItemValue((value != nullptr) ? value : L"", Timestamp(), true);
   m_expandMacros = (wcschr(m_value.getString(), L'%') != nullptr);
}

// Null, empty or blank source leaves the threshold without a program. If compilation fails, the
// trimmed source is kept while m_script stays null, so the text can still be saved and compared.
void Threshold::setScript(const wchar_t *source)
{
   m_script.reset();
   m_scriptSource = (source != nullptr) ? String(source).trimmed() : String();
   m_lastScriptErrorReport = 0;
   if (m_scriptSource.isEmpty())
      return;
   OVSL_ServerEnv env(false);
   OVSL_CompilationDiagnostic diagnostic;
   m_script.reset(OVSLCompile(m_scriptSource.cstr(), &env, &diagnostic));
   // The temporary shared pointer lasts until the end of the statement, which keeps the target
   // alive during the report.
   if (m_script == nullptr)
      reportScriptError(diagnostic.errorText.cstr(), FindObjectById(m_targetId).get());
}

// Without a target object its numeric identifier in brackets stands in for its name.
void Threshold::reportScriptError(const wchar_t *errorText, const NetObj *target) const
{
   if (target != nullptr)
      ReportScriptError(L"DCI", target, m_itemId, errorText, L"DCI::%ls::%u::%u::ThresholdScript", target->getName(), m_itemId, m_id);
   else
      ReportScriptError(L"DCI", nullptr, m_itemId, errorText, L"DCI::[%u]::%u::%u::ThresholdScript", m_targetId, m_itemId, m_id);
}

// Takes over the state of a shadow copy checked in this threshold's place. If the copy was made at
// check 7 and this threshold has since reached 8, the copy is out of date: nothing is changed and
// the result is false.
bool Threshold::reconcile(const Threshold &src)
{
   if (m_checkCount != src.m_copiedCheckCount)
      return false;
   m_numMatches = src.m_numMatches;
   m_numClearMatches = src.m_numClearMatches;
   m_deactivationSampleCount = src.m_deactivationSampleCount;
   m_isReached = src.m_isReached;
   m_wasReachedBeforeMaint = src.m_wasReachedBeforeMaint;
   m_disabled = src.m_disabled;
   m_currentSeverity = src.m_currentSeverity;
   m_lastScriptErrorReport = src.m_lastScriptErrorReport;
   m_lastCheckedValue = src.m_lastCheckedValue;
   m_repeatSequence = src.m_repeatSequence;
   // Taking the copy's count as well makes any other copy taken before those checks out of date.
   m_checkCount = src.m_checkCount;
   return true;
}

// Compares definitions only: identifiers, item and run-time state play no part.
bool Threshold::equals(const Threshold &other) const
{
   return valueEquals(other) && m_eventCode == other.m_eventCode && m_rearmEventCode == other.m_rearmEventCode &&
          m_dataType == other.m_dataType && m_function == other.m_function && m_operation == other.m_operation &&
          m_sampleCount == other.m_sampleCount && m_deactivationSampleCount == other.m_deactivationSampleCount &&
          m_repeatInterval == other.m_repeatInterval && m_regenerateOnValueChange == other.m_regenerateOnValueChange &&
          m_disabled == other.m_disabled && m_scriptSource.equals(other.m_scriptSource);
}

// Values with macros, and those of script thresholds, are compared as text. Others are compared in
// the item's data type, so "10" and "10.0" are equal for a float item but differ for a string
// item.
bool Threshold::valueEquals(const Threshold &other) const
{
   if (m_expandMacros || other.m_expandMacros || m_function == F_SCRIPT)
      return wcscmp(m_value.getString(), other.m_value.getString()) == 0;
   switch (m_dataType)
   {
   case DCI_DATA_TYPE_INT32:
      return m_value.getInt32() == other.m_value.getInt32();
   case DCI_DATA_TYPE_UINT32:
   case DCI_DATA_TYPE_COUNTER32:
      return m_value.getUInt32() == other.m_value.getUInt32();
   case DCI_DATA_TYPE_INT64:
      return m_value.getInt64() == other.m_value.getInt64();
   case DCI_DATA_TYPE_UINT64:
   case DCI_DATA_TYPE_COUNTER64:
      return m_value.getUInt64() == other.m_value.getUInt64();
   case DCI_DATA_TYPE_STRING:
      return wcscmp(m_value.getString(), other.m_value.getString()) == 0;
   case DCI_DATA_TYPE_FLOAT:
      return m_value.getDouble() == other.m_value.getDouble();
   default:
      return true;
   }
}

// The 64-bit parameter holds negative and large unsigned counts alike before the cut: -5 becomes
// 0, and 4294967295 becomes MAX_THRESHOLD_SAMPLE_COUNT.
void Threshold::setSampleCount(int64_t count)
{
   m_sampleCount = static_cast<uint32_t>(std::clamp<int64_t>(count, 0, MAX_THRESHOLD_SAMPLE_COUNT));
}

void Threshold::setSampleCounts(uint32_t sampleCount, int32_t deactivationSampleCount)
{
   setSampleCount(sampleCount);
   // Stored as given; rearmUnlessHeld treats anything below 2 as rearming at the first clear
   // sample.
   m_deactivationSampleCount = deactivationSampleCount;
}

void Threshold::setEvents(uint32_t eventCode, uint32_t rearmEventCode)
{
   m_eventCode = eventCode;
   m_rearmEventCode = rearmEventCode;
}

// Every call counts as a check, even for other functions, whose state is only reported back. That
// count lets reconcile notice that a copy is out of date.
ThresholdCheckResult Threshold::checkError(uint32_t errorCount)
{
   m_checkCount++;
   if (m_function != F_ERROR)
      return m_isReached ? ThresholdCheckResult::ALREADY_ACTIVE : ThresholdCheckResult::ALREADY_INACTIVE;
   // Disabling an active threshold does not drop it at once: it passes through the same rearm
   // count as one whose errors have stopped.
   if (m_disabled || errorCount < m_sampleCount)
      return m_isReached ? rearmUnlessHeld() : ThresholdCheckResult::ALREADY_INACTIVE;

   // A sample that meets the condition breaks the run of clear ones, so only consecutive clear
   // samples lead to rearming.
   m_numClearMatches = 0;
   if (m_isReached)
      return ThresholdCheckResult::ALREADY_ACTIVE;
   m_isReached = true;
   saveState(true);
   return ThresholdCheckResult::ACTIVATED;
}

// An active threshold whose condition no longer holds: it rearms after
// deactivationSampleCount such samples in a row.
ThresholdCheckResult Threshold::rearmUnlessHeld()
{
   // With a count of 3, the first two clear samples leave the threshold active and the third
   // rearms it. Below 2 the counter is not touched.
   if (m_deactivationSampleCount >= 2 && ++m_numClearMatches < m_deactivationSampleCount)
      return ThresholdCheckResult::ALREADY_ACTIVE;
   m_isReached = false;
   saveState(false);
   return ThresholdCheckResult::DEACTIVATED;
}

// At once, as a restart must find every move of the state.
void Threshold::saveState(bool reached) const
{
   SaveThresholdState(m_id, reached);
}

// A null message becomes empty text in memory but is queued as null, which the writer stores as
// NULL. A message of 2500 characters stays whole in memory, while only its first 2000 go to the
// row.
void Threshold::markLastEvent(int severity, const wchar_t *message)
{
   m_lastEventTimestamp = time(nullptr);
   m_currentSeverity = static_cast<uint8_t>(severity);
   m_lastEventMessage = (message != nullptr) ? message : L"";
   QueueThresholdLastEvent(m_id, severity, m_lastEventTimestamp, (message != nullptr) ? m_lastEventMessage.cstr() : nullptr,
                           std::min(m_lastEventMessage.length(), LAST_EVENT_MESSAGE_LENGTH));
}

// A last-value threshold over 1 sample with OP_GT, value 90 and 3 clear samples gives "last(1) >
// 90 [rearm: 3]". Error, script and anomaly thresholds show no comparison, and the test against
// OP_INOTLIKE keeps the index within OPERATION_SYMBOLS.
String Threshold::getTextualDefinition() const
{
   StringBuffer text;
   for (const FunctionText &f : FUNCTION_PREFIXES)
   {
      if (f.function == m_function)
         text.append(f.prefix);
   }
   text.append(m_sampleCount).append(L") ");
   if (m_function != F_ERROR && m_function != F_SCRIPT && m_function != F_ANOMALY && m_operation <= OP_INOTLIKE)
   {
      text.append(OPERATION_SYMBOLS[m_operation]);
      text.append(L" ");
      text.append(m_value.getString());
   }
   if (m_deactivationSampleCount > 1)
      text.append(L" [rearm: ").append(m_deactivationSampleCount).append(L"]");
   return String(text);
}

// Scripts can be needed from two places: macros in the value and imports of the compiled program.
void Threshold::getScriptDependencies(StringSet *scripts) const
{
   if (m_expandMacros)
      AddScriptReferences(m_value.getString(), scripts);
   AddProgramImports(m_script.get(), scripts);
}
