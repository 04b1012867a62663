// DUMP: the server executable is started with its dump option to write a
// dump of this process. The child gets an argument vector, never a shell
// line, so the dump folder's name cannot change what runs.
#include "ovcore-server-stats.h"
#include "ovcore-kernel-config.h"
#include "process-dump.h"

#include <ovsrvconsole.h>
#include <ovstrlist.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

static StringList BuildProcessDumpArguments(const wchar_t *executable, const wchar_t *dumpDirectory, pid_t pid)
{
   StringList arguments;
   arguments.add(executable);
   arguments.add(L"--dump-dir");
   arguments.add(dumpDirectory);
   arguments.add(L"--dump");
   arguments.add(String::format(L"%u", static_cast<unsigned>(pid)));
   return arguments;
}

// Zero or the error of the start.
static int SpawnAndWait(const StringList &arguments)
{
   std::vector<char *> argv;
   for (int i = 0; i < arguments.size(); i++)
      argv.push_back(arguments.getUTF8String(i));
   argv.push_back(nullptr);

   pid_t child;
   int rc = posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ);
   if (rc == 0)
   {
      int status;
      while (waitpid(child, &status, 0) < 0 && errno == EINTR)
         ;
   }
   for (char *arg : argv)
      MemFree(arg);
   return rc;
}

void DumpProcessWith(ServerConsole *console, const wchar_t *executable)
{
   console->write(L"Dumping process to disk...\n");
   int rc = SpawnAndWait(BuildProcessDumpArguments(executable, g_szDumpDir, getpid()));
   if (rc != 0)
   {
      console->printf(L"Dump error: CreateProcess() failed (%s)\n", strerror(rc));
      return;
   }
   console->write(L"Done.\n");
}

// The running server's own executable.
static String ServerExecutablePath()
{
   char path[PATH_MAX];
   ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
   if (length < 0)
      return String(L"orvaned");
   path[length] = 0;
   return String(path);
}

void DumpProcess(ServerConsole *console)
{
   DumpProcessWith(console, ServerExecutablePath());
}
