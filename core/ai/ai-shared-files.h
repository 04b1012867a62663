// Text files the assistant reads from a folder below the shared data folder
// (prompts, skills). A name may not leave its folder.
#pragma once

#include <string>

enum class AISharedFileResult
{
   READ,
   REFUSED,
   UNREADABLE
};

// Reads folder/name below the shared data folder into text; path receives
// the full path also when the file cannot be read.
AISharedFileResult ReadAISharedFile(const wchar_t *folder, const wchar_t *name, std::string *text, std::wstring *path);
