// The module's registration of its functions with the AI assistant: each
// skill's table registers itself from its own file, and one registrar runs
// them all once the assistant's own functions are in place.
#pragma once

#include <ovcore-ai-functions.h>

#include <vector>

// One function of a skill's table.
AssistantFunction SkillFunction(const char *name, const char *description, std::vector<AssistantFunctionParameter> parameters,
                                AssistantFunctionHandler handler);

// "alarm-list" as a global function and the "alarm-management" skill.
void RegisterAlarmFunctions();

// The "data-collection" skill.
void RegisterDataCollectionFunctions();

// The "dashboard-building" skill.
void RegisterDashboardFunctions();

// The "event-processing" skill.
void RegisterEventProcessingFunctions();
// The functions given followed by the server action functions, which
// belong to the "event-processing" skill.
std::vector<AssistantFunction> WithServerActionFunctions(std::vector<AssistantFunction> functions);

// The "device-backup" skill.
void RegisterDeviceBackupFunctions();

// Every function and skill of the module.
void RegisterAIKitFunctions();
