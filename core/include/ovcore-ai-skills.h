// The AI assistant's skills: named prompts, with functions of their own,
// that a chat loads into its conversation or runs as a delegated task in a
// short-lived conversation of its own. Server modules register them at
// start-up, the prompt given inline or as "@file" below the shared data
// folder's "skills". Skills an administrator disabled are hidden from the
// model and from MCP at every use.
//
// Thread-safety: any thread; the registry is guarded by one mutex, never
// held while a model is asked.
#pragma once

#include <ovjson.h>

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

class OVCPMessage;
struct AssistantFunction;

enum SkillExecutionMode
{
   SKILL_MODE_LOADED = 0,
   SKILL_MODE_DELEGATED = 1
};

struct AssistantSkill
{
   std::string name;
   std::string description;
   std::string prompt;
   std::vector<AssistantFunction> functions;
   bool supportsDelegation;
   SkillExecutionMode defaultMode;
};

// A second registration of a name, or a prompt file that cannot be read or
// is empty, leaves the registry as it was (with a warning).
void RegisterAIAssistantSkill(const char *name, const char *description, const char *prompt);
void RegisterAIAssistantSkill(const char *name, const char *description, const char *prompt,
                              const std::vector<AssistantFunction> &functions);
void RegisterAIAssistantSkill(const char *name, const char *description, const char *prompt, bool supportsDelegation,
                              SkillExecutionMode defaultMode);
void RegisterAIAssistantSkill(const char *name, const char *description, const char *prompt,
                              const std::vector<AssistantFunction> &functions, bool supportsDelegation, SkillExecutionMode defaultMode);
// The skill or null, disabled or not.
std::shared_ptr<AssistantSkill> FindAISkill(const char *name);

// The skill count in VID_AI_SKILL_COUNT and one block of 256 fields per
// skill from 0x50000000, disabled skills included.
void FillAISkillsMessage(OVCPMessage *msg);
size_t GetAISkillCount();
std::unordered_set<std::string> GetAISkillNames();
// Copies of the functions of every skill not in the disabled set, in skill order.
std::vector<std::shared_ptr<AssistantFunction>> GetAISkillFunctions(const std::unordered_set<std::string> &disabledSkills);
std::shared_ptr<AssistantFunction> FindAISkillFunction(const char *name, const std::unordered_set<std::string> &disabledSkills);
// The JSON array of the skills that are not disabled, as the model reads it.
std::string GetAISkillsListForModel();
// New JSON values the caller owns: every skill with its disabled flag; the
// MCP prompts of the enabled skills; one prompt, or null when disabled or
// unknown.
json_t *GetAISkillsAsJson();
json_t *GetMCPPromptsAsJson();
json_t *GetMCPPromptAsJson(const char *name);
