// The function table of the "alarm-management" skill, as the model sees it:
// the actions on alarms that the global "alarm-list" finds.
#include "alarms.h"
#include "registration.h"

// Builds the table that offers the alarm actions to the model. Each entry ties a name and a
// description to the parameters, the handler that does the work, and a mark that tells reading
// from changing: only get-alarm-details is marked SKILL_READS. Acknowledge, resolve and terminate
// take an array of alarm IDs and are described as reporting on each one, while details and
// comments take a single ID. The texts tell the model what to expect, so a change in a handler's
// behaviour has to be carried over here.
std::vector<AssistantFunction> AlarmManagementFunctions()
{
   // A parameter is given as name, description, type and, for arrays, the type of the elements;
   // "text" leaves the type out and relies on the default. Defaults such as "true" for
   // include_subordinates are only words in the description, so the handler has to apply them
   // itself when the model omits the argument. Adjacent string literals are joined without a
   // separator, so a piece that ends between two words needs its trailing space.
   return {
       SkillFunction(
           "get-alarm-details",
           "Get full details of a single active alarm: state, severity, source object and its status, timestamps, repeat count, helpdesk "
           "linkage, the originating EPP rule, the complete operator comment history, and recent related events. Use this before acting on "
           "an alarm to understand its context. Terminated alarms are not retained in the active list and cannot be retrieved here.",
           {{"alarm", "numeric alarm ID (mandatory)", "integer"}}, F_GetAlarmDetails, SKILL_READS),
       SkillFunction(
           "acknowledge-alarm",
           "Acknowledge one or more alarms, signaling that an operator is aware of the condition. Only alarms in the outstanding state can "
           "be acknowledged. Returns a per-alarm result with success/failure for each ID.",
           {{"alarms", "array of alarm IDs to acknowledge (mandatory)", "array", "integer"},
            {"sticky", "if true, the alarm stays acknowledged even if the originating condition repeats (default: false)", "boolean"},
            {"timeout_minutes",
             "for a sticky acknowledgment, automatically revert the alarm to outstanding after this many minutes unless it was resolved "
             "(optional; ignored unless sticky is true; 0 = no timeout)",
             "integer"},
            {"include_subordinates", "also apply to subordinate (child) alarms grouped under each alarm (default: true)", "boolean"}},
           F_AcknowledgeAlarm, SKILL_CHANGES),
       SkillFunction(
           "resolve-alarm",
           "Resolve one or more alarms. A resolved alarm remains in the active alarm list and will be re-activated automatically if the "
           "originating condition occurs again. Use this when the underlying problem has been fixed. Returns a per-alarm result.",
           {{"alarms", "array of alarm IDs to resolve (mandatory)", "array", "integer"},
            {"include_subordinates", "also apply to subordinate (child) alarms grouped under each alarm (default: true)", "boolean"}},
           F_ResolveAlarm, SKILL_CHANGES),
       SkillFunction(
           "terminate-alarm",
           "Terminate one or more alarms, removing them from the active alarm list. The alarm will not reappear unless it is raised again. "
           "Use this to clear stale alarms or alarms that no longer apply. An alarm that is open in an external helpdesk system cannot be "
           "terminated until the helpdesk issue is closed. Returns a per-alarm result.",
           {{"alarms", "array of alarm IDs to terminate (mandatory)", "array", "integer"},
            {"include_subordinates", "also apply to subordinate (child) alarms grouped under each alarm (default: true)", "boolean"}},
           F_TerminateAlarm, SKILL_CHANGES),
       SkillFunction("add-alarm-comment",
                     "Add an operator comment to an alarm to document analysis findings, actions taken, or context for other operators. "
                     "The comment is appended to the alarm's comment history.",
                     {{"alarm", "numeric alarm ID (mandatory)", "integer"}, {"text", "comment text (mandatory)"}}, F_AddAlarmComment,
                     SKILL_CHANGES)};
}
