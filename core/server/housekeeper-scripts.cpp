// Site-specific clean-up scripts in the housekeeper folder. They run with the
// server's database rights, so only files that nobody but the server's own
// user or root can have written are run, and a missing folder is created
// private.
#include "housekeeper-internal.h"

#include <ovcore-config-tools.h>
#include <ovcore-script-env-housekeeper.h>
#include <ovcore-script-objects-trusted-file.h>
#include <ovdb.h>
#include <ovlog.h>
#include <ovunicode.h>

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

// Walks one folder and runs the files whose suffix marks them as OVSL or SQL scripts.
// RunHousekeeperScripts classifies the entries by name and hands scripts to RunScriptFile, which
// opens them relative to the open folder, checks them and passes the checked descriptor to the
// runner for their kind. A script that is refused or fails is logged and the walk goes on, while
// the throttle can pause or end it between entries.
enum class ScriptKind
{
   NONE,
   OVSL,
   SQL
};

// Ignores case. For CLEAN.SQL and .sql the lengths are 9 and 4, so the comparison starts at offset
// 5. The length test must come first, because a shorter name would make the size_t subtraction
// wrap.
static bool HasSuffix(const char *name, const char *suffix)
{
   size_t length = strlen(name), suffixLength = strlen(suffix);
   return length >= suffixLength && strcasecmp(name + length - suffixLength, suffix) == 0;
}

static ScriptKind KindOfScript(const char *name)
{
   if (HasSuffix(name, ".ovsl"))
      return ScriptKind::OVSL;
   if (HasSuffix(name, ".sql"))
      return ScriptKind::SQL;
   return ScriptKind::NONE;
}

static void RunOVSLScript(int fd, const wchar_t *path)
{
   std::string source;
   if (!ReadScriptFile(fd, &source))
   {
      ovlog_write_tag(OVLOG_ERROR, HOUSEKEEPER_DEBUG_TAG, L"Cannot load housekeeper OVSL script %ls", path);
      return;
   }
   String message;
   switch (RunServerScriptText(source.c_str(), true, &message))
   {
   case ServerScriptOutcome::COMPILE_FAILED:
      ovlog_write_tag(OVLOG_ERROR, HOUSEKEEPER_DEBUG_TAG, L"Cannot compile housekeeper OVSL script %ls (%ls)", path, message.cstr());
      break;
   case ServerScriptOutcome::RUNTIME_ERROR:
      ovlog_write_tag(OVLOG_ERROR, HOUSEKEEPER_DEBUG_TAG, L"Runtime error in housekeeper OVSL script %ls (%ls)", path, message.cstr());
      break;
   case ServerScriptOutcome::COMPLETED:
      ovlog_debug_tag(HOUSEKEEPER_DEBUG_TAG, 3, L"Housekeeper OVSL script %ls completed successfully", path);
      break;
   }
}

// The file is read through the descriptor that was checked, so it cannot be
// swapped for another between the check and the run.
static void RunSQLScript(int fd, const wchar_t *path)
{
   wchar_t checkedPath[64];
   swprintf(checkedPath, 64, L"/proc/self/fd/%d", fd);
   // The script gets its own pool connection, since RunHousekeeperPass has already given back the
   // one used for the tables.
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   if (ExecuteSQLCommandFile(checkedPath, hdb))
      ovlog_debug_tag(HOUSEKEEPER_DEBUG_TAG, 3, L"Housekeeper SQL script %ls completed", path);
   else
      ovlog_write_tag(OVLOG_ERROR, HOUSEKEEPER_DEBUG_TAG, L"Cannot load housekeeper SQL script %ls", path);
   DBConnectionPoolReleaseConnection(hdb);
}

static void RunScriptFile(int folderFd, const char *name, ScriptKind kind, const wchar_t *folder)
{
   wchar_t *wideName = WideStringFromUTF8String(name);
   StringBuffer path(folder);
   path.append(L"/");
   path.append(wideName);
   MemFree(wideName);

   int fd = -1;
   ScriptFileCheck check = OpenTrustedScriptFile(folderFd, name, &fd);
   if ((check == ScriptFileCheck::CANNOT_OPEN) || (check == ScriptFileCheck::SYMBOLIC_LINK))
   {
      ovlog_write_tag(OVLOG_ERROR, HOUSEKEEPER_DEBUG_TAG, L"Cannot load housekeeper %ls script %ls",
                      (kind == ScriptKind::SQL) ? L"SQL" : L"OVSL", path.cstr());
      return;
   }
   // Any remaining result but a pass ends here, so a check outcome added later is refused by
   // default.
   if (check != ScriptFileCheck::TRUSTED)
   {
      ovlog_write_tag(OVLOG_ERROR, HOUSEKEEPER_DEBUG_TAG,
                      L"Housekeeper script %ls not run: it must be a regular file owned by the server's user and writable by nobody else",
                      path.cstr());
      return;
   }
   if (kind == ScriptKind::SQL)
      RunSQLScript(fd, path.cstr());
   else
      RunOVSLScript(fd, path.cstr());
   // Closed only after the run, because the SQL runner opens the file through this descriptor's
   // /proc entry.
   close(fd);
}

// Returns how many script files were met, including those refused or failed. readdir promises no
// order, so scripts must not rely on running in order of name.
int RunHousekeeperScripts(const wchar_t *folder, HousekeeperThrottle &throttle)
{
   ovlog_debug_tag(HOUSEKEEPER_DEBUG_TAG, 1, L"Running housekeeper scripts from %ls", folder);
   char *narrowFolder = UTF8StringFromWideString(folder);
   // The mode applies only to a folder created here; an existing one keeps its own. A folder that
   // cannot be opened leaves the count at 0.
   mkdir(narrowFolder, 0700);
   DIR *dir = opendir(narrowFolder);
   MemFree(narrowFolder);

   int count = 0;
   if (dir != nullptr)
   {
      struct dirent *entry;
      while ((entry = readdir(dir)) != nullptr)
      {
         if (!strcmp(entry->d_name, ".") || !strcmp(entry->d_name, ".."))
            continue;
         ScriptKind kind = KindOfScript(entry->d_name);
         if (kind != ScriptKind::NONE)
         {
            count++;
            RunScriptFile(dirfd(dir), entry->d_name, kind, folder);
         }
         // Checked after scripts and other files alike; false skips the rest of the folder.
         if (!throttle.check())
            break;
      }
      closedir(dir);
   }
   ovlog_debug_tag(HOUSEKEEPER_DEBUG_TAG, 3, L"%d housekeeper scripts processed", count);
   return count;
}
