// The function table of the "alarm-management" skill, in the order the
// model sees it; "alarm-list" is a global function. The descriptions are
// the module's own until the skill gets its full table.
#include "alarms.h"
#include "registration.h"

namespace
{
std::vector<AssistantFunctionParameter> StateChangeParameters()
{
   return {{"alarms", "Alarm IDs (mandatory)", "array", "integer"},
           {"include_subordinates", "Also apply to the subordinate alarms grouped under each alarm (optional, default true)", "boolean"}};
}
} // namespace

std::vector<AssistantFunction> AlarmManagementFunctions()
{
   std::vector<AssistantFunctionParameter> acknowledgeParameters = StateChangeParameters();
   acknowledgeParameters.emplace_back("sticky", "Keep the alarm acknowledged even when its condition repeats (optional, default false)",
                                      "boolean");
   acknowledgeParameters.emplace_back(
       "timeout_minutes",
       "For a sticky acknowledgement, return the alarm to outstanding after this many minutes unless it was resolved "
       "(optional, 0 = no timeout)",
       "integer");

   return {SkillFunction("get-alarm-details", "Full details of one active alarm with its comments and latest related events",
                         {{"alarm", "Numeric alarm ID (mandatory)", "integer"}}, H_AlarmDetails),
           SkillFunction("acknowledge-alarm", "Acknowledge one or more alarms", acknowledgeParameters, H_AcknowledgeAlarms),
           SkillFunction("resolve-alarm", "Resolve one or more alarms", StateChangeParameters(), H_ResolveAlarms),
           SkillFunction("terminate-alarm", "Terminate one or more alarms", StateChangeParameters(), H_TerminateAlarms),
           SkillFunction("add-alarm-comment", "Add an operator comment to an alarm",
                         {{"alarm", "Numeric alarm ID (mandatory)", "integer"}, {"text", "Comment text (mandatory)"}}, H_AddAlarmComment)};
}
