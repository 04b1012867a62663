// The module's registration with the AI assistant: the thirteen global
// functions, the twelve skills, and the function table of each skill that
// has its functions, each table in its own file. The core copies what it is
// given, so nothing here outlives a registration call.
#pragma once

#include <ovcore-ai-functions.h>

#include <vector>

// Whether a function of a skill's table only reads: chats the server starts
// on its own (user 0) may call only those.
enum SkillFunctionKind
{
   SKILL_CHANGES,
   SKILL_READS
};

// One function of a skill's table.
AssistantFunction SkillFunction(const char *name, const char *description, std::vector<AssistantFunctionParameter> parameters,
                                AssistantFunctionHandler handler, SkillFunctionKind kind = SKILL_CHANGES);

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
std::vector<AssistantFunction> WebServicesFunctions();

// The thirteen functions every chat has without loading a skill.
void CreateAssistantFunctionList();
// The twelve skills, each with its prompt file from the shared "skills"
// folder; the core leaves out a skill whose file it cannot read.
void RegisterAssistantSkills();
