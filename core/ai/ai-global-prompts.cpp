// Texts every new chat gets in its system prompt, from server modules and
// from files of the "prompts" folder below the shared data folder. A file
// name may not leave that folder.
#include "ai-debug-tags.h"
#include "ai-shared-files.h"
#include "ovcore-ai.h"

#include <ovlog.h>

#include <string>
#include <vector>

namespace
{
std::vector<std::string> s_globalPrompts;
} // namespace

void AddAIAssistantPrompt(const char *text)
{
   if ((text != nullptr) && (*text != 0))
      s_globalPrompts.emplace_back(text);
}

bool AddAIAssistantPromptFromFile(const wchar_t *fileName)
{
   std::string text;
   std::wstring path;
   AISharedFileResult result = ReadAISharedFile(L"prompts", fileName, &text, &path);
   if (result == AISharedFileResult::REFUSED)
   {
      ovlog_write_tag(OVLOG_WARNING, AI_ASSISTANT_DEBUG_TAG, L"AI assistant prompt file name \"%ls\" refused", fileName);
      return false;
   }
   if (result == AISharedFileResult::UNREADABLE)
   {
      ovlog_write_tag(OVLOG_WARNING, AI_ASSISTANT_DEBUG_TAG, L"Cannot load AI assistant prompt file \"%ls\"", path.c_str());
      return false;
   }
   AddAIAssistantPrompt(text.c_str());
   return true;
}

const std::vector<std::string> &GetAIAssistantPrompts()
{
   return s_globalPrompts;
}
