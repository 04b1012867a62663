// The skill registry, its list and MCP forms, and the two ways a chat uses
// a skill: loaded into its own conversation, or delegated to a background
// conversation whose final answer alone comes back.
#include "ai-shared-files.h"
#include "ovcore-ai-chats.h"
#include "ovcore-ai-functions.h"
#include "ovcore-ai-skills.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovlog.h>
#include <ovunicode.h>

#include <map>
#include <mutex>

namespace
{
// Keeps a registry of skills, each a prompt text with optional functions, and serves it to
// clients, to MCP and to the model. Registration resolves the prompt once and stores the skill as
// a shared pointer, so a skill found under s_skillsLock can be used after the lock is released.
// The administrator's disabled list is not stored in the skill but consulted at lookup time.
// Chat::loadSkill adds a skill's functions to the running chat and returns its prompt, while
// Chat::delegateToSkill builds a second chat, loads the skill there and hands back only the
// answer.
constexpr wchar_t SKILLS_DEBUG_TAG[] = L"ai.skills";
constexpr uint32_t SKILL_FIELD_BASE = 0x50000000;
// Distance between the first fields of two skills in a message; five fields are in use, so a skill
// can gain more without moving the next one.
constexpr uint32_t SKILL_FIELD_STRIDE = 256;

const char DELEGATION_PROMPT[] =
    "You are executing a delegated task as a specialized agent within Orvane. Complete the task described below using the available "
    "functions. When done, provide a concise summary of what was accomplished and any relevant results. You cannot interact with the user: "
    "make reasonable decisions based on the information provided. If the task cannot be completed as stated or requires a decision you "
    "cannot make, do not guess - stop and report what is missing or which options exist, so that the calling agent can ask the user. Focus "
    "only on the specific task given.";

std::mutex s_skillsLock;
// Guarded by s_skillsLock. Being an ordered map, it makes the lists come out sorted by skill name.
std::map<std::string, std::shared_ptr<AssistantSkill>> s_skills;

const char *ModeName(SkillExecutionMode mode)
{
   return (mode == SKILL_MODE_DELEGATED) ? "delegated" : "loaded";
}

// The skill's prompt text: inline, or the file an "@" names; empty when the
// file cannot be read.
std::string ResolveSkillPrompt(const char *prompt)
{
   if (*prompt != '@')
      return prompt;
   // "@network.md" names the file network.md in the "skills" folder below the shared data folder.
   wchar_t *name = WideStringFromMBString(prompt + 1);
   std::string text;
   std::wstring path;
   // A refused name such as "../x" leaves path empty, so the warning then shows the name as it was
   // given.
   if (ReadAISharedFile(L"skills", name, &text, &path) != AISharedFileResult::READ)
      ovlog_write_tag(OVLOG_WARNING, SKILLS_DEBUG_TAG, L"Cannot load AI assistant skill file \"%ls\"", path.empty() ? name : path.c_str());
   MemFree(name);
   return text;
}

std::vector<std::shared_ptr<AssistantSkill>> EnabledSkills()
{
   // Fetched before s_skillsLock is taken, so the registry is not held locked during that call.
   std::unordered_set<std::string> disabled = GetAIDisabledSkills();
   std::vector<std::shared_ptr<AssistantSkill>> skills;
   std::lock_guard<std::mutex> lock(s_skillsLock);
   for (const auto &[name, skill] : s_skills)
      if (disabled.count(name) == 0)
         skills.push_back(skill);
   return skills;
}
} // namespace

void RegisterAIAssistantSkill(const char *name, const char *description, const char *prompt,
                              const std::vector<AssistantFunction> &functions, bool supportsDelegation, SkillExecutionMode defaultMode)
{
   {
      // This early check spares reading a prompt file for a name already in use. The lock is
      // dropped again so that file access does not block other users of the registry.
      std::lock_guard<std::mutex> lock(s_skillsLock);
      if (s_skills.count(name) != 0)
      {
         ovlog_write_tag(OVLOG_WARNING, SKILLS_DEBUG_TAG, L"AI assistant skill \"%hs\" already registered", name);
         return;
      }
   }
   std::string text = ResolveSkillPrompt(prompt);
   // An empty text means an unreadable or empty file, or an empty inline prompt; such a skill is
   // not registered at all.
   if (text.empty())
      return;
   auto skill = std::make_shared<AssistantSkill>(
       AssistantSkill{name, (description != nullptr) ? description : "", std::move(text), functions, supportsDelegation, defaultMode});
   std::lock_guard<std::mutex> lock(s_skillsLock);
   // emplace leaves an existing entry alone, so if another thread registered the same name while
   // the prompt was being read, that earlier skill stays.
   s_skills.emplace(name, skill);
}

void RegisterAIAssistantSkill(const char *name, const char *description, const char *prompt)
{
   // The short forms default to no functions, delegation allowed and loading into the caller's own
   // chat.
   RegisterAIAssistantSkill(name, description, prompt, {}, true, SKILL_MODE_LOADED);
}

