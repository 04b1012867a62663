// Folders of the installation: the defaults found from where the executable and the library lie,
// each one moved by its environment variable.
#include "ovdirs.h"
#include "ovmutex.h"
#include "ovstring.h"
#include "ovunicode.h"

#include <algorithm>
#include <climits>
#include <dlfcn.h>
#include <unistd.h>

static FastMutex s_dataDirLock;
static String s_dataDirOverride;

static String DropLastComponent(const String &path)
{
   ssize_t slash = -1;
   for (size_t i = 0; i < path.length(); i++)
      if (path.charAt(i) == L'/')
         slash = static_cast<ssize_t>(i);
   if (slash < 0)
      return String(L".");
   return (slash == 0) ? String(L"/") : path.left(static_cast<size_t>(slash));
}

static String LastComponent(const String &path)
{
   return path.substring(DropLastComponent(path).length() + 1);
}

static String StripTrailingSeparators(String path)
{
   size_t len = path.length();
   while (len > 1 && path.charAt(len - 1) == L'/')
      len--;
   return path.left(len);
}

static String ExecutableFolder()
{
   char path[PATH_MAX];
   ssize_t len = readlink("/proc/self/exe", path, sizeof(path) - 1);
   if (len <= 0)
      return String(L".");
   path[len] = 0;
   return DropLastComponent(String(path));
}

static String LibraryFolder()
{
   Dl_info info;
   if (dladdr(reinterpret_cast<void *>(&GetOrvaneDirectory), &info) == 0 || info.dli_fname == nullptr)
      return ExecutableFolder();
   char resolved[PATH_MAX];
   const char *file = (realpath(info.dli_fname, resolved) != nullptr) ? resolved : info.dli_fname;
   return DropLastComponent(String(file));
}

static String InstallationPrefix()
{
   String prefix = DropLastComponent(LibraryFolder());
   // Multi-arch layouts keep libraries one level deeper: <prefix>/lib/<arch>.
   if (LastComponent(prefix).equals(L"lib"))
      prefix = DropLastComponent(prefix);
   return prefix;
}

static String DefaultFolder(OrvaneDirectoryType type)
{
   switch (type)
   {
      case ovDirBinaries: return ExecutableFolder();
      case ovDirData: return String(L"/var/lib/orvane");
      case ovDirConfiguration: return String(L"/etc");
      case ovDirLibraries: return LibraryFolder();
      case ovDirShared:
      {
         String prefix = InstallationPrefix();
         return (prefix.equals(L"/") ? String() : prefix) + L"/share/orvane";
      }
   }
   return String(L".");
}

static const char *OverrideVariable(OrvaneDirectoryType type)
{
   static const char *names[] = {"ORVANE_BINDIR", "ORVANE_DATADIR", "ORVANE_CONFDIR", "ORVANE_LIBDIR", "ORVANE_SHAREDIR"};
   return (type >= 0 && type < static_cast<int>(countof(names))) ? names[type] : nullptr;
}

void GetOrvaneDirectory(OrvaneDirectoryType type, wchar_t *buffer, size_t size)
{
   if (size == 0)
      return;
   String folder;
   if (type == ovDirData)
   {
      FastLockGuard guard(s_dataDirLock);
      folder = s_dataDirOverride;
   }
   if (folder.isEmpty())
   {
      const char *variable = OverrideVariable(type);
      const char *value = (variable != nullptr) ? getenv(variable) : nullptr;
      folder = (value != nullptr && *value != 0) ? String(value) : DefaultFolder(type);
   }
   folder = StripTrailingSeparators(folder);
   size_t len = std::min(folder.length(), size - 1);
   wmemcpy(buffer, folder.cstr(), len);
   buffer[len] = 0;
}

void SetOrvaneDataDirectory(const wchar_t *path)
{
   FastLockGuard guard(s_dataDirLock);
   s_dataDirOverride = (path != nullptr) ? path : L"";
}
