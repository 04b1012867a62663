// The AI assistant's skills: named prompts with functions of their own that
// a chat loads or delegates to. Until the skill registry is built none is
// registered, so every lookup finds nothing and the model is offered an
// empty skill list.
//
// Thread-safety: any thread.
#pragma once

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

class OVCPMessage;
struct AssistantFunction;

// The skill count in VID_AI_SKILL_COUNT and one block of 256 fields per
// skill from 0x50000000.
void FillAISkillsMessage(OVCPMessage *msg);
std::unordered_set<std::string> GetAISkillNames();
// The functions of every skill not in the disabled set, in skill order.
std::vector<std::shared_ptr<AssistantFunction>> GetAISkillFunctions(const std::unordered_set<std::string> &disabledSkills);
std::shared_ptr<AssistantFunction> FindAISkillFunction(const char *name, const std::unordered_set<std::string> &disabledSkills);
// The JSON array of the skills that are not disabled, as the model reads it.
std::string GetAISkillsListForModel();
