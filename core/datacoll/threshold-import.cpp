// A threshold from an item's "thresholds" element of a configuration
// import. Exports of older servers name their sample count "param1" and
// may hold scripts in the old syntax, which are converted on the way in.
#include "ovcore-datacoll-threshold.h"

#include "ovcore-events-imported-script.h"
#include "ovcore-datacoll-item.h"
#include "ovcore-events.h"

#include <ovconfig.h>

int64_t ImportedSampleCount(const ConfigEntry &entry)
{
   return entry.getSubEntryValueAsInt64(L"sampleCount", 0, entry.getSubEntryValueAsInt64(L"param1", 0, 1));
}

Threshold::Threshold(ConfigEntry *entry, const DCItem *dci, bool scriptsInV5Syntax)
{
   createId();
   associate(dci);
   m_eventCode = EventCodeFromName(entry->getSubEntryValue(L"activationEvent", 0, L"SYS_THRESHOLD_REACHED"), SYS_THRESHOLD_REACHED);
   m_rearmEventCode = EventCodeFromName(entry->getSubEntryValue(L"deactivationEvent", 0, L"SYS_THRESHOLD_REARMED"), SYS_THRESHOLD_REARMED);
   m_function = static_cast<uint8_t>(entry->getSubEntryValueAsInt(L"function", 0, F_LAST));
   m_operation = static_cast<uint8_t>(entry->getSubEntryValueAsInt(L"condition", 0, OP_EQ));
   setValue(entry->getSubEntryValue(L"value", 0, L""));
   setSampleCount(ImportedSampleCount(*entry));
   m_deactivationSampleCount = entry->getSubEntryValueAsInt(L"deactivationSampleCount", 0, 1);
   setScript(ImportedScript(entry->getSubEntryValue(L"script", 0, L""), scriptsInV5Syntax).cstr());
   m_regenerateOnValueChange = entry->getSubEntryValueAsBoolean(L"regenerateOnValueChange", 0, false);
   m_repeatInterval = entry->getSubEntryValueAsInt(L"repeatInterval", 0, -1);
}
