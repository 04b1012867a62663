// The command line of the administration tool: which action to run and with
// what. Later options overwrite earlier ones; -h and -v print at once.
#pragma once

#include <string>

enum class AdminAction
{
   NONE,
   INTERACTIVE,
   COMMAND,
   SCRIPT,
   DATABASE_PASSWORD,
   STATUS_CHECK
};

enum class PasswordSource
{
   NONE,
   ARGUMENT,
   TERMINAL
};

struct AdminOptions
{
   AdminAction action = AdminAction::NONE;
   std::wstring text; // the command or the script argument
   std::wstring login;
   std::wstring password;
   PasswordSource passwordSource = PasswordSource::NONE;
   bool scriptResultAsExitCode = false;
   bool noAction = false; // -h, -v or a bad option: exit with pendingExitCode
   int pendingExitCode = 0;
};

void PrintHelp();
AdminOptions ParseOptions(int argc, char *argv[]);
