// ovaction: runs an action on an agent, optionally showing its output.
#include <agent-tool-common.h>

#include <ovsrv-agent-connection.h>
#include <ovsrv-agent-errors.h>
#include <ovsrv-tool.h>
#include <ovstrlist.h>
#include <ovterminal.h>

#define MAX_ACTION_ARGUMENTS 256

namespace
{
bool s_showOutput = false;

const wchar_t *s_usage = L"Usage: ovaction [<options>] <host> <action> [<action args>]\n"
                         L"Tool specific options are:\n"
                         L"   -o           : Show action's output.\n";

void PrintOutput(ActionCallbackEvent event, const void *data, void *)
{
   if (event == ACE_DATA)
      WriteToTerminalEx(L"%ls", static_cast<const wchar_t *>(data));
}

int Execute(AgentConnection *connection, int argc, wchar_t **argv, int host)
{
   StringList arguments;
   for (int i = host + 2; (i < argc) && (arguments.size() < MAX_ACTION_ARGUMENTS); i++)
      arguments.add(argv[i]);
   uint32_t rcc = connection->executeCommand(argv[host + 1], arguments, s_showOutput, PrintOutput, nullptr);
   if (rcc != ERR_SUCCESS)
   {
      PrintAgentError(rcc);
      return 1;
   }
   WriteToTerminal(L"Action executed successfully\n");
   return 0;
}
}

int main(int argc, char *argv[])
{
   return RunAgentTool(
      argc, argv, L"Agent Action Executor", s_usage, "o",
      [](int option, const wchar_t *) {
         s_showOutput = s_showOutput || (option == 'o');
         return true;
      },
      [](int count) { return count < 2; },
      [](AgentConnection *connection, int argc, wchar_t **argv, int host, EVP_PKEY *) { return Execute(connection, argc, argv, host); });
}
