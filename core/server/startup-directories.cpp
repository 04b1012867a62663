// The server's data directory and its fixed subdirectories. They hold keys,
// certificates and uploaded files, so everything created here is readable by
// the server's own account only.
#include "server-internal.h"

#include <ovlog.h>
#include <ovunicode.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>

// Makes sure the data directory and its subdirectories exist before the server uses them.
// PrepareDataDirectory creates the root with any missing parents, then hands each fixed name to
// PrepareSubdirectory, which makes a single level and so needs the root in place. Directories that
// already exist are accepted and keep their permissions.
#define DEBUG_TAG L"startup"

static const mode_t DATA_DIRECTORY_MODE = 0700;

static std::string NarrowPath(const wchar_t *path)
{
   char *utf8 = UTF8StringFromWideString(path);
   std::string result(utf8);
   MemFree(utf8);
   return result;
}

// stat follows symbolic links, so a link to a directory passes. Any stat failure, including denied
// access, gives false.
static bool IsDirectory(const std::string &path)
{
   struct stat st;
   return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Like "mkdir -p": every missing folder on the way is created.
static bool CreateDirectoryTree(const std::string &path)
{
   // The search starts at 1 to skip the root slash: "/var/lib/x" creates "/var", then "/var/lib",
   // and the last mkdir makes the full path.
   for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
   {
      std::string parent = path.substr(0, slash);
      // A file in the place of a parent also gives EEXIST and is passed over here; the next mkdir
      // below it then fails.
      if (mkdir(parent.c_str(), DATA_DIRECTORY_MODE) != 0 && errno != EEXIST)
         return false;
   }
   return mkdir(path.c_str(), DATA_DIRECTORY_MODE) == 0 || (errno == EEXIST && IsDirectory(path));
}

static bool PrepareSubdirectory(const std::wstring &path)
{
   std::string narrowPath = NarrowPath(path.c_str());
   struct stat st;
   if (stat(narrowPath.c_str(), &st) == 0)
   {
      if (S_ISDIR(st.st_mode))
         return true;
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"Cannot create data directory \"%ls\" (file with same name already exists)", path.c_str());
      return false;
   }
   // Also reached when stat failed for a reason other than absence; the errno of mkdir then
   // supplies the logged cause.
   if (mkdir(narrowPath.c_str(), DATA_DIRECTORY_MODE) != 0)
   {
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"Error creating data directory \"%ls\" (%s)", path.c_str(), strerror(errno));
      return false;
   }
   ovlog_write_tag(OVLOG_INFO, DEBUG_TAG, L"Data directory \"%ls\" successfully created", path.c_str());
   return true;
}

bool PrepareDataDirectory(const wchar_t *dataDirectory)
{
   std::string narrowPath = NarrowPath(dataDirectory);
   if (!IsDirectory(narrowPath))
   {
      if (!CreateDirectoryTree(narrowPath))
      {
         ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"Data directory \"%ls\" does not exist and cannot be created, or is inaccessible",
                         dataDirectory);
         return false;
      }
      ovlog_write_tag(OVLOG_INFO, DEBUG_TAG, L"Data directory \"%ls\" successfully created", dataDirectory);
   }

   static const wchar_t *subdirectories[] = {L"packages", L"backgrounds", L"housekeeper", L"images", L"files", L"crl", L"mibs", L"cert"};
   for (const wchar_t *name : subdirectories)
   {
      // The first failure ends the loop. Directories made so far stay, and a later start accepts
      // them as they are.
      if (!PrepareSubdirectory(std::wstring(dataDirectory) + L"/" + name))
         return false;
   }
   return true;
}
