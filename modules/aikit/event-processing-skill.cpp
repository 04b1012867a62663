// The function table of the "event-processing" skill: the event template
// and event processing policy functions, then the server action ones, in
// the order the model sees them. The descriptions are the module's own
// until the skill gets its full table.
#include "event-policy.h"
#include "event-templates.h"
#include "registration.h"

namespace
{
std::vector<AssistantFunctionParameter> TemplateReference(std::vector<AssistantFunctionParameter> more = {})
{
   std::vector<AssistantFunctionParameter> parameters = {{"code", "Event code (optional when name is given)", "integer"},
                                                         {"name", "Event template name, used when no code is given (optional)"}};
   parameters.insert(parameters.end(), more.begin(), more.end());
   return parameters;
}

std::vector<AssistantFunctionParameter> RuleGuid(std::vector<AssistantFunctionParameter> more = {})
{
   std::vector<AssistantFunctionParameter> parameters = {{"guid", "GUID of the rule (mandatory)"}};
   parameters.insert(parameters.end(), more.begin(), more.end());
   return parameters;
}

std::vector<AssistantFunctionParameter> InsertPosition()
{
   return {{"after_guid", "Place the rule after the rule with this GUID (optional)"},
           {"before_guid", "Place the rule before the rule with this GUID (optional)"},
           {"position", "first or last (optional; give at most one of after_guid, before_guid, position)"}};
}

// Every argument the rule's members are set from; absent ones leave the
// member as it is.
std::vector<AssistantFunctionParameter> RuleArguments()
{
   return {
       {"comments", "Rule comments (optional)"},
       {"filter_script", "Filter script; the rule matches only when it returns true (optional)"},
       {"action_script", "Script run when the rule matches (optional)"},
       {"alarm_message", "Alarm message with macros (optional)"},
       {"alarm_impact", "Alarm impact text (optional)"},
       {"alarm_key", "Alarm key with macros (optional)"},
       {"incident_title", "Title of the created incident (optional)"},
       {"incident_description", "Description of the created incident (optional)"},
       {"incident_ai_prompt", "Instructions for the AI analysis of the incident (optional)"},
       {"downtime_tag", "Downtime tag (optional)"},
       {"rca_script_name", "Root cause analysis script name (optional)"},
       {"alarm_category_script", "Script that selects the alarm categories (optional)"},
       {"ai_agent_instructions", "Instructions for the AI agent (optional)"},
       {"alarm_timeout", "Alarm timeout in seconds (optional)", "integer"},
       {"incident_delay", "Delay before the incident is created, in seconds (optional)", "integer"},
       {"alarm_timeout_event", "Event name or code posted on alarm timeout (optional)"},
       {"alarm_severity", "normal, warning, minor, major, critical, same as event, terminate or resolve (optional)"},
       {"incident_ai_analysis_depth", "quick, standard or thorough (optional)"},
       {"match_severities", "Event severities the rule matches; empty for all (optional)", "array", "string"},
       {"stop_processing", "Stop processing after this rule matches (optional)", "boolean"},
       {"generate_alarm", "Create, resolve or terminate an alarm (optional)", "boolean"},
       {"create_ticket", "Create a help desk ticket (optional)", "boolean"},
       {"terminate_by_regexp", "The alarm key is a regular expression when resolving or terminating (optional)", "boolean"},
       {"start_downtime", "Start downtime (optional)", "boolean"},
       {"end_downtime", "End downtime (optional)", "boolean"},
       {"request_ai_comment", "Ask the AI assistant to comment on the alarm (optional)", "boolean"},
       {"create_incident", "Create an incident (optional)", "boolean"},
       {"ai_analyze_incident", "Have the AI assistant analyse the created incident (optional)", "boolean"},
       {"negated_event_match", "Match every event except the listed ones (optional)", "boolean"},
       {"negated_source_match", "Match every source except the listed ones (optional)", "boolean"},
       {"events", "Event names or codes (optional)", "array", "string"},
       {"sources", "Source object names or IDs (optional)", "array", "string"},
       {"source_exclusions", "Excluded source object names or IDs (optional)", "array", "string"},
       {"alarm_categories", "Alarm category names or IDs (optional)", "array", "string"},
       {"time_frames", "Time frames as {\"time\", \"date\"} filter objects (optional)", "array", "object"},
       {"timer_cancellations", "Timer keys to cancel (optional)", "array", "string"},
       {"pstorage_delete", "Persistent storage keys to delete (optional)", "array", "string"},
       {"custom_attribute_delete", "Custom attributes to delete (optional)", "array", "string"},
       {"actions",
        "Server actions: objects with id (name or ID) and optional timer_delay, timer_key, blocking_timer_key, snooze_time (texts) and "
        "active (optional)",
        "array", "object"},
       {"pstorage_set", "Persistent storage values to set, key to value (optional)", "object"},
       {"custom_attribute_set", "Custom attributes to set, name to value (optional)", "object"},
       {"chain_calls", "Names or IDs of the chains the rule calls (optional)", "array", "string"},
   };
}

std::vector<AssistantFunctionParameter> CreateRuleParameters()
{
   std::vector<AssistantFunctionParameter> parameters = InsertPosition();
   parameters.emplace_back("chain", "Name or ID of the chain (optional, default the main chain)");
   std::vector<AssistantFunctionParameter> rule = RuleArguments();
   parameters.insert(parameters.end(), rule.begin(), rule.end());
   return parameters;
}
} // namespace

std::vector<AssistantFunction> EventProcessingFunctions()
{
   return WithServerActionFunctions(
       {SkillFunction("get-event-template", "One event template", TemplateReference(), F_GetEventTemplate),
        SkillFunction("create-event-template", "Create a user-defined event template",
                      {{"name", "Template name: letters, digits and underscores (mandatory)"},
                       {"severity", "normal, warning, minor, major or critical (mandatory)"},
                       {"message", "Message template with %1, %2 ... placeholders (mandatory)"},
                       {"description", "Description (optional)"},
                       {"tags", "Comma-separated tags (optional)"}},
                      F_CreateEventTemplate),
        SkillFunction("modify-event-template", "Change a user-defined event template",
                      TemplateReference({{"newName", "New name (optional)"},
                                         {"severity", "normal, warning, minor, major or critical (optional)"},
                                         {"message", "Message template (optional)"},
                                         {"description", "Description (optional)"},
                                         {"tags", "Comma-separated tags (optional)"}}),
                      F_ModifyEventTemplate),
        SkillFunction("delete-event-template", "Delete a user-defined event template", TemplateReference(), F_DeleteEventTemplate),
        SkillFunction("get-event-processing-policy", "The chains and rules of the event processing policy the user may see", {},
                      F_GetEventProcessingPolicy),
        SkillFunction("create-epp-rule", "Create an event processing policy rule", CreateRuleParameters(), F_CreateEppRule),
        SkillFunction("modify-epp-rule", "Change the given properties of a rule", RuleGuid(RuleArguments()), F_ModifyEppRule),
        SkillFunction("delete-epp-rule", "Delete a rule", RuleGuid(), F_DeleteEppRule),
        SkillFunction("enable-epp-rule", "Enable a rule", RuleGuid(), F_EnableEppRule),
        SkillFunction("disable-epp-rule", "Disable a rule", RuleGuid(), F_DisableEppRule),
        SkillFunction("move-epp-rule", "Move a rule within its chain", RuleGuid(InsertPosition()), F_MoveEppRule)});
}
