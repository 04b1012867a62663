// The function table of the "event-processing" skill, as the model sees it:
// event templates, the event processing policy's rules and the server
// actions they run. Creating and changing a rule take the same rule
// arguments, each described for its own function.
#include "event-policy.h"
#include "event-templates.h"
#include "registration.h"
#include "server-actions.h"

namespace
{
struct RuleParameter
{
   const char *name;
   const char *type;
   const char *itemType;
   const char *createDescription;
   const char *modifyDescription;
};

const RuleParameter RULE_PARAMETERS[] = {
    {"comments", "string", "string", "human-readable comments describing the rule (optional)", "new comments (optional)"},
    {"events", "array", "string", "array of event codes or names that the rule matches (optional; empty = match any event)",
     "new event list (optional, replaces current)"},
    {"sources", "array", "string", "array of object IDs or names; rule applies to events from these objects (optional; empty = any source)",
     "new source list (optional, replaces current)"},
    {"source_exclusions", "array", "string", "array of object IDs or names to exclude (optional)",
     "new source exclusions list (optional, replaces current)"},
    {"match_severities", "array", "string",
     "array of severity names to match: info, warning, minor, major, critical (optional; absent = match all severities)",
     "new severity match list (optional, replaces current)"},
    {"negated_event_match", "boolean", "string", "if true, invert the event match (match events NOT in the list) (optional, default false)",
     "new negated-event-match flag (optional)"},
    {"negated_source_match", "boolean", "string", "if true, invert the source match (optional, default false)",
     "new negated-source-match flag (optional)"},
    {"time_frames", "array", "object", "array of {time, date} integer pairs (optional; format documented in skill md)",
     "new time frames list (optional, replaces current)"},
    {"filter_script", "string", "string", "OVSL filter script (optional)", "new OVSL filter script (optional; empty string clears)"},
    {"actions", "array", "object",
     "array of {id, timer_delay?, timer_key?, blocking_timer_key?, snooze_time?, active?}; id is action ID or name (optional)",
     "new actions list (optional, replaces current)"},
    {"action_script", "string", "string", "OVSL action script (optional)", "new OVSL action script (optional; empty string clears)"},
    {"timer_cancellations", "array", "string", "array of timer keys to cancel (optional)",
     "new timer cancellations list (optional, replaces current)"},
    {"chain_calls", "array", "string", "array of chain names or IDs entered in this order when the rule matches (optional)",
     "new list of chain names or IDs entered when the rule matches (optional, replaces current)"},
    {"stop_processing", "boolean", "string", "if true, stop EPP processing after this rule matches (optional, default false)",
     "new stop_processing flag (optional)"},
    {"generate_alarm", "boolean", "string", "if true, generate an alarm on match (optional, default false)",
     "new generate_alarm flag (optional)"},
    {"alarm_severity", "string", "string",
     "alarm severity: info, warning, minor, major, critical, normal, 'same as event', resolve, terminate (optional)",
     "new alarm severity (optional)"},
    {"alarm_message", "string", "string", "alarm message template (optional)", "new alarm message (optional)"},
    {"alarm_impact", "string", "string", "alarm impact text (optional)", "new alarm impact (optional)"},
    {"alarm_key", "string", "string", "alarm key for deduplication and resolve/terminate matching (optional)", "new alarm key (optional)"},
    {"alarm_timeout", "integer", "string", "alarm acknowledgment timeout in seconds (optional, 0 = no timeout)",
     "new alarm timeout in seconds (optional)"},
    {"alarm_timeout_event", "string", "string", "event code or name to generate when alarm times out (optional)",
     "new alarm timeout event code or name (optional)"},
    {"alarm_categories", "array", "string", "array of alarm category IDs or names (optional)",
     "new alarm categories list (optional, replaces current)"},
    {"alarm_category_script", "string", "string",
     "name of library script that returns alarm category name or array of names; replaces alarm_categories when set (optional)",
     "new alarm category script name (optional; empty string clears)"},
    {"create_incident", "boolean", "string", "if true, create an incident on match (optional, default false)",
     "new create_incident flag (optional)"},
    {"incident_delay", "integer", "string", "incident creation delay in seconds (optional, 0 = immediate)",
     "new incident delay in seconds (optional)"},
    {"incident_title", "string", "string", "incident title template (optional; defaults to alarm message)",
     "new incident title (optional)"},
    {"incident_description", "string", "string", "incident description template (optional)", "new incident description (optional)"},
    {"ai_analyze_incident", "boolean", "string", "if true, run AI analysis on created incident (optional, default false)",
     "new ai_analyze_incident flag (optional)"},
    {"incident_ai_analysis_depth", "string", "string", "AI analysis depth: quick, standard, thorough (optional)",
     "new AI analysis depth (optional)"},
    {"incident_ai_prompt", "string", "string", "custom AI analysis instructions (optional)", "new AI analysis prompt (optional)"},
    {"create_ticket", "boolean", "string", "if true, create helpdesk ticket on match (optional, default false)",
     "new create_ticket flag (optional)"},
    {"terminate_by_regexp", "boolean", "string",
     "if true, treat alarm_key as a regexp when resolving/terminating (optional, default false)",
     "new terminate_by_regexp flag (optional)"},
    {"start_downtime", "boolean", "string", "if true, start a downtime period on match (optional, default false)",
     "new start_downtime flag (optional)"},
    {"end_downtime", "boolean", "string", "if true, end a downtime period on match (optional, default false)",
     "new end_downtime flag (optional)"},
    {"downtime_tag", "string", "string", "downtime tag (optional)", "new downtime tag (optional)"},
    {"request_ai_comment", "boolean", "string", "if true, request AI-generated comment on alarm (optional, default false)",
     "new request_ai_comment flag (optional)"},
    {"rca_script_name", "string", "string", "name of library script for root cause analysis (optional)", "new RCA script name (optional)"},
    {"ai_agent_instructions", "string", "string", "instructions for AI agent processing this rule (optional)",
     "new AI agent instructions (optional)"},
    {"pstorage_set", "object", "string", "object map of persistent storage keys to set on match: {key: value, ...} (optional)",
     "new persistent storage set map (optional, replaces current)"},
    {"pstorage_delete", "array", "string", "array of persistent storage keys to delete on match (optional)",
     "new persistent storage delete list (optional, replaces current)"},
    {"custom_attribute_set", "object", "string",
     "object map of custom attributes to set on the source object: {key: value, ...} (optional)",
     "new custom attribute set map (optional, replaces current)"},
    {"custom_attribute_delete", "array", "string", "array of custom attribute names to delete on the source object (optional)",
     "new custom attribute delete list (optional, replaces current)"}};

std::vector<AssistantFunctionParameter> RuleParameters(std::vector<AssistantFunctionParameter> parameters,
                                                       const char *RuleParameter::*description)
{
   for (const RuleParameter &rule : RULE_PARAMETERS)
      parameters.emplace_back(rule.name, rule.*description, rule.type, rule.itemType);
   return parameters;
}
} // namespace

