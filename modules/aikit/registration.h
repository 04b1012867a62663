// The module's registration with the AI assistant: the thirteen global
// functions, the twelve skills, and the function table of each skill that
// has its functions, each table in its own file. The core copies what it is
// given, so nothing here outlives a registration call.
#pragma once

#include <ovcore-ai-functions.h>

#include <vector>

// One function of a skill's table.
AssistantFunction SkillFunction(const char *name, const char *description, std::vector<AssistantFunctionParameter> parameters,
                                AssistantFunctionHandler handler);

// The function tables of the skills, in the order the model sees them.
std::vector<AssistantFunction> AlarmManagementFunctions();
std::vector<AssistantFunction> DataCollectionFunctions();
std::vector<AssistantFunction> EventProcessingFunctions();
std::vector<AssistantFunction> DeviceBackupFunctions();
std::vector<AssistantFunction> DashboardBuildingFunctions();
std::vector<AssistantFunction> LogAnalysisFunctions();
std::vector<AssistantFunction> IncidentAnalysisFunctions();
std::vector<AssistantFunction> InventoryFunctions();
std::vector<AssistantFunction> TrafficAnalysisFunctions();
std::vector<AssistantFunction> MaintenanceFunctions();
std::vector<AssistantFunction> ObjectManagementFunctions();
// The functions given followed by the server action functions, which
// belong to the "event-processing" skill.
std::vector<AssistantFunction> WithServerActionFunctions(std::vector<AssistantFunction> functions);

// The thirteen functions every chat has without loading a skill.
void CreateAssistantFunctionList();
// The twelve skills, each with its prompt file from the shared "skills"
// folder; the core leaves out a skill whose file it cannot read.
void RegisterAssistantSkills();
