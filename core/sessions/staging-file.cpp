// Staging files created exclusively, so two transfers never share one.
#include "staging-file.h"

#include <ovunicode.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

String CreateStagingFile(const String &folder, const char *prefix, const char *suffix)
{
   char *utf8Folder = UTF8StringFromWideString(folder.cstr());
   std::string path = std::string(utf8Folder) + "/" + prefix + "XXXXXX" + suffix;
   free(utf8Folder);
   int fd = mkostemps(path.data(), static_cast<int>(strlen(suffix)), O_CLOEXEC);
   if (fd == -1)
      return String();
   close(fd);
   return String(path.c_str());
}
