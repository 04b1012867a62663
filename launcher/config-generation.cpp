// The -G option: a configuration file written from the -A entries under a dated header, readable
// by its owner only since an entry may hold a database password in clear.
#include "launcher.h"

#include <ovcore-kernel-config.h>
#include <ovterminal.h>
#include <ovunicode.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

int GenerateConfigFile(const StringList &entries)
{
   FindConfigFile();
   WriteToTerminalEx(L"Using configuration file \"%ls\"\n", g_szConfigFile);

   // The entries may carry a database password in clear.
   char *path = UTF8StringFromWideString(g_szConfigFile);
   int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
   FILE *file = (fd != -1) ? fdopen(fd, "w") : nullptr;
   int error = errno;
   MemFree(path);
   if (file == nullptr)
   {
      WriteToTerminalEx(L"Cannot create file \"%ls\" (%s)", g_szConfigFile, strerror(error));
      if (fd != -1)
         close(fd);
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
