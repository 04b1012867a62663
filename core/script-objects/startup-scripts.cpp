// The start-up scripts: every "*.ovsl" file of the "scripts" folder of the
// shared data directory runs once at activation. They run with the server's
// rights and no security context, so only files the server's user or root
// own and nobody else may write are run.
#include "ovcore-script-objects.h"

#include "ovcore-script-env-housekeeper.h"
#include "ovcore-script-objects-trusted-file.h"

#include <ovdirs.h>
#include <ovlog.h>
#include <ovstring.h>
#include <ovunicode.h>

#include <dirent.h>
#include <strings.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace
{
constexpr const wchar_t *STARTUP_DEBUG_TAG = L"scripts";

bool IsStartupScriptName(const char *name)
{
   static const char suffix[] = ".ovsl";
   size_t length = strlen(name);
   return (length >= sizeof(suffix) - 1) && (strcasecmp(name + length - (sizeof(suffix) - 1), suffix) == 0);
}

void RunStartupScript(int folderFd, const char *name)
{
   wchar_t *wideName = WideStringFromUTF8String(name);
   String fileName(wideName);
   MemFree(wideName);

   int fd = -1;
   ScriptFileCheck check = OpenTrustedScriptFile(folderFd, name, &fd);
   if (check == ScriptFileCheck::CANNOT_OPEN)
   {
      ovlog_write_tag(OVLOG_ERROR, STARTUP_DEBUG_TAG, L"Cannot load startup script %ls", fileName.cstr());
      return;
   }
   if (check != ScriptFileCheck::TRUSTED)
   {
      ovlog_write_tag(OVLOG_WARNING, STARTUP_DEBUG_TAG, L"Startup script %ls skipped: %ls", fileName.cstr(), ScriptFileCheckReason(check));
      return;
   }
   std::string source;
   bool loaded = ReadScriptFile(fd, &source);
   close(fd);
   if (!loaded)
   {
      ovlog_write_tag(OVLOG_ERROR, STARTUP_DEBUG_TAG, L"Cannot load startup script %ls", fileName.cstr());
      return;
   }

   String message;
   switch (RunServerScriptText(source.c_str(), false, &message))
   {
   case ServerScriptOutcome::COMPILE_FAILED:
      ovlog_write_tag(OVLOG_ERROR, STARTUP_DEBUG_TAG, L"Cannot compile startup script %ls (%ls)", fileName.cstr(), message.cstr());
      break;
   case ServerScriptOutcome::RUNTIME_ERROR:
      ovlog_write_tag(OVLOG_ERROR, STARTUP_DEBUG_TAG, L"Runtime error in startup script %ls (%ls)", fileName.cstr(), message.cstr());
      break;
   case ServerScriptOutcome::COMPLETED:
      ovlog_debug_tag(STARTUP_DEBUG_TAG, 1, L"Startup script %ls completed successfully", fileName.cstr());
      break;
   }
}
} // namespace

void ExecuteStartupScripts()
{
   wchar_t folder[MAX_PATH];
   GetOrvaneDirectory(ovDirShared, folder);
   StringBuffer path(folder);
   path.append(L"/scripts");
   ovlog_debug_tag(STARTUP_DEBUG_TAG, 1, L"Running startup scripts from %ls", path.cstr());

   char *narrowPath = UTF8StringFromWideString(path.cstr());
   DIR *dir = opendir(narrowPath);
   MemFree(narrowPath);
   int count = 0;
   if (dir != nullptr)
   {
      struct dirent *entry;
      while ((entry = readdir(dir)) != nullptr)
      {
         if (!IsStartupScriptName(entry->d_name))
            continue;
         count++;
         RunStartupScript(dirfd(dir), entry->d_name);
      }
      closedir(dir);
   }
   ovlog_debug_tag(STARTUP_DEBUG_TAG, 1, L"%d startup scripts processed", count);
}
