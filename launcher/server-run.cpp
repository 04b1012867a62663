// The server's run: start-up with the stop signals held until it is up, the main loop, and the
// wait for the whole shutdown; a failed start undoes what it left in place.
#include "launcher.h"
#include "shutdown-signals.h"

#include <ovcore-datacoll-template-updates.h>
#include <ovcore-kernel-dblock.h>
#include <ovcore-objects.h>
#include <ovcore-server.h>
#include <ovinit.h>
#include <ovlog.h>
#include <ovshutdown.h>
#include <ovsrvflags.h>
#include <ovterminal.h>

// Exit code when the core cannot be started.
static const int EXIT_CODE_CORE_START_FAILED = 3;

// Undoes what a failed start-up left in place: its log, connection pool,
// database lock and the template updater, whose thread waits on a queue
// that the process exit destroys.
static int CleanUpFailedStart()
{
   if (!IsServerFlagSet(AF_DAEMON))
      WriteToTerminal(L"Orvane Core initialization failed\n");
   InitiateProcessShutdown();
   StopTemplateUpdateThread();
   if (IsServerFlagSet(AF_DB_LOCKED))
      UnlockDatabase();
   ShutdownDatabase();
   ovlog_close();
   StopCrashHandler();
   return EXIT_CODE_CORE_START_FAILED;
}

// As a daemon the process stays in the foreground of the service manager,
// which sees it end with the exit code the server set: a failure code makes
// systemd restart it.
int RunServer()
{
   BlockShutdownSignals();
   if (!Initialize())
      return CleanUpFailedStart();

   StartShutdownSignalThread();
   Main(nullptr);

   // In console mode the shutdown ends the process itself; Main returns only
   // in daemon mode, where the shutdown may still be running on the thread
   // that asked for it (signal, remote console, cluster controller).
   WaitForShutdownCompletion();
   StopCrashHandler();
   return IsServerFlagSet(AF_DAEMON) ? GetServerExitCode() : 0;
}
