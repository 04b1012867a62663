// Who holds the lock: the name this server records for itself and the tests
// of a recorded holder that only this host can answer truthfully.
#include "db-lock.h"
#include "ovcore-kernel-localhost.h"

#include <ovinetaddr.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <cwctype>
#include <strings.h>
#include <unistd.h>

// The file name of a process's executable. The kernel marks a binary replaced
// since the process started (a package upgrade) with " (deleted)"; the
// process is still the same program.
static bool ReadExecutableName(const char *link, std::string *name)
{
   char path[PATH_MAX];
   ssize_t length = readlink(link, path, sizeof(path) - 1);
   if (length < 0)
      return false;
   path[length] = 0;
   static const char deleted[] = " (deleted)";
   size_t size = static_cast<size_t>(length);
   if (size > sizeof(deleted) - 1 && !strcmp(path + size - (sizeof(deleted) - 1), deleted))
      path[size - (sizeof(deleted) - 1)] = 0;
   const char *slash = strrchr(path, '/');
   *name = (slash != nullptr) ? slash + 1 : path;
   return true;
}

bool IsServerProcessRunning(pid_t pid)
{
   if (pid <= 0 || pid == getpid())
      return false;
   std::string self, other;
   if (!ReadExecutableName("/proc/self/exe", &self))
      return true;
   char link[64];
   snprintf(link, sizeof(link), "/proc/%d/exe", static_cast<int>(pid));
   if (!ReadExecutableName(link, &other))
      return errno == EACCES || errno == EPERM;
   return strcasecmp(self.c_str(), other.c_str()) == 0;
}

std::wstring LocalLockHolderName()
{
   String address = GetLocalIpAddress();
   if (!address.isEmpty())
      return address.cstr();
   wchar_t name[256];
   return (GetLocalHostName(name, 256, false) != nullptr) ? name : L"";
}

bool IsLocalHostName(const std::wstring &name)
{
   wchar_t local[256];
   return !name.empty() && GetLocalHostName(local, 256, false) != nullptr && !wcscasecmp(name.c_str(), local);
}
