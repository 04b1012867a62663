// Texts every new chat gets in its system prompt, from server modules and
// from files of the "prompts" folder below the shared data folder. A file
// name may not leave that folder.
#include "ai-debug-tags.h"
#include "ovcore-ai.h"

#include <ovdirs.h>
#include <ovlog.h>
#include <ovunicode.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> s_globalPrompts;

bool IsSafePromptFileName(const wchar_t *name)
{
   return (*name != 0) && (*name != L'/') && (wcsstr(name, L"..") == nullptr);
}
} // namespace

void AddAIAssistantPrompt(const char *text)
{
   if ((text != nullptr) && (*text != 0))
      s_globalPrompts.emplace_back(text);
}

bool AddAIAssistantPromptFromFile(const wchar_t *fileName)
{
   if (!IsSafePromptFileName(fileName))
   {
      ovlog_write_tag(OVLOG_WARNING, AI_ASSISTANT_DEBUG_TAG, L"AI assistant prompt file name \"%ls\" refused", fileName);
      return false;
   }
   wchar_t folder[MAX_PATH];
   GetOrvaneDirectory(ovDirShared, folder, MAX_PATH);
   std::wstring path = std::wstring(folder) + L"/prompts/" + fileName;
   char *utf8Path = UTF8StringFromWideString(path.c_str());
   std::ifstream file(utf8Path, std::ios::binary);
   MemFree(utf8Path);
   if (!file)
   {
      ovlog_write_tag(OVLOG_WARNING, AI_ASSISTANT_DEBUG_TAG, L"Cannot load AI assistant prompt file \"%ls\"", path.c_str());
      return false;
   }
   std::stringstream text;
   text << file.rdbuf();
   AddAIAssistantPrompt(text.str().c_str());
   return true;
}

const std::vector<std::string> &GetAIAssistantPrompts()
{
   return s_globalPrompts;
}
