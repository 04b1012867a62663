// The database password taken from the output of the configured command, under a time-out and a
// length limit, with each way it can fail reported on the terminal.
#include "dbmgr.h"
#include <ovsecret.h>
#include <ovterminal.h>

#define PASSWORD_COMMAND_TIMEOUT 30000
#define MAX_COMMAND_PASSWORD_BYTES 255

void RunPasswordCommand()
{
   if (g_dbSettings.passwordCommand[0] == 0)
      return;

   WriteToTerminalEx(L"Executing database password command: %ls\n", g_dbSettings.passwordCommand);
   int exitCode;
   switch (ReadPasswordFromCommand(g_dbSettings.passwordCommand, PASSWORD_COMMAND_TIMEOUT, MAX_COMMAND_PASSWORD_BYTES,
                                   g_dbSettings.password, countof(g_dbSettings.password), &exitCode))
   {
   case PasswordCommandResult::Success:
      WriteToTerminal(L"Database password successfully retrieved from command\n");
      break;
   case PasswordCommandResult::ExecuteFailed:
      WriteToTerminal(L"ERROR: Failed to execute database password command\n");
      break;
   case PasswordCommandResult::TimedOut:
      WriteToTerminal(L"ERROR: Database password command timed out\n");
      break;
   case PasswordCommandResult::CommandFailed:
      WriteToTerminalEx(L"ERROR: Database password command failed with exit code %d\n", exitCode);
      break;
   case PasswordCommandResult::EmptyOutput:
      WriteToTerminal(L"WARNING: Database password command returned empty output\n");
      break;
   case PasswordCommandResult::TooLong:
      WriteToTerminalEx(L"ERROR: Database password command returned password that is too long (maximum length is %d bytes)\n",
                        MAX_COMMAND_PASSWORD_BYTES);
      break;
   }
}
