// A whole file read into one text, for templates and other small files read at once.
#include "ovfileio.h"
#include "ovtypes.h"
#include "ovunicode.h"

#include <cstdio>
#include <string>

char *LoadFileAsUTF8String(const wchar_t *path)
{
   char *name = UTF8StringFromWideString(path);
   FILE *file = fopen(name, "rb");
   MemFree(name);
   if (file == nullptr)
      return nullptr;
   std::string content;
   char block[16384];
   size_t count;
   while ((count = fread(block, 1, sizeof(block), file)) > 0)
      content.append(block, count);
   bool failed = ferror(file) != 0;
   fclose(file);
   return failed ? nullptr : MemCopyStringA(content.c_str());
}
