// The registration of the alarm functions: "alarm-list" for every chat,
// and the rest as the functions of the "alarm-management" skill, in the
// order the model sees them. The prompt is a single line until the skill
// gets its full instructions.
#include "alarms.h"
#include "registration.h"

#include <ovcore-ai-functions.h>
#include <ovcore-ai-skills.h>

namespace
{
std::vector<AssistantFunctionParameter> StateChangeParameters()
{
   return {{"alarms", "Alarm IDs (mandatory)", "array", "integer"},
           {"include_subordinates", "Also apply to the subordinate alarms grouped under each alarm (optional, default true)", "boolean"}};
}
} // namespace

void RegisterAlarmFunctions()
{
   RegisterAIAssistantFunction("alarm-list",
                               "List active alarms with their numeric IDs, optionally for one object and its children, filtered by state",
                               {{"object", "Name or ID of a node, device, server, workstation or container, or a group of them (optional)"},
                                {"state", "State filter: all, active, outstanding, acknowledged or resolved (optional, default active)"}},
                               H_AlarmList);

   std::vector<AssistantFunctionParameter> acknowledgeParameters = StateChangeParameters();
   acknowledgeParameters.emplace_back("sticky", "Keep the alarm acknowledged even when its condition repeats (optional, default false)",
                                      "boolean");
   acknowledgeParameters.emplace_back(
       "timeout_minutes",
       "For a sticky acknowledgement, return the alarm to outstanding after this many minutes unless it was resolved "
       "(optional, 0 = no timeout)",
       "integer");

   RegisterAIAssistantSkill(
       "alarm-management", "Inspect, acknowledge, resolve and terminate alarms and comment on them",
       "Use these functions to inspect alarms and change their state on the user's behalf; find alarm IDs with alarm-list first.",
       {SkillFunction("get-alarm-details", "Full details of one active alarm with its comments and latest related events",
                      {{"alarm", "Numeric alarm ID (mandatory)", "integer"}}, H_AlarmDetails),
        SkillFunction("acknowledge-alarm", "Acknowledge one or more alarms", acknowledgeParameters, H_AcknowledgeAlarms),
        SkillFunction("resolve-alarm", "Resolve one or more alarms", StateChangeParameters(), H_ResolveAlarms),
        SkillFunction("terminate-alarm", "Terminate one or more alarms", StateChangeParameters(), H_TerminateAlarms),
        SkillFunction("add-alarm-comment", "Add an operator comment to an alarm",
                      {{"alarm", "Numeric alarm ID (mandatory)", "integer"}, {"text", "Comment text (mandatory)"}}, H_AddAlarmComment)});
}
