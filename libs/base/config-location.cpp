// Where the server's configuration file is: the ORVANED_CONFIG variable, else the file in the
// installation's configuration folder.
#include "ovdirs.h"
#include "ovstring.h"

#include <cwchar>

void ResolveConfigFileLocation(wchar_t *path, size_t size, const wchar_t *fileName)
{
   if (size == 0 || (path[0] != 0 && wcscmp(path, CONFIG_FILE_SEARCH_PLACEHOLDER) != 0))
      return;

   const char *fromEnvironment = getenv("ORVANED_CONFIG");
   if (fromEnvironment != nullptr && *fromEnvironment != 0)
   {
      String value(fromEnvironment);
      wcsncpy(path, value.cstr(), size - 1);
      path[size - 1] = 0;
      return;
   }

   wchar_t folder[MAX_PATH];
   GetOrvaneDirectory(ovDirConfiguration, folder, MAX_PATH);
   swprintf(path, size, L"%ls/%ls", folder, fileName);
}
