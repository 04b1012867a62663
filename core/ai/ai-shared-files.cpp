// Reading the assistant's text files below the shared data folder, with the
// name kept inside its folder.
#include "ai-shared-files.h"

#include <ovdirs.h>
#include <ovunicode.h>

#include <cwchar>
#include <fstream>
#include <sstream>

AISharedFileResult ReadAISharedFile(const wchar_t *folder, const wchar_t *name, std::string *text, std::wstring *path)
{
   if ((*name == 0) || (*name == L'/') || (wcsstr(name, L"..") != nullptr))
      return AISharedFileResult::REFUSED;
   wchar_t shared[MAX_PATH];
   GetOrvaneDirectory(ovDirShared, shared, MAX_PATH);
   *path = std::wstring(shared) + L"/" + folder + L"/" + name;
   char *utf8Path = UTF8StringFromWideString(path->c_str());
   std::ifstream file(utf8Path, std::ios::binary);
   MemFree(utf8Path);
   if (!file)
      return AISharedFileResult::UNREADABLE;
   std::stringstream content;
   content << file.rdbuf();
   *text = content.str();
   return AISharedFileResult::READ;
}
