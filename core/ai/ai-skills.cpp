// The skill registry, which holds no skill until skills are built: the
// lookups find nothing and the model's skill list is empty.
#include "ovcore-ai-functions.h"
#include "ovcore-ai-skills.h"

#include <ovcp-fields.h>
#include <ovcp.h>

void FillAISkillsMessage(OVCPMessage *msg)
{
   msg->setField(VID_AI_SKILL_COUNT, static_cast<uint32_t>(0));
}

std::unordered_set<std::string> GetAISkillNames()
{
   return {};
}

std::vector<std::shared_ptr<AssistantFunction>> GetAISkillFunctions(const std::unordered_set<std::string> &)
{
   return {};
}

std::shared_ptr<AssistantFunction> FindAISkillFunction(const char *, const std::unordered_set<std::string> &)
{
   return nullptr;
}

std::string GetAISkillsListForModel()
{
   return "[]";
}
