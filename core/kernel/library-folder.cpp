// The folder of the server's plug-ins, the libraries in it with a given extension in name order,
// and the opening of one with its failure logged.
#include "library-folder.h"

#include "ovcore-kernel-config.h"

#include <ovdirs.h>
#include <ovlog.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <dirent.h>
#include <strings.h>

String GetServerLibraryFolder()
{
   if (g_orvanedLibDir[0] != 0)
      return String(g_orvanedLibDir);
   wchar_t folder[MAX_PATH];
   GetOrvaneDirectory(ovDirLibraries, folder);
   return String(folder);
}

static bool HasExtension(const char *fileName, const char *extension)
{
   size_t length = strlen(fileName);
   size_t extensionLength = strlen(extension);
   return length >= extensionLength && strcasecmp(fileName + length - extensionLength, extension) == 0;
}

std::vector<String> ListPluginLibraries(const String &folder, const char *extension)
{
   std::vector<String> paths;
   char *utf8Folder = folder.getUTF8String();
   DIR *dir = opendir(utf8Folder);
   MemFree(utf8Folder);
   if (dir == nullptr)
      return paths;
   for (struct dirent *entry = readdir(dir); entry != nullptr; entry = readdir(dir))
   {
      if (HasExtension(entry->d_name, extension))
         paths.push_back(folder + L"/" + String(entry->d_name));
   }
   closedir(dir);
   std::sort(paths.begin(), paths.end(), [](const String &a, const String &b) { return wcscmp(a.cstr(), b.cstr()) < 0; });
   return paths;
}

HMODULE OpenPluginLibrary(const String &path, const wchar_t *logTag)
{
   wchar_t errorText[512];
   HMODULE handle = DLOpen(path, errorText, countof(errorText));
   if (handle == nullptr)
      ovlog_write_tag(OVLOG_ERROR, logTag, L"Unable to load module \"%ls\" (%ls)", path.cstr(), errorText);
   return handle;
}
