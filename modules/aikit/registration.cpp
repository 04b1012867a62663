// The one place that lists the module's skills for registration, and the
// form of one function of a skill's table.
#include "registration.h"

#include <utility>

AssistantFunction SkillFunction(const char *name, const char *description, std::vector<AssistantFunctionParameter> parameters,
                                AssistantFunctionHandler handler)
{
   AssistantFunction function;
   function.name = name;
   function.description = description;
   function.parameters = std::move(parameters);
   function.handler = std::move(handler);
   return function;
}

void RegisterAIKitFunctions()
{
   RegisterAlarmFunctions();
   RegisterDataCollectionFunctions();
   RegisterDashboardFunctions();
   RegisterEventProcessingFunctions();
   RegisterDeviceBackupFunctions();
}
