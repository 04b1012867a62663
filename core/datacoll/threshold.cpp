#include "ovcore-datacoll-threshold.h"

#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-writer.h"
#include "ovcore-ids.h"
#include "../kernel/pooled-connection.h"

#include <ovlog.h>

#include <cstdio>

static const wchar_t DEBUG_TAG_THRESHOLDS[] = L"dc.thresholds";
static constexpr size_t LAST_EVENT_MESSAGE_LENGTH = 2000;

namespace
{
struct FunctionText
{
   int function;
   const wchar_t *prefix;
};
const FunctionText FUNCTION_PREFIXES[] = {
    {F_LAST, L"last("},      {F_AVERAGE, L"average("}, {F_MEAN_DEVIATION, L"mean-deviation("}, {F_DIFF, L"diff("},
    {F_ERROR, L"error("},    {F_SUM, L"sum("},         {F_SCRIPT, L"script("},                 {F_ABS_DEVIATION, L"abs-deviation("},
    {F_ANOMALY, L"anomaly("},
};
const wchar_t *const OPERATION_SYMBOLS[] = {L"<", L"<=", L"==", L">=", L">", L"!=", L"LIKE", L"NOT LIKE", L"ICASE LIKE", L"ICASE NOT LIKE"};
} // namespace

Threshold::Threshold() = default;

Threshold::Threshold(const DCItem *dci) : m_itemId(dci->getId()), m_targetId(dci->getOwnerId()) {}

Threshold::Threshold(const Threshold &src, bool shadowCopy)
    : m_id(shadowCopy ? src.m_id : CreateUniqueId(IDG_THRESHOLD)), m_itemId(src.m_itemId), m_targetId(src.m_targetId),
      m_eventCode(src.m_eventCode), m_rearmEventCode(src.m_rearmEventCode), m_value(src.m_value), m_function(src.m_function),
      m_operation(src.m_operation), m_sampleCount(src.m_sampleCount), m_deactivationSampleCount(src.m_deactivationSampleCount),
      m_disabled(src.m_disabled), m_repeatInterval(src.m_repeatInterval)
{
   if (!shadowCopy)
      return;
   m_isReached = src.m_isReached;
   m_currentSeverity = src.m_currentSeverity;
   m_numClearMatches = src.m_numClearMatches;
   m_lastEventTimestamp = src.m_lastEventTimestamp;
   m_repeatSequence = src.m_repeatSequence;
}

void Threshold::setFunction(int function, int operation, const wchar_t *value)
{
   m_function = static_cast<uint8_t>(function);
   m_operation = static_cast<uint8_t>(operation);
   m_value = (value != nullptr) ? value : L"";
}

void Threshold::setSampleCounts(uint32_t sampleCount, int32_t deactivationSampleCount)
{
   m_sampleCount = sampleCount;
   m_deactivationSampleCount = deactivationSampleCount;
}

void Threshold::setEvents(uint32_t eventCode, uint32_t rearmEventCode)
{
   m_eventCode = eventCode;
   m_rearmEventCode = rearmEventCode;
}

ThresholdCheckResult Threshold::checkError(uint32_t errorCount)
{
   if (m_function != F_ERROR)
      return m_isReached ? ThresholdCheckResult::ALREADY_ACTIVE : ThresholdCheckResult::ALREADY_INACTIVE;
   if (m_disabled || errorCount < m_sampleCount)
      return m_isReached ? rearmUnlessHeld() : ThresholdCheckResult::ALREADY_INACTIVE;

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
   if (m_deactivationSampleCount >= 2 && ++m_numClearMatches < m_deactivationSampleCount)
      return ThresholdCheckResult::ALREADY_ACTIVE;
   m_isReached = false;
   saveState(false);
   return ThresholdCheckResult::DEACTIVATED;
}

void Threshold::saveState(bool reached) const
{
   wchar_t query[256];
   swprintf(query, 256, L"UPDATE thresholds SET current_state=%d WHERE threshold_id=%u", reached ? 1 : 0, m_id);
   PooledConnection hdb;
   if (hdb.get() == nullptr || !DBQuery(hdb.get(), query))
      ovlog_write_tag(OVLOG_WARNING, DEBUG_TAG_THRESHOLDS, L"Cannot save state of threshold [%u] (event will be generated anyway)", m_id);
}

void Threshold::markLastEvent(int severity, const wchar_t *message)
{
   m_lastEventTimestamp = time(nullptr);
   m_currentSeverity = static_cast<uint8_t>(severity);
   m_lastEventMessage = (message != nullptr) ? message : L"";

   String stored = m_lastEventMessage.left(LAST_EVENT_MESSAGE_LENGTH);
   String severityText = String::format(L"%d", severity);
   String timestampText = String::format(L"%lld", static_cast<long long>(m_lastEventTimestamp));
   String idText = String::format(L"%u", m_id);
   const int types[] = {DB_SQLTYPE_INTEGER, DB_SQLTYPE_BIGINT, DB_SQLTYPE_TEXT, DB_SQLTYPE_INTEGER};
   const wchar_t *values[] = {severityText.cstr(), timestampText.cstr(), (message != nullptr) ? stored.cstr() : nullptr, idText.cstr()};
   QueueSQLRequest(L"UPDATE thresholds SET current_severity=?,last_event_timestamp=?,last_event_message=? WHERE threshold_id=?", 4, types,
                   values);
}

String Threshold::getTextualDefinition() const
{
   StringBuffer text;
   for (const FunctionText &f : FUNCTION_PREFIXES)
   {
      if (f.function == m_function)
         text.append(f.prefix);
   }
   text.append(String::format(L"%u) ", m_sampleCount));
   if (m_function != F_ERROR && m_function != F_SCRIPT && m_function != F_ANOMALY && m_operation <= OP_INOTLIKE)
   {
      text.append(OPERATION_SYMBOLS[m_operation]);
      text.append(L" ");
      text.append(m_value);
   }
   if (m_deactivationSampleCount > 1)
      text.append(String::format(L" [rearm: %d]", m_deactivationSampleCount));
   return String(text);
}

// Threshold scripts and macros in threshold values come with value checks;
// until then a threshold uses no library script.
void Threshold::getScriptDependencies(StringSet *) const {}