std::vector<AssistantFunction> EventProcessingFunctions()
{
   return {
       SkillFunction("create-event-template", "Create a new event template. System will auto-assign event code >= 100000.",
                     {{"name", "event template name (mandatory, alphanumeric with underscores)"},
                      {"severity", "severity: normal, warning, minor, major, critical (mandatory)"},
                      {"message", "message template with %1, %2 placeholders (mandatory)"},
                      {"description", "detailed description (optional)"},
                      {"tags", "comma-separated tags (optional)"}},
                     F_CreateEventTemplate, SKILL_CHANGES),
       SkillFunction("modify-event-template", "Modify a user-defined event template (code >= 100000).",
                     {{"code", "event code (provide code or name)", "integer"},
                      {"name", "event name (provide code or name)"},
                      {"newName", "new name (optional)"},
                      {"severity", "new severity (optional)"},
                      {"message", "new message template (optional)"},
                      {"description", "new description (optional)"},
                      {"tags", "new tags (optional)"}},
                     F_ModifyEventTemplate, SKILL_CHANGES),
       SkillFunction("delete-event-template", "Delete a user-defined event template (code >= 100000).",
                     {{"code", "event code (provide code or name)", "integer"}, {"name", "event name (provide code or name)"}},
                     F_DeleteEventTemplate, SKILL_CHANGES),
       SkillFunction("get-event-processing-action",
                     "Get specific server-side action used in event processing by its ID. Server-side actions define operations that can "
                     "be executed in response to events, such as sending notifications, executing commands, or running scripts.",
                     {{"id", "action ID (numeric)", "integer"}}, F_GetEventProcessingAction, SKILL_READS),
       SkillFunction("get-event-processing-actions",
                     "Get list of server-side actions used in event processing. Server-side actions define operations that can be executed "
                     "in response to events, such as sending notifications, executing commands, or running scripts.",
                     {}, F_GetEventProcessingActions, SKILL_READS),
       SkillFunction("get-event-template",
                     "Get event template definition by code or name. Event templates define the structure and properties of events that "
                     "can be generated in Orvane.",
                     {{"code", "event template code (numeric ID)", "integer"},
                      {"name", "event template name (either code or name must be provided)"}},
                     F_GetEventTemplate, SKILL_READS),
       SkillFunction("get-event-processing-policy",
                     "Get the complete event processing policy configuration. The policy defines rules for how events are processed, "
                     "including conditions, actions, and correlations. Every chain with its rules is in 'chains'; the main chain (the "
                     "entry point of event processing) has ID 0.",
                     {}, F_GetEventProcessingPolicy, SKILL_READS),
       SkillFunction("create-epp-rule",
                     "Create a new event processing policy rule in the main chain or in the chain given by 'chain'. Returns the created "
                     "rule (with its assigned GUID) and the new chain version. Position the rule with after_guid / before_guid / position "
                     "(default: append at end).",
                     RuleParameters({{"after_guid", "place the new rule immediately after this rule GUID (optional)"},
                                     {"before_guid", "place the new rule immediately before this rule GUID (optional)"},
                                     {"position", "explicit position: 'first' or 'last' (default: 'last' if no after/before given)"},
                                     {"chain", "name or ID of the chain to create the rule in (optional; default: main chain)"}},
                                    &RuleParameter::createDescription),
                     F_CreateEppRule, SKILL_CHANGES),
       SkillFunction("modify-epp-rule",
                     "Modify an existing event processing policy rule. Only fields actually provided are changed - any field omitted is "
                     "left unchanged. Use get-event-processing-policy first to find the rule GUID and review its current settings. The "
                     "rule may belong to any chain.",
                     RuleParameters({{"guid", "GUID of the rule to modify (mandatory)"}}, &RuleParameter::modifyDescription),
                     F_ModifyEppRule, SKILL_CHANGES),
       SkillFunction("delete-epp-rule", "Delete an event processing policy rule. The rule may belong to any chain.",
                     {{"guid", "GUID of the rule to delete (mandatory)"}}, F_DeleteEppRule, SKILL_CHANGES),
       SkillFunction("enable-epp-rule", "Enable a previously disabled event processing policy rule. The rule may belong to any chain.",
                     {{"guid", "GUID of the rule to enable (mandatory)"}}, F_EnableEppRule, SKILL_CHANGES),
       SkillFunction("disable-epp-rule",
                     "Disable an event processing policy rule. The rule remains in the policy but is skipped during event processing. The "
                     "rule may belong to any chain.",
                     {{"guid", "GUID of the rule to disable (mandatory)"}}, F_DisableEppRule, SKILL_CHANGES),
       SkillFunction("move-epp-rule",
                     "Move an event processing policy rule to a new position within its chain. Rules are evaluated top-to-bottom, so order "
                     "can be functionally significant (especially with stop_processing).",
                     {{"guid", "GUID of the rule to move (mandatory)"},
                      {"after_guid", "place the rule immediately after this rule GUID (optional)"},
                      {"before_guid", "place the rule immediately before this rule GUID (optional)"},
                      {"position", "explicit position: 'first' or 'last' (optional)"}},
                     F_MoveEppRule, SKILL_CHANGES),
       SkillFunction("create-server-action",
                     "Create a new server-side action that can be referenced from event processing rules. Action types: local_command (run "
                     "shell command on server), agent_command (run command on monitored node via agent), ssh_command (run command via "
                     "SSH), notification (send via configured notification channel), forward_event (forward event to another Orvane "
                     "server), ovsl_script (execute OVSL script).",
                     {{"name", "unique action name (mandatory)"},
                      {"type", "action type: local_command, agent_command, ssh_command, notification, forward_event, ovsl_script "
                               "(optional, default local_command)"},
                      {"disabled", "if true, action is created in disabled state (optional, default false)", "boolean"},
                      {"recipient", "recipient address for notification, or destination server name for forward_event (optional)"},
                      {"email_subject", "subject line for notification (optional)"},
                      {"data", "command line text, OVSL source, or notification message body depending on type (optional)"},
                      {"channel", "notification channel name (notification type only) (optional)"}},
                     F_CreateServerAction, SKILL_CHANGES),
       SkillFunction("modify-server-action", "Modify an existing server-side action. Only fields actually provided are changed.",
                     {{"id", "action ID (mandatory)", "integer"},
                      {"name", "new action name (optional)"},
                      {"type", "new action type (optional)"},
                      {"disabled", "new disabled flag (optional)", "boolean"},
                      {"recipient", "new recipient address (optional)"},
                      {"email_subject", "new email subject (optional)"},
                      {"data", "new command line / script / body (optional)"},
                      {"channel", "new notification channel name (optional)"}},
                     F_ModifyServerAction, SKILL_CHANGES),
       SkillFunction("delete-server-action",
                     "Delete a server-side action. Refused if any event processing rule still references it - modify those rules first.",
                     {{"id", "action ID (mandatory)", "integer"}}, F_DeleteServerAction, SKILL_CHANGES)};
}
