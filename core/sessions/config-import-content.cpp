// The entry of every configuration import: the form told by the first
// non-blank character, one import at a time, and the server's templates
// folder imported at activation.
#include "ovcore-config-tools-import-flags.h"
#include "ovcore-events-import.h"
#include "ovcore-script-objects-trusted-file.h"
#include "ovcore-sessions-config-import.h"

#include <ovconfig.h>
#include <ovdirs.h>
#include <ovlog.h>
#include <ovmutex.h>
#include <ovrcc.h>
#include <ovunicode.h>

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
const wchar_t *const CONTENT_LABEL = L"ImportConfigFromContent()";

// Two imports that interleave could each find an element missing and both
// create it, or merge a parser text the other is rewriting.
Mutex s_importLock;

// Creates the context even though no import took place, so the caller has a log to show and an
// object to delete, as after a real import.
uint32_t FailedImport(const wchar_t *message, ImportContext **context)
{
   *context = new ImportContext();
   (*context)->log(IMPORT_LOG_ERROR, CONTENT_LABEL, L"%ls", message);
   return RCC_CONFIG_PARSE_ERROR;
}

// Parses the text into a Config before anything is stored, so malformed XML changes nothing. The
// content must end with a zero, since its length is taken with strlen.
uint32_t ImportXml(const char *content, uint32_t flags, uint32_t importingUserId, ImportContext **context)
{
   ovlog_debug_tag(L"import", 4, L"Importing XML configuration (legacy)");
   Config config;
   if (!config.loadXmlConfigFromMemory(content, strlen(content), L"<import>", "configuration", false))
      return FailedImport(L"XML configuration parse error", context);
   return ImportConfig(config, flags, importingUserId, context);
}

// Ignores case. The length tests keep the pointer inside the name and refuse a bare suffix:
// "a.XML" has length 5 and is compared from offset 1, while ".xml" with length 4 is turned down.
bool HasConfigurationSuffix(const char *name)
{
   size_t length = strlen(name);
   return ((length > 4) && !strcasecmp(name + length - 4, ".xml")) || ((length > 5) && !strcasecmp(name + length - 5, ".json"));
}

// The folder is read only when no one but the server's user or root can
// have put files into it.
bool IsTrustedFolder(int fd)
{
   // The open descriptor is examined, not the path, so the answer holds for the very folder that
   // is then listed. Mode 0755 passes, while 0775 fails on the group's write bit.
   struct stat st;
   return (fstat(fd, &st) == 0) && S_ISDIR(st.st_mode) && ((st.st_uid == geteuid()) || (st.st_uid == 0)) &&
          ((st.st_mode & (S_IWGRP | S_IWOTH)) == 0);
}

// Sorted because readdir promises no order, and the order decides which file is imported last. The
// sort is by bytes: "10.xml" comes before "2.xml".
std::vector<std::string> ConfigurationFileNames(int folderFd)
{
   std::vector<std::string> names;
   // closedir also closes the descriptor it was given, so it gets a duplicate; the caller still
   // opens the files through folderFd.
   DIR *dir = fdopendir(dup(folderFd));
   if (dir == nullptr)
      return names;
   struct dirent *entry;
   while ((entry = readdir(dir)) != nullptr)
   {
      if (HasConfigurationSuffix(entry->d_name))
         names.emplace_back(entry->d_name);
   }
   closedir(dir);
   std::sort(names.begin(), names.end());
   return names;
}

bool ImportConfigurationFile(int folderFd, const std::string &name, const wchar_t *folder, uint32_t flags)
{
   // Serves the log messages only; the file itself is opened by its name relative to the folder's
   // descriptor.
   String path = String(folder) + L"/" + String(name.c_str());
   int fd;
   ScriptFileCheck check = OpenTrustedScriptFile(folderFd, name.c_str(), &fd);
   if (check != ScriptFileCheck::TRUSTED)
   {
      ovlog_write_tag(OVLOG_WARNING, L"import", L"Configuration file %ls skipped: %ls", path.cstr(), ScriptFileCheckReason(check));
      return false;
   }
   std::string content;
   bool read = ReadScriptFile(fd, &content);
   close(fd);
   if (!read)
   {
      ovlog_debug_tag(L"import", 1, L"Error opening configuration file %ls", path.cstr());
      return false;
   }
   ImportContext *context;
   // No client is behind this import, so the user id is 0. The context is deleted whatever the
   // result, which requires ImportConfigFromContent to set it on every path.
   uint32_t rcc = ImportConfigFromContent(content.c_str(), flags, 0, &context);
   delete context;
   if (rcc != RCC_SUCCESS)
   {
      ovlog_debug_tag(L"import", 1, L"Error importing configuration from %ls (RCC=%u)", path.cstr(), rcc);
      return false;
   }
   ovlog_debug_tag(L"import", 3, L"Configuration imported from %ls", path.cstr());
   return true;
}
} // namespace

uint32_t ImportConfigFromContent(const char *content, uint32_t flags, uint32_t importingUserId, ImportContext **context)
{
   const char *start = content;
   // The test for zero is needed because strchr also finds the terminating zero; without it blank
   // content would be read past its end.
   while ((start != nullptr) && (*start != 0) && (strchr(" \t\n\v\f\r", *start) != nullptr))
      start++;
   if ((start == nullptr) || ((*start != '<') && (*start != '{')))
      return FailedImport(L"Unknown configuration format", context);
   // Held until the function returns, so it also covers the allStored() check. Content of unknown
   // form is refused without waiting for a running import.
   LockGuard lock(s_importLock);
   uint32_t rcc;
   if (*start == '<')
   {
      rcc = ImportXml(start, flags, importingUserId, context);
   }
   else
   {
      ovlog_debug_tag(L"import", 4, L"Importing JSON configuration");
      rcc = ImportConfigFromJson(start, flags, importingUserId, context);
   }
   // An import that reports success but could not store everything becomes a database failure; any
   // other error code is passed on unchanged.
   return ((rcc == RCC_SUCCESS) && !(*context)->allStored()) ? RCC_DB_FAILURE : rcc;
}

void ImportConfigurationFiles(bool replace)
{
   wchar_t shared[MAX_PATH];
   GetOrvaneDirectory(ovDirShared, shared);
   String folder = String(shared) + L"/templates";
   ovlog_debug_tag(L"import", 1, L"Import configuration files from %ls", folder.cstr());
   char *folderPath = UTF8StringFromWideString(folder.cstr());
   // O_NOFOLLOW refuses a symbolic link in place of the folder itself, and O_DIRECTORY refuses
   // anything that is not a folder.
   int folderFd = open(folderPath, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
   MemFree(folderPath);
   int imported = 0;
   if (folderFd != -1)
   {
      if (IsTrustedFolder(folderFd))
      {
         for (const std::string &name : ConfigurationFileNames(folderFd))
         {
            // A file that fails is not counted and does not stop the ones after it. Without
            // replace the flags are 0, so no update is asked for.
            if (ImportConfigurationFile(folderFd, name, folder.cstr(), replace ? IMPORT_UPDATE_ALL : 0))
               imported++;
         }
      }
      else
      {
         ovlog_write_tag(OVLOG_WARNING, L"import", L"Configuration folder %ls skipped: it is owned by neither the server's user nor root, or its group or other users may write it",
                         folder.cstr());
      }
      close(folderFd);
   }
   ovlog_debug_tag(L"import", 1, L"%d configuration files processed", imported);
}
