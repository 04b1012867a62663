// Staging files created exclusively, so two transfers never share one, and
// the mode a staged file takes once it is stored.
#include "staging-file.h"

#include <ovunicode.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace
{
constexpr mode_t OWNER_ONLY_MASK = 077;

// Read, not set and restored, since between the two calls another thread
// would create its files under the cleared mask. Unknown, the file stays
// owner-only.
mode_t ProcessUmask()
{
   std::ifstream status("/proc/self/status");
   std::string line;
   while (std::getline(status, line))
   {
      if (line.compare(0, 6, "Umask:") != 0)
         continue;
      char *end = nullptr;
      unsigned long mask = strtoul(line.c_str() + 6, &end, 8);
      return ((end != line.c_str() + 6) && (mask <= 0777)) ? static_cast<mode_t>(mask) : OWNER_ONLY_MASK;
   }
   return OWNER_ONLY_MASK;
}
} // namespace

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

bool GiveStagedFileCreationMode(const char *path)
{
   return chmod(path, 0666 & ~ProcessUmask()) == 0;
}
