// The server's command-line options, short and long: those that only set something for the start,
// and those that act at once (help, version, checks, service and dump requests) and exit.
#include "launcher.h"
#include "service-manager.h"

#include <ovcore-kernel-config.h>
#include <ovdb.h>
#include <ovgetopt.h>
#include <ovlog.h>
#include <ovsrvflags.h>
#include <ovterminal.h>
#include <ovtext.h>

#include <cstdio>
#include <cstdlib>

static const char SHORT_OPTIONS[] = "A:c:CdD:eGhIlL:mMP:qRsSt:Tv";

// clang-format off
static const OV_LONG_OPTION LONG_OPTIONS[] = {
   {"add-config-entry", required_argument, nullptr, 'A'},
   {"check-db", no_argument, nullptr, 'e'},
   {"config", required_argument, nullptr, 'c'},
   {"check-config", no_argument, nullptr, 'C'},
   {"daemon", no_argument, nullptr, 'd'},
   {"debug", required_argument, nullptr, 'D'},
   {"debug-tag", required_argument, nullptr, 't'},
   {"generate-config", no_argument, nullptr, 'G'},
   {"help", no_argument, nullptr, 'h'},
   {"quiet", no_argument, nullptr, 'q'},
   {"show-log-location", no_argument, nullptr, 'l'},
   {"trace-sql", no_argument, nullptr, 'T'},
   {"version", no_argument, nullptr, 'v'},
   {"check-service", no_argument, nullptr, '!'},
   {"dump", required_argument, nullptr, '~'},
   {"dump-dir", required_argument, nullptr, '@'},
   {"ignore-manual-start", no_argument, nullptr, 'm'},
   {"install", no_argument, nullptr, 'I'},
   {"login", required_argument, nullptr, 'L'},
   {"manual-start", no_argument, nullptr, 'M'},
   {"password", required_argument, nullptr, 'P'},
   {"remove", no_argument, nullptr, 'R'},
   {"start", no_argument, nullptr, 's'},
   {"stop", no_argument, nullptr, 'S'},
   {nullptr, 0, nullptr, 0}};
// clang-format on

// A whole number from 0 to 9, nothing else.
static bool ParseDebugLevel(const char *text, int *level)
{
   char *end;
   long value = strtol(text, &end, 10);
   if (end == text || *end != 0 || value < 0 || value > 9)
      return false;
   *level = static_cast<int>(value);
   return true;
}

static void SetDebugLevelOption(const char *text, LauncherOptions *options)
{
   if (!ParseDebugLevel(text, &options->debugLevel))
   {
      WriteToTerminalEx(L"Invalid debug level \"%s\" - should be in range 0..9\n", text);
      options->debugLevel = 0;
   }
}

static void SetDebugTagOption(const char *text)
{
   if (!ovlog_set_debug_level_tag(text))
      WriteToTerminalEx(L"Invalid debug tag level \"%s\" - should be <tag>:<level> with level in range -1..9\n", text);
}

static void CopyPathOption(const char *text, wchar_t *target)
{
   String path(text);
   wcslcpy(target, path.cstr(), MAX_PATH);
}

static void SetDumpDirectory(const char *text)
{
   CopyPathOption(text, g_szDumpDir);
   size_t length = wcslen(g_szDumpDir);
   if (length > 0 && g_szDumpDir[length - 1] == L'/')
      g_szDumpDir[length - 1] = 0;
}

static int CheckConfiguration(LauncherOptions *options)
{
   ClearServerFlag(AF_DAEMON);
   FindConfigFile();
   WriteToTerminalEx(L"Checking configuration file (%ls):\n\n", g_szConfigFile);
   LoadConfig(&options->debugLevel);
   return EXIT_CODE_OPTION_ACTION;
}

static int ShowLogLocation(LauncherOptions *options)
{
   LoadConfig(&options->debugLevel);
   WriteToTerminalEx(L"%ls\n", g_szLogFile);
   return EXIT_CODE_OPTION_ACTION;
}

// Returns -1 to go on reading options, or the exit code.
static int HandleOption(int option, const char *argument, LauncherOptions *options)
{
   switch (option)
   {
   case 'A':
      options->configEntries.add(String(argument));
      break;
   case 'e':
      options->checkDatabase = true;
      break;
   case 'c':
      CopyPathOption(argument, g_szConfigFile);
      break;
   case 'C':
      return CheckConfiguration(options);
   case 'd':
      SetServerFlag(AF_DAEMON);
      break;
   case 'D':
      SetDebugLevelOption(argument, options);
      break;
   case 't':
      SetDebugTagOption(argument);
      break;
   case 'G':
      options->generateConfig = true;
      break;
   case 'h':
      PrintUsage();
      return EXIT_CODE_OPTION_ACTION;
   case 'q':
      SetServerFlag(AF_DEBUG_CONSOLE_DISABLED);
      break;
   case 'l':
      return ShowLogLocation(options);
   case 'T':
      DBEnableQueryTrace(true);
      ovlog_set_debug_level_tag(L"db.query", 9);
      break;
   case 'v':
      PrintVersion();
      return EXIT_CODE_OPTION_ACTION;
   case '!':
      CheckServiceConfiguration();
      return EXIT_CODE_OPTION_ACTION;
   case '~':
      return WriteProcessDump(argument);
   case '@':
      SetDumpDirectory(argument);
      break;
   case 'm':
      options->ignoreManualStart = true;
      break;
   case 'I':
      options->install = true;
      break;
   case 'L':
      options->login = String(argument);
      options->loginGiven = true;
      break;
   case 'M':
      options->manualStart = true;
      break;
   case 'R':
      RemoveService();
      return EXIT_CODE_OPTION_ACTION;
   case 's':
      options->start = true;
      break;
   case 'S':
      StopCoreService();
      return EXIT_CODE_OPTION_ACTION;
   default:
      // Unknown options, and the service password: a systemd service runs
      // under its account without one, so it is neither kept nor stored.
      break;
   }
   return -1;
}

int ParseCommandLine(int argc, char *argv[], LauncherOptions *options)
{
   int option;
   while ((option = getopt_longA(argc, argv, SHORT_OPTIONS, LONG_OPTIONS, nullptr)) != -1)
   {
      int exitCode = HandleOption(option, optarg, options);
      if (exitCode != -1)
         return exitCode;
   }
   return -1;
}