void RegisterAIAssistantSkill(const char *name, const char *description, const char *prompt,
                              const std::vector<AssistantFunction> &functions)
{
   RegisterAIAssistantSkill(name, description, prompt, functions, true, SKILL_MODE_LOADED);
}

void RegisterAIAssistantSkill(const char *name, const char *description, const char *prompt, bool supportsDelegation,
                              SkillExecutionMode defaultMode)
{
   RegisterAIAssistantSkill(name, description, prompt, {}, supportsDelegation, defaultMode);
}

std::shared_ptr<AssistantSkill> FindAISkill(const char *name)
{
   std::lock_guard<std::mutex> lock(s_skillsLock);
   auto it = s_skills.find(name);
   // The shared pointer keeps the skill alive for the caller without the lock; null means the name
   // is unknown. Disabled skills are found too, so callers that act on a skill check
   // IsAISkillDisabled first.
   return (it != s_skills.end()) ? it->second : nullptr;
}

void FillAISkillsMessage(OVCPMessage *msg)
{
   std::unordered_set<std::string> disabled = GetAIDisabledSkills();
   std::lock_guard<std::mutex> lock(s_skillsLock);
   // The third skill starts at 0x50000000 + 2 * 256 = 0x50000200, with its name there and its
   // default mode at 0x50000204.
   uint32_t fieldId = SKILL_FIELD_BASE;
   for (const auto &[name, skill] : s_skills)
   {
      msg->setFieldFromUtf8String(fieldId, name.c_str());
      msg->setFieldFromUtf8String(fieldId + 1, skill->description.c_str());
      msg->setField(fieldId + 2, static_cast<int16_t>(disabled.count(name) != 0));
      msg->setField(fieldId + 3, static_cast<int16_t>(skill->supportsDelegation));
      msg->setFieldFromUtf8String(fieldId + 4, ModeName(skill->defaultMode));
      fieldId += SKILL_FIELD_STRIDE;
   }
   // Counts disabled skills as well, since they are sent with their flag set; the number has to
   // match the blocks written above, which the lock held since the loop ensures.
   msg->setField(VID_AI_SKILL_COUNT, static_cast<uint32_t>(s_skills.size()));
}

size_t GetAISkillCount()
{
   std::lock_guard<std::mutex> lock(s_skillsLock);
   return s_skills.size();
}

std::unordered_set<std::string> GetAISkillNames()
{
   std::unordered_set<std::string> names;
   std::lock_guard<std::mutex> lock(s_skillsLock);
   for (const auto &entry : s_skills)
      names.insert(entry.first);
   return names;
}

std::vector<std::shared_ptr<AssistantFunction>> GetAISkillFunctions(const std::unordered_set<std::string> &disabledSkills)
{
   std::vector<std::shared_ptr<AssistantFunction>> functions;
   std::lock_guard<std::mutex> lock(s_skillsLock);
   // Hands out copies, so a caller cannot change the registered skill through them. A function
   // name that occurs in two enabled skills appears twice in the result.
   for (const auto &[name, skill] : s_skills)
      if (disabledSkills.count(name) == 0)
         for (const AssistantFunction &function : skill->functions)
            functions.push_back(std::make_shared<AssistantFunction>(function));
   return functions;
}

std::shared_ptr<AssistantFunction> FindAISkillFunction(const char *name, const std::unordered_set<std::string> &disabledSkills)
{
   std::lock_guard<std::mutex> lock(s_skillsLock);
   // If several enabled skills have a function of this name, the skill whose name sorts first
   // wins.
   for (const auto &[skillName, skill] : s_skills)
      if (disabledSkills.count(skillName) == 0)
         for (const AssistantFunction &function : skill->functions)
            if (function.name == name)
               return std::make_shared<AssistantFunction>(function);
   return nullptr;
}

std::string GetAISkillsListForModel()
{
   json_t *list = json_array();
   // Disabled skills are left out altogether, so the model does not learn of them here, unlike
   // GetAISkillsAsJson, which lists them with a flag.
   for (const auto &skill : EnabledSkills())
   {
      json_t *entry = json_object();
      json_object_set_new(entry, "name", json_string(skill->name.c_str()));
      json_object_set_new(entry, "description", json_string(skill->description.c_str()));
      json_object_set_new(entry, "supports_delegation", json_boolean(skill->supportsDelegation));
      json_object_set_new(entry, "default_mode", json_string(ModeName(skill->defaultMode)));
      json_array_append_new(list, entry);
   }
   char *text = json_dumps(list, JSON_COMPACT);
   // Falls back to an empty JSON array so that the model still gets valid JSON if the dump fails.
   std::string result = (text != nullptr) ? text : "[]";
   free(text);
   json_decref(list);
   return result;
}

