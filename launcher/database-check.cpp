// The -e option: the database manager's "check" run on the configured database before start-up.
#include "launcher.h"

#include <ovcore-kernel-config.h>
#include <ovdirs.h>
#include <ovprocexec.h>
#include <ovsrvflags.h>
#include <ovterminal.h>

// The database manager sits beside the server executable. It gets its
// arguments as a vector, so no character of the configuration path can
// change what runs.
void RunDatabaseCheck()
{
   wchar_t folder[MAX_PATH];
   GetOrvaneDirectory(ovDirBinaries, folder, MAX_PATH);
   String program = String::format(L"%ls/ovdbmgr", folder);

   StringList arguments;
   arguments.add(program);
   arguments.add(L"-c");
   arguments.add(g_szConfigFile);
   arguments.add(L"-f");
   arguments.add(L"check");

   ProcessExecutor executor(arguments);
   if (executor.execute())
   {
      executor.waitForCompletion(INFINITE);
   }
   else if (!IsServerFlagSet(AF_DAEMON))
   {
      WriteToTerminalEx(L"ERROR: Failed to execute command \"%ls -c \"%ls\" -f check\"\n", program.cstr(), g_szConfigFile);
   }
}
