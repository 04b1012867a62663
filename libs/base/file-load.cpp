// A whole file read at once: its bytes, or one text for templates and other small files.
#include "ovfileio.h"
#include "ovtypes.h"
#include "ovunicode.h"

#include <cstdio>
#include <string>

bool LoadFileBytes(const wchar_t *path, std::string *content)
{
   char *name = UTF8StringFromWideString(path);
   FILE *file = fopen(name, "rb");
   MemFree(name);
   if (file == nullptr)
      return false;
   content->clear();
   char block[16384];
   size_t count;
   while ((count = fread(block, 1, sizeof(block), file)) > 0)
      content->append(block, count);
   bool failed = ferror(file) != 0;
   fclose(file);
   return !failed;
}

char *LoadFileAsUTF8String(const wchar_t *path)
{
   std::string content;
   return LoadFileBytes(path, &content) ? MemCopyStringA(content.c_str()) : nullptr;
}