json_t *GetAISkillsAsJson()
{
   std::unordered_set<std::string> disabled = GetAIDisabledSkills();
   json_t *list = json_array();
   std::lock_guard<std::mutex> lock(s_skillsLock);
   for (const auto &[name, skill] : s_skills)
   {
      json_t *entry = json_object();
      json_object_set_new(entry, "name", json_string(name.c_str()));
      json_object_set_new(entry, "description", json_string(skill->description.c_str()));
      json_object_set_new(entry, "disabled", json_boolean(disabled.count(name) != 0));
      json_object_set_new(entry, "supportsDelegation", json_boolean(skill->supportsDelegation));
      json_object_set_new(entry, "defaultMode", json_string(ModeName(skill->defaultMode)));
      json_array_append_new(list, entry);
   }
   // The caller owns the returned reference and has to release it.
   return list;
}

json_t *GetMCPPromptsAsJson()
{
   json_t *list = json_array();
   for (const auto &skill : EnabledSkills())
   {
      json_t *entry = json_object();
      json_object_set_new(entry, "name", json_string(skill->name.c_str()));
      json_object_set_new(entry, "description", json_string(skill->description.c_str()));
      json_array_append_new(list, entry);
   }
   return list;
}

json_t *GetMCPPromptAsJson(const char *name)
{
   // Disabled and unknown names both give null, so the caller cannot tell them apart.
   if (IsAISkillDisabled(name))
      return nullptr;
   std::shared_ptr<AssistantSkill> skill = FindAISkill(name);
   if (skill == nullptr)
      return nullptr;
   json_t *prompt = json_object();
   json_object_set_new(prompt, "name", json_string(skill->name.c_str()));
   json_object_set_new(prompt, "description", json_string(skill->description.c_str()));
   json_object_set_new(prompt, "prompt", json_string(skill->prompt.c_str()));
   return prompt;
}

std::string Chat::loadSkill(const char *name)
{
   if (IsAISkillDisabled(name))
      return "Error: skill is disabled by administrator";
   std::shared_ptr<AssistantSkill> skill = FindAISkill(name);
   if (skill == nullptr)
      return "Error: skill not found";
   // Read before the chat's lock is taken. A function can be disabled on its own even though its
   // skill is enabled.
   std::unordered_set<std::string> disabledFunctions = GetAIDisabledFunctions();
   LockGuardT<Mutex> guard(m_lock);
   for (const AssistantFunction &function : skill->functions)
   {
      // A function the chat already has keeps its place, so loading a skill twice adds nothing the
      // second time but still returns the prompt.
      if ((disabledFunctions.count(function.name) != 0) || (m_functions.count(function.name) != 0))
         continue;
      addFunction(std::make_shared<AssistantFunction>(function));
      ovlog_debug_tag(SKILLS_DEBUG_TAG, 6, L"Loaded AI assistant function \"%hs\" from skill \"%hs\"", function.name.c_str(), name);
   }
   // Needed after the additions, so that the schema offered to the model includes the new
   // functions.
   rebuildToolSchema();
   return skill->prompt;
}

std::string Chat::delegateToSkill(const char *name, const char *task)
{
   if (IsAISkillDisabled(name))
      return "Error: skill is disabled by administrator";
   std::shared_ptr<AssistantSkill> skill = FindAISkill(name);
   if (skill == nullptr)
      return "Error: skill not found";
   if (!skill->supportsDelegation)
      return "Error: skill does not support delegation";
   ovlog_debug_tag(SKILLS_DEBUG_TAG, 4, L"Delegating task to skill \"%hs\"", name);

   // The delegate acts for the same user as this chat but starts with its own system prompt and
   // none of this conversation, so the task text has to carry everything it needs.
   Chat delegate(nullptr, nullptr, m_userId, DELEGATION_PROMPT, false, true);
   delegate.setProviderSlot("delegation");
   // A delegated task cannot delegate again.
   delegate.m_functions.erase("delegate-to-skill");
   delegate.rebuildToolSchema();
   std::string loaded = delegate.loadSkill(name);
   // loadSkill reports failure only through its text, so this prefix is the one sign of it, and a
   // skill's prompt must not begin with "Error:". The skill may have been disabled since the check
   // at the top.
   if (loaded.compare(0, 6, "Error:") == 0)
   {
      ovlog_debug_tag(SKILLS_DEBUG_TAG, 4, L"Failed to load skill \"%hs\" into delegation chat: %hs", name, loaded.c_str());
      return loaded;
   }
   // loadSkill only returns the prompt and does not add it to the conversation, so it is added
   // here, ahead of the task.
   delegate.addMessage("system", skill->prompt.c_str());
   char *answer = delegate.sendRequest(task, nullptr);
   if (answer == nullptr)
   {
      ovlog_debug_tag(SKILLS_DEBUG_TAG, 4, L"Skill \"%hs\" delegation failed - no response", name);
      return "Error: delegation failed - no response from skill";
   }
   std::string result = answer;
   // The answer is a C string owned by the caller of sendRequest, hence the copy and the free.
   free(answer);
   ovlog_debug_tag(SKILLS_DEBUG_TAG, 4, L"Skill \"%hs\" delegation completed successfully", name);
   return result;
}
