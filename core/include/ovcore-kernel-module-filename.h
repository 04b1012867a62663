// The file name a server module entry stands for. The server's loader, the
// database manager's loader and the module information tool all use it, so
// each finds the same file for the same name: the entry as it stands when it
// ends in ".ovm" or ".dll" (any case), else the entry with ".ovm" appended.
// At most MAX_PATH - 1 characters of the entry are kept.
#pragma once

#include <ovstring.h>
#include <ovtypes.h>
#include <cwchar>

inline String ServerModuleFileName(const wchar_t *entry)
{
   String name = String(entry).left(MAX_PATH - 1);
   auto endsWith = [&name](const wchar_t *suffix) {
      size_t length = wcslen(suffix);
      return name.length() >= length && wcscasecmp(name.cstr() + name.length() - length, suffix) == 0;
   };
   if (endsWith(L".ovm") || endsWith(L".dll"))
      return name;
   return name + L".ovm";
}
