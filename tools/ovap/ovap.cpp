// ovap: lists the policies installed on an agent, or removes one of them.
#include <agent-tool-common.h>

#include <ovsrv-agent-connection.h>
#include <ovsrv-agent-errors.h>
#include <ovsrv-tool.h>
#include <ovterminal.h>
#include <ovuuid.h>

#include <memory>
#include <string>

namespace
{
enum PolicyMode
{
   NO_MODE = -1,
   LIST_POLICIES = 0,
   UNINSTALL_POLICY = 1
};

PolicyMode s_mode = NO_MODE;
uuid s_guid;

const wchar_t *s_usage = L"Usage: ovap [<options>] -l <host>\n"
                         L"   or: ovap [<options>] -u <guid> <host>\n"
                         L"Tool specific options are:\n"
                         L"   -l           : List policies.\n"
                         L"   -u <guid>    : Uninstall policy.\n"
                         L"\n";

bool ParseOption(int option, const wchar_t *argument)
{
   if (option == 'l')
   {
      s_mode = LIST_POLICIES;
   }
   else if (option == 'u')
   {
      s_mode = UNINSTALL_POLICY;
      s_guid = uuid::parse(argument);
   }
   return true;
}

bool ArgumentsMissing(int count)
{
   if (s_mode == NO_MODE)
   {
      WriteToTerminal(L"ERROR: You must specify either -l or -u option\n");
      return true;
   }
   return count < 1;
}

int Uninstall(AgentConnection *connection)
{
   uint32_t rcc = connection->uninstallPolicy(s_guid);
   if (rcc != ERR_SUCCESS)
   {
      PrintAgentError(rcc);
      return 1;
   }
   WriteToTerminal(L"Policy successfully uninstalled from agent\n");
   return 0;
}

int List(AgentConnection *connection)
{
   AgentPolicyInfo *inventory;
   uint32_t rcc = connection->getPolicyInventory(&inventory);
   if (rcc != ERR_SUCCESS)
   {
      PrintAgentError(rcc);
      return 1;
   }
   std::unique_ptr<AgentPolicyInfo> owner(inventory);
   WriteToTerminalEx(L"GUID                                 Type ServerInfo                                                       ServerId         Version\n%ls\n",
                     std::wstring(131, L'-').c_str());
   for (int i = 0; i < inventory->size(); i++)
   {
      const wchar_t *type = inventory->getType(i);
      const wchar_t *serverInfo = inventory->getServerInfo(i);
      WriteToTerminalEx(L"%-16ls %-16ls %-64ls %016llX %-3d\n", inventory->getGuid(i).toString().cstr(), (type != nullptr) ? type : L"",
                        (serverInfo != nullptr) ? serverInfo : L"", static_cast<unsigned long long>(inventory->getServerId(i)),
                        inventory->getVersion(i));
   }
   return 0;
}
}

int main(int argc, char *argv[])
{
   return RunAgentTool(argc, argv, L"Agent Policy Manager", s_usage, "lu:", ParseOption, ArgumentsMissing,
                       [](AgentConnection *connection, int, wchar_t **, int, EVP_PKEY *) {
                          return (s_mode == UNINSTALL_POLICY) ? Uninstall(connection) : List(connection);
                       });
}
