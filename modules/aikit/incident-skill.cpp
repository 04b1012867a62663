// The function table of the "incident-analysis" skill, in the order the
// model sees it. The core's background analysis of a new incident, a chat
// no user is present for, may call only the functions that read; the ones
// that change incidents wait for a person.
#include "incidents.h"
#include "registration.h"

namespace
{
// One shared definition, so that each function taking an incident describes it to the model in the
// same words. The name must stay "incident_id", the key the handlers read.
AssistantFunctionParameter IncidentIdParameter()
{
   return {"incident_id", "ID of the incident (mandatory)", "integer"};
}

// Builds an entry exactly as SkillFunction does and then marks it for background use. A handler
// belongs here only if it changes nothing: choosing this helper instead of SkillFunction is what
// opens a function to a chat without a user.
AssistantFunction ReadingFunction(const char *name, const char *description, std::vector<AssistantFunctionParameter> parameters,
                                  AssistantFunctionHandler handler)
{
   AssistantFunction function = SkillFunction(name, description, std::move(parameters), std::move(handler));
   // The mark is set on the finished entry, so entries made by SkillFunction directly don't get it
   // from here. Turning a reading function into one that writes therefore also means changing the
   // helper used in the table.
   function.safeForBackground = true;
   return function;
}
} // namespace

// Returns a newly built table on each call. Each entry ties a public name and its description to
// one handler, and adding a function means adding an entry here as well as writing the handler.
std::vector<AssistantFunction> IncidentAnalysisFunctions()
{
   // Parameter names are the JSON keys the handlers look up, so renaming one here alone makes its
   // argument look missing. "(mandatory)" is only text for the model; the handlers check for
   // themselves, as when create-incident without a title answers "Incident title must be
   // provided". Defaults named in the texts, "1h" and 20, repeat values kept in the query
   // functions and must be changed together with them. After name and description, a parameter may
   // give a type, and for an array also the element type, as alarm_ids does with "array" and
   // "integer".
   return {
       ReadingFunction("get-incident-details",
                       "Get full details of an incident including linked alarms, source object, comments, and state information.",
                       {IncidentIdParameter()}, F_GetIncidentDetails),
       ReadingFunction("get-incident-related-events",
                       "Get events related to an incident within a time window around its creation for correlation analysis.",
                       {IncidentIdParameter(),
                        {"time_window", "Time window before and after incident creation, as duration with unit suffix (e.g. '30m', '2h', "
                                        "'1d'); number without unit means seconds (default: 1h)"}},
                       F_GetIncidentRelatedEvents),
       ReadingFunction("get-incident-history", "Get historical incidents for a specific object to identify recurring issues and patterns.",
                       {{"object", "Name or ID of the object to get incident history for (mandatory)"},
                        {"max_count", "Maximum number of historical incidents to return (default: 20)", "integer"}},
                       F_GetIncidentHistory),
       ReadingFunction("get-incident-topology-context",
                       "Get topology context for an incident including upstream and downstream objects with their current status.",
                       {IncidentIdParameter()}, F_GetIncidentTopologyContext),
       SkillFunction("add-incident-comment", "Add a comment to an incident for documenting analysis findings, updates, or notes.",
                     {IncidentIdParameter(), {"text", "Comment text to add (mandatory)"}}, F_AddIncidentComment),
       SkillFunction("link-alarm-to-incident", "Link a single alarm to an incident. Alarms can only be linked to one incident at a time.",
                     {IncidentIdParameter(), {"alarm_id", "ID of the alarm to link (mandatory)", "integer"}}, F_LinkAlarmToIncident),
       SkillFunction("link-alarms-to-incident", "Link multiple alarms to an incident in a single operation.",
                     {IncidentIdParameter(), {"alarm_ids", "JSON array of alarm IDs to link (mandatory)", "array", "integer"}},
                     F_LinkAlarmsToIncident),
       SkillFunction("assign-incident", "Assign an incident to a specific user by user ID or username.",
                     {IncidentIdParameter(),
                      {"user_id", "ID of the user to assign to (provide either user_id or user_name)", "integer"},
                      {"user_name", "Username to assign to (provide either user_id or user_name)"}},
                     F_AssignIncident),
       ReadingFunction("suggest-incident-assignee",
                       "Get AI suggestion for incident assignment based on responsible users configured on the source object.",
                       {IncidentIdParameter()}, F_SuggestIncidentAssignee),
       ReadingFunction("get-open-incidents",
                       "Get all open (not closed) incidents for a specific object. Returns incidents in states: Open, In Progress, "
                       "Blocked, or Resolved.",
                       {{"object", "Name or ID of the object to get open incidents for (mandatory)"}}, F_GetOpenIncidents),
       SkillFunction("create-incident",
                     "Create a new incident for tracking an issue. Use when detecting patterns, anomalies, or issues that warrant unified "
                     "tracking.",
                     {{"title", "Incident title (mandatory)"},
                      {"source_object", "Name or ID of the source object (mandatory)"},
                      {"initial_comment", "Initial comment describing the issue (optional)"},
                      {"source_alarm_id", "ID of an alarm to link (optional)", "integer"}},
                     F_CreateIncident),
       SkillFunction("create-incident-from-alarms",
                     "Create an incident linking multiple related alarms. Use when multiple alarms stem from a common root cause.",
                     {{"title", "Incident title (mandatory)"},
                      {"alarm_ids", "JSON array of alarm IDs to link (mandatory)", "array", "integer"},
                      {"initial_comment", "Initial comment describing the correlation (optional)"}},
                     F_CreateIncidentFromAlarms),
   };
}
