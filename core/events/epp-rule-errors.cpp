// What a rule refers to that no longer exists, as error bits for clients
// and as configuration errors for the housekeeper's check.
#include "ovcore-events-actions.h"
#include "ovcore-events-alarm-categories.h"
#include "ovcore-events-config-errors.h"
#include "ovcore-events-rule.h"
#include "ovcore-events-templates.h"
#include "ovcore-objects-lookup.h"

#include <algorithm>

// Checks a rule's references against what the server has now. getErrors folds the results into one
// bit mask, while validateConfig looks only at source objects and exclusions and reports each
// missing ID separately. Both work from live lookups and change nothing in the rule.
static bool AllObjectsExist(const std::vector<uint32_t> &ids)
{
   // An empty list passes, so a rule without sources raises no error.
   return std::all_of(ids.begin(), ids.end(), [](uint32_t id) { return FindObjectById(id) != nullptr; });
}

uint32_t EPRule::getErrors() const
{
   uint32_t errors = 0;
   if (!AllObjectsExist(m_sources) || !AllObjectsExist(m_sourceExclusions))
      errors |= RULE_ERROR_MISSING_SOURCE;
   if (!std::all_of(m_events.begin(), m_events.end(), [](uint32_t code) { return FindEventTemplateByCode(code) != nullptr; }))
      errors |= RULE_ERROR_MISSING_EVENT;
   if (!std::all_of(m_actions.begin(), m_actions.end(), [](const ActionExecutionConfiguration &a) { return IsValidActionId(a.actionId); }))
      errors |= RULE_ERROR_MISSING_ACTION;
   if (!std::all_of(m_alarmCategories.begin(), m_alarmCategories.end(), IsValidAlarmCategory))
      errors |= RULE_ERROR_MISSING_CATEGORY;
   // Script text without a compiled program means compilation failed; a rule with no script sets
   // no bit.
   if (!m_filterScriptSource.isEmpty() && (m_filterProgram == nullptr))
      errors |= RULE_ERROR_FILTER_SCRIPT;
   if (!m_actionScriptSource.isEmpty() && (m_actionProgram == nullptr))
      errors |= RULE_ERROR_ACTION_SCRIPT;
   return errors;
}

void EPRule::validateConfig() const
{
   // Rule numbers are shown from one: m_id 4 is reported as rule 5.
   for (const std::vector<uint32_t> *list : {&m_sourceExclusions, &m_sources})
      for (uint32_t id : *list)
         if (FindObjectById(id) == nullptr)
            ReportConfigurationError(L"EPP", L"invalid-object-id", L"Invalid object ID %u in EPP rule %u", id, m_id + 1);
}
