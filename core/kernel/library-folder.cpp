#include "library-folder.h"

#include "ovcore-config.h"

#include <ovdirs.h>

String GetServerLibraryFolder()
{
   if (g_orvanedLibDir[0] != 0)
      return String(g_orvanedLibDir);
   wchar_t folder[MAX_PATH];
   GetOrvaneDirectory(ovDirLibraries, folder);
   return String(folder);
}
