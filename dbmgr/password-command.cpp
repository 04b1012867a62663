#include "dbmgr.h"
#include <ovprocexec.h>
#include <ovunicode.h>
#include <cwchar>
#include <ovterminal.h>

#define PASSWORD_COMMAND_TIMEOUT 30000
#define MAX_COMMAND_PASSWORD_BYTES 255

// Operators configure the command as a shell command line, so it runs
// through the shell; its standard error stays on the console.
void RunPasswordCommand()
{
   if (g_dbSettings.passwordCommand[0] == 0)
      return;

   WriteToTerminalEx(L"Executing database password command: %ls\n", g_dbSettings.passwordCommand);
   OutputCapturingProcessExecutor executor(g_dbSettings.passwordCommand, true);
   if (!executor.execute())
   {
      WriteToTerminalEx(L"ERROR: Failed to execute database password command\n");
      return;
   }
   if (!executor.waitForCompletion(PASSWORD_COMMAND_TIMEOUT))
   {
      executor.stop();
      WriteToTerminalEx(L"ERROR: Database password command timed out\n");
      return;
   }
   if (executor.getExitCode() != 0)
   {
      WriteToTerminalEx(L"ERROR: Database password command failed with exit code %d\n", executor.getExitCode());
      return;
   }
   if (executor.getOutputSize() == 0)
   {
      WriteToTerminalEx(L"WARNING: Database password command returned empty output\n");
      return;
   }

   std::string output(executor.getOutput(), executor.getOutputSize());
   size_t end = output.find_last_not_of(" \t\r\n");
   output.resize((end == std::string::npos) ? 0 : end + 1);
   if (output.size() > MAX_COMMAND_PASSWORD_BYTES)
   {
      WriteToTerminalEx(L"ERROR: Database password command returned password that is too long (maximum length is %d bytes)\n",
                        MAX_COMMAND_PASSWORD_BYTES);
      return;
   }
   wchar_t *password = WideStringFromMBString(output.c_str());
   wcsncpy(g_dbSettings.password, password, 255);
   g_dbSettings.password[255] = 0;
   MemFree(password);
   WriteToTerminalEx(L"Database password successfully retrieved from command\n");
}
