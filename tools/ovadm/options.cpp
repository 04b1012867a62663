// The administration tool's help text and the reading of its options into the action to run.
#include "options.h"

#include <ovgetopt.h>
#include <ovunicode.h>
#include <ovversion.h>

#include <cstdio>

static std::wstring WideArgument(const char *argument)
{
   wchar_t *wide = WideStringFromMBString(argument);
   std::wstring text(wide);
   MemFree(wide);
   return text;
}

void PrintHelp()
{
   printf("Orvane Server Administration Tool  Version %s\n"
          "Copyright (c) The Orvane Project\n"
          "\n"
          "Usage: ovadm [-u <login>] [-P|-p <password>] -c <command>\n"
          "       ovadm [-u <login>] [-P|-p <password>] -i\n"
          "       ovadm [-u <login>] [-P|-p <password>] [-r] -s <script>\n"
          "       ovadm -P\n"
          "       ovadm -p <db password>\n"
          "       ovadm -R\n"
          "       ovadm -h\n"
          "       ovadm -v\n"
          "\n"
          "Options:\n"
          "   -c <command>   Execute given command at server debug console and disconnect\n"
          "   -i             Connect to server debug console in interactive mode\n"
          "   -h             Display help and exit\n"
          "   -p <password>  Provide database password for server startup or\n"
          "                  user's password for console access\n"
          "   -P             Provide database password for server startup or\n"
          "                  user's password for console access (password read from terminal)\n"
          "   -r             Use script's return value as exit code\n"
          "   -R             Check if server is running (started and completed initialization)\n"
          "   -s <script>    Execute given OVSL script and disconnect\n"
          "   -u name        User name for authentication\n"
          "   -v             Display version and exit\n",
          ORVANE_VERSION_STRING_A);
}

AdminOptions ParseOptions(int argc, char *argv[])
{
   AdminOptions options;
   int option;
   opterr = 1;
   while ((option = getoptA(argc, argv, "c:ihp:PrRs:u:v")) != -1)
   {
      switch (option)
      {
      case 'c':
         options.action = AdminAction::COMMAND;
         options.text = WideArgument(optarg);
         break;
      case 'i':
         options.action = AdminAction::INTERACTIVE;
         options.text.clear();
         break;
      case 'h':
         PrintHelp();
         options.noAction = true;
         options.pendingExitCode = 0;
         break;
      case 'p':
         options.password = WideArgument(optarg);
         options.passwordSource = PasswordSource::ARGUMENT;
         break;
      case 'P':
         options.passwordSource = PasswordSource::TERMINAL;
         break;
      case 'r':
         options.scriptResultAsExitCode = true;
         break;
      case 'R':
         options.action = AdminAction::STATUS_CHECK;
         break;
      case 's':
         options.action = AdminAction::SCRIPT;
         options.text = WideArgument(optarg);
         break;
      case 'u':
         options.login = WideArgument(optarg);
         break;
      case 'v':
         printf("Orvane Server Local Administration Tool Version %s\n", ORVANE_VERSION_STRING_A);
         options.noAction = true;
         options.pendingExitCode = 0;
         break;
      default:
         options.noAction = true;
         options.pendingExitCode = 1;
         break;
      }
   }
   if (options.action == AdminAction::NONE && options.passwordSource != PasswordSource::NONE)
      options.action = AdminAction::DATABASE_PASSWORD;
   return options;
}
