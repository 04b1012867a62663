// The server executable's entry point: options, the service requests, configuration and debug
// level, the crash handler and the database check, then the server's run.
#include "launcher.h"
#include "service-manager.h"

#include <ovcore-kernel-config.h>
#include <ovinit.h>
#include <ovlog.h>
#include <ovsrvflags.h>

#include <cstdio>
#include <string>
#include <unistd.h>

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

// The executable's own path, as systemd must start it.
static std::string GetExecutablePath()
{
   char path[4096];
   ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
   if (length <= 0)
      return std::string();
   return std::string(path, static_cast<size_t>(length));
}

static int RunServiceManagerRequest(const LauncherOptions &options)
{
   if (options.install)
      InstallService(GetExecutablePath(), options.loginGiven ? options.login.cstr() : nullptr, options.manualStart, options.checkDatabase);
   else
      StartCoreService(options.ignoreManualStart);
   return EXIT_CODE_OPTION_ACTION;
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

   return RunServer();
}
