#include "launcher.h"

#include <ovcore-config.h>
#include <ovcore-dblock.h>
#include <ovcore-server.h>
#include <ovinit.h>
#include <ovlog.h>
#include <ovshutdown.h>
#include <ovsrvflags.h>
#include <ovterminal.h>

#include <cstdio>

// Exit code when the core cannot be started.
static const int EXIT_CODE_CORE_START_FAILED = 3;

static void WriteDebugToConsole(const wchar_t *tag, const wchar_t *format, va_list args)
{
   // Formatted first: standard output carries narrow text only, and a wide
   // print would fix the stream's orientation.
   StringBuffer line;
   if (tag != nullptr)
      line.appendFormattedString(L"[%ls] ", tag);
   line.appendFormattedStringV(format, args);
   printf("%ls\n", line.cstr());
}

// Steps that a service manager would run are the platform's; here they only
// say that they are not available.
static int RunServiceManagerRequest(const LauncherOptions &options)
{
   if (options.install)
      return ServiceFunctionNotSupported("Service installation");
   return ServiceFunctionNotSupported("Service start");
}

// Console mode: a failed start-up leaves the log, the pool and the lock in
// place, so they are released here before the process ends.
static int StartCore()
{
   if (!Initialize())
   {
      WriteToTerminal(L"Orvane Core initialization failed\n");
      InitiateProcessShutdown();
      if (IsServerFlagSet(AF_DB_LOCKED))
         UnlockDatabase();
      ShutdownDatabase();
      ovlog_close();
      return EXIT_CODE_CORE_START_FAILED;
   }
   Main(nullptr);
   StopCrashHandler();
   return 0;
}

int main(int argc, char *argv[])
{
   InitOrvaneProcess(false, false);

   LauncherOptions options;
   int exitCode = ParseCommandLine(argc, argv, &options);
   if (exitCode != -1)
      return exitCode;

   if (options.install || options.start)
      return RunServiceManagerRequest(options);

   if (!IsServerFlagSet(AF_DAEMON))
      ovlog_set_debug_writer(WriteDebugToConsole);

   if (options.generateConfig)
      return GenerateConfigFile(options.configEntries);

   if (!LoadConfig(&options.debugLevel))
   {
      if (!IsServerFlagSet(AF_DAEMON))
         printf("Error loading configuration file\n");
      return 1;
   }
   options.configEntries.clear();
   if (options.debugLevel == -1)
      options.debugLevel = 0;
   ovlog_set_debug_level(options.debugLevel);

   if (IsServerFlagSet(AF_CATCH_EXCEPTIONS))
      StartCrashHandler("orvaned", g_szDumpDir, IsServerFlagSet(AF_WRITE_FULL_DUMP), nullptr);

   if (options.checkDatabase)
      RunDatabaseCheck();

   return StartCore();
}
