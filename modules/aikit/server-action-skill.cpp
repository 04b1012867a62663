// The server action functions as the last part of the "event-processing"
// skill, in the order the model sees them; the skill's registration puts
// them after its template and rule functions.
#include "registration.h"
#include "server-actions.h"

#include <utility>

namespace
{
std::vector<AssistantFunctionParameter> ActionProperties(std::vector<AssistantFunctionParameter> head)
{
   std::vector<AssistantFunctionParameter> parameters = std::move(head);
   parameters.insert(parameters.end(),
                     {{"type", "local_command, agent_command, ssh_command, notification, forward_event or ovsl_script (optional)"},
                      {"disabled", "Disable the action (optional)", "boolean"},
                      {"recipient", "Recipient address for notifications, destination server for forward_event (optional)"},
                      {"email_subject", "Subject of e-mail notifications (optional)"},
                      {"data", "Command line, script source or message body, by type (optional)"},
                      {"channel", "Notification channel name (optional)"}});
   return parameters;
}

std::vector<AssistantFunctionParameter> ActionId()
{
   return {{"id", "Server action ID (mandatory)", "integer"}};
}
} // namespace

std::vector<AssistantFunction> WithServerActionFunctions(std::vector<AssistantFunction> functions)
{
   std::vector<AssistantFunctionParameter> modifyParameters = ActionId();
   modifyParameters.emplace_back("name", "New name, unique among the actions (optional)");
   functions.insert(functions.end(),
                    {SkillFunction("get-event-processing-actions", "Every server action the event processing rules can run", {},
                                   F_GetEventProcessingActions),
                     SkillFunction("get-event-processing-action", "One server action", ActionId(), F_GetEventProcessingAction),
                     SkillFunction("create-server-action", "Create a server action",
                                   ActionProperties({{"name", "Action name, unique among the actions (mandatory)"}}), F_CreateServerAction),
                     SkillFunction("modify-server-action", "Change the given properties of a server action",
                                   ActionProperties(modifyParameters), F_ModifyServerAction),
                     SkillFunction("delete-server-action", "Delete a server action that no rule uses", ActionId(), F_DeleteServerAction)});
   return functions;
}
