#include "launcher.h"

#include <ovcore-config.h>
#include <ovterminal.h>
#include <ovunicode.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

int GenerateConfigFile(const StringList &entries)
{
   FindConfigFile();
   WriteToTerminalEx(L"Using configuration file \"%ls\"\n", g_szConfigFile);

   char *path = UTF8StringFromWideString(g_szConfigFile);
   FILE *file = fopen(path, "w");
   MemFree(path);
   if (file == nullptr)
   {
      WriteToTerminalEx(L"Cannot create file \"%ls\" (%s)", g_szConfigFile, strerror(errno));
      return 1;
   }

   time_t now = time(nullptr);
   fprintf(file, "#\n# Configuration file generated on %s#\n\n", ctime(&now));
   for (int i = 0; i < entries.size(); i++)
   {
      char *entry = UTF8StringFromWideString(entries.get(i));
      fprintf(file, "%s\n", entry);
      MemFree(entry);
   }
   bool written = (fclose(file) == 0);
   return written ? 0 : 1;
}
