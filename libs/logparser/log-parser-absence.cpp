// Absence rules: per object, the time of the last matching record and of
// the last alert. An object is known once it sent a matching record (or its
// state was loaded), so a rule says nothing about objects it never saw.
#include "ovlogparser.h"

#include <algorithm>

void LogParserRule::recordPresence(uint32_t objectId, time_t when)
{
   AbsenceState &state = m_absenceStates[objectId];
   state.lastMatchTime = std::max(state.lastMatchTime, when);
}

// Silence is measured from the later of the last match and the last alert,
// so a silent object is reported once per period rather than on every check.
std::vector<uint32_t> LogParserRule::takeAbsentObjects(time_t now)
{
   std::vector<uint32_t> absent;
   for (auto &[objectId, state] : m_absenceStates)
   {
      if (now - std::max(state.lastMatchTime, state.lastAlertTime) < static_cast<time_t>(m_options.absencePeriod))
         continue;
      state.lastAlertTime = now;
      absent.push_back(objectId);
   }
   return absent;
}

void LogParser::checkAbsenceRules(time_t now)
{
   static const std::vector<std::pair<String, String>> noGroups;
   for (const std::unique_ptr<LogParserRule> &rule : m_rules)
   {
      if (!rule->isAbsenceRule())
         continue;
      for (uint32_t objectId : rule->takeAbsentObjects(now))
         if (rule->getEventCode() != 0 && m_callback)
            m_callback(LogParserCallbackData{rule->getEventCode(), rule->getEventTag(), L"", L"", 0, 0, 0, objectId, now, getName(), noGroups,
                                             0, nullptr});
   }
}

void LogParser::loadAbsenceState(const uuid &ruleGuid, uint32_t objectId, time_t lastMatchTime, time_t lastAlertTime)
{
   for (const std::unique_ptr<LogParserRule> &rule : m_rules)
      if (rule->isAbsenceRule() && rule->getGuid() == ruleGuid)
         rule->setAbsenceState(objectId, LogParserRule::AbsenceState{lastMatchTime, lastAlertTime});
}

void LogParser::forEachAbsenceState(
    const std::function<void(const uuid &ruleGuid, uint32_t objectId, time_t lastMatchTime, time_t lastAlertTime)> &visit) const
{
   for (const std::unique_ptr<LogParserRule> &rule : m_rules)
      for (const auto &[objectId, state] : rule->getAbsenceStates())
         visit(rule->getGuid(), objectId, state.lastMatchTime, state.lastAlertTime);
}
